// Tests of the window on high-density screens and under a dark palette: the pictures' drawings for
// each scale, the placement of every window within a screen's available area, colours that stay
// legible. Run on a 1400 by 1000 screen at scale 2 (see tests/CMakeLists.txt).
#include "BookmarkCommands.h"
#include "FindHighlightDelegate.h"
#include "ImageList.h"
#include "NodeIconDelegate.h"
#include "NotebookDocument.h"
#include "NotebookIO.h"
#include "NotebookModel.h"
#include "Resources.h"
#include "ScaledPicture.h"
#include "SpeedBar.h"
#include "TMainForm.h"
#include "TestDialogs.h"
#include "Theme.h"
#include "WindowActions.h"
#include "WindowPlacement.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <QTreeView>
#include <cmath>

namespace {
// Pixels only: Qt takes a scale from a name ending in @2x, which the comparisons leave out.
QImage plain(const QImage &image)
{
    QImage converted = image.convertToFormat(QImage::Format_ARGB32);
    converted.setDevicePixelRatio(1.0);
    return converted;
}

QImage imageOf(const QPixmap &pixmap)
{
    return plain(pixmap.toImage());
}

// The part of a padded icon pixmap that holds the picture (its opaque pixels' bounding box).
QImage pictureArea(const QImage &image, QSize size)
{
    return image.copy(
        QRect(QPoint((image.width() - size.width()) / 2, (image.height() - size.height()) / 2), size));
}

double contrast(const QColor &a, const QColor &b)
{
    auto channel = [](double c) {
        c /= 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    auto luminance = [&](const QColor &c) {
        return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

const QString Toolbar = QStringLiteral(":/toolbar/");

QString describe(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// A window as it was shown: what of it lies outside the screen's available area (its frame, its
// buttons by their texts) and its size.
struct ShownWindow
{
    bool exposed = false;
    QStringList outside;
    QSize size;
    QSize frame;
};

ShownWindow look(QWidget *window)
{
    ShownWindow seen;
    seen.exposed = QTest::qWaitForWindowExposed(window);
    const QRect area = window->screen()->availableGeometry();
    if (!area.contains(window->frameGeometry()))
        seen.outside
            << QStringLiteral("frame %1 on %2").arg(describe(window->frameGeometry()), describe(area));
    for (const QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (!button->isVisibleTo(window))
            continue;
        const QRect shown(button->mapToGlobal(QPoint(0, 0)), button->size());
        if (!area.contains(shown) || !window->geometry().contains(shown))
            seen.outside << QStringLiteral("button \"%1\" at %2").arg(button->text(), describe(shown));
    }
    seen.size = window->size();
    seen.frame = window->frameGeometry().size();
    return seen;
}
} // namespace

class TstScreens : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        initLinquaryResources();
        m_dialogs = new TestDialogs;
        m_lightPalette = QApplication::palette();
    }
    void cleanupTestCase() { delete m_dialogs; }
    void init() { QSettings().clear(); }
    void cleanup()
    {
        QApplication::setPalette(m_lightPalette);
        QSettings().clear();
    }

    // Every picture the program shows comes at 1x, 2x and 3x, listed in the resource file.
    void everyPictureAtThreeScales_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::newRow("NetImages") << QStringLiteral(":/NetImages") << QSize(96, 16);
        QTest::newRow("icon") << QStringLiteral(":/linquary") << QSize(32, 32);
        const std::pair<const char *, QSize> toolbar[] = {
            {"exit", {32, 32}},         {"open", {32, 32}},   {"save", {32, 32}},
            {"browse", {32, 32}},       {"delete", {21, 16}}, {"new", {20, 20}},
            {"new-disabled", {20, 20}}, {"edit", {16, 16}},   {"edit-disabled", {16, 16}}};
        for (const auto &[name, size] : toolbar)
            QTest::newRow(name) << Toolbar + QLatin1String(name) << size;
    }
    void everyPictureAtThreeScales()
    {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        const QImage base(name + (name.endsWith(QLatin1String("NetImages")) ? QStringLiteral(".bmp")
                                                                            : QStringLiteral(".png")));
        QCOMPARE(base.size(), size);
        for (int scale = 2; scale <= 3; ++scale) {
            const QImage larger(QStringLiteral("%1@%2x.png").arg(name).arg(scale));
            QCOMPARE(larger.size(), size * scale);
            // Drawn again for the scale, not the 1x bitmap blown up.
            const QImage blownUp = plain(base).scaled(size * scale);
            QVERIFY(plain(larger) != blownUp);
        }
    }

    // The strip keeps its 16-colour BMP form: 4 bits per pixel, uncompressed, 96 by 16.
    void netImagesKeepsItsForm()
    {
        QFile file(QStringLiteral(":/NetImages.bmp"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("BM"));
        auto le32 = [&bytes](int at) {
            return qFromLittleEndian<qint32>(bytes.constData() + at);
        };
        auto le16 = [&bytes](int at) {
            return qFromLittleEndian<quint16>(bytes.constData() + at);
        };
        QCOMPARE(le32(18), 96);
        QCOMPARE(le32(22), 16);
        QCOMPARE(int(le16(28)), 4);
        QCOMPARE(le32(30), 0);
    }

    // At each scale a toolbar button gets that scale's drawing at the picture's 1x size.
    void toolbarPictureAtEachScale_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSize>("size");
        QTest::newRow("exit") << QStringLiteral("exit") << QSize(32, 32);
        QTest::newRow("delete") << QStringLiteral("delete") << QSize(21, 16);
        QTest::newRow("new") << QStringLiteral("new") << QSize(20, 20);
        QTest::newRow("edit") << QStringLiteral("edit") << QSize(16, 16);
    }
    void toolbarPictureAtEachScale()
    {
        QFETCH(QString, file);
        QFETCH(QSize, size);
        const QIcon icon = SpeedBar::makePicture(Toolbar + file + QStringLiteral(".png"));
        QCOMPARE(icon.actualSize(QSize(32, 32)), size);
        QCOMPARE(imageOf(icon.pixmap(size, 1.0, QIcon::Active)),
                 plain(QImage(Toolbar + file + QStringLiteral(".png"))));
        for (int scale = 2; scale <= 3; ++scale) {
            const QPixmap shown = icon.pixmap(QSize(32, 32), scale, QIcon::Active);
            // Shown in the same place as at 1x, as high as at 1x (a caption under it stays put), with
            // every device pixel its own.
            QCOMPARE(shown.deviceIndependentSize(), QSizeF(32, size.height()));
            QCOMPARE(shown.devicePixelRatio(), qreal(scale));
            const QImage drawing(QStringLiteral("%1%2@%3x.png").arg(Toolbar, file).arg(scale));
            QCOMPARE(pictureArea(imageOf(shown), size * scale), plain(drawing));
            QVERIFY(imageOf(icon.pixmap(QSize(32, 32), scale, QIcon::Normal)).allGray());
        }
    }

    // The tree's pictures: the 1x strip as before, and the strip's 2x and 3x drawings cut alike.
    void treePicturesAtEachScale()
    {
        ImageList list(QSize(16, 16));
        QVERIFY(list.loadStrip(QStringLiteral(":/NetImages.bmp"), QColor(128, 128, 0)));
        QCOMPARE(list.count(), 6);
        const QImage strip2(QStringLiteral(":/NetImages@2x.png"));
        for (int i = 0; i < list.count(); ++i) {
            const QList<QPixmap> drawings = list.drawings(i);
            QCOMPARE(drawings.size(), 3);
            QCOMPARE(imageOf(drawings.at(0)), imageOf(list.pixmap(i)));
            QCOMPARE(drawings.at(1).size(), QSize(32, 32));
            QCOMPARE(drawings.at(2).size(), QSize(48, 48));
            QCOMPARE(imageOf(drawings.at(1)), plain(strip2.copy(32 * i, 0, 32, 32)));
        }
        QVERIFY(list.drawings(6).isEmpty());
        QVERIFY(list.drawings(-1).isEmpty());

        NodeIconDelegate delegate(&list, Qt::UserRole, Qt::UserRole + 1);
        const QIcon icon = delegate.iconFor(3, 2);
        QCOMPARE(icon.actualSize(QSize(16, 16)), QSize(16, 16));
        const QPixmap normal = icon.pixmap(QSize(16, 16), 2.0, QIcon::Normal);
        QCOMPARE(normal.devicePixelRatio(), 2.0);
        QCOMPARE(imageOf(normal), imageOf(list.drawings(3).at(1)));
        QCOMPARE(imageOf(icon.pixmap(QSize(16, 16), 3.0, QIcon::Selected)), imageOf(list.drawings(2).at(2)));
    }

    void programIconAtEachScale()
    {
        const QIcon icon = programIcon();
        for (int scale = 1; scale <= 3; ++scale) {
            const QPixmap pixmap = icon.pixmap(QSize(32, 32), scale);
            QCOMPARE(pixmap.size(), QSize(32, 32) * scale);
            const QString file = scale == 1 ? QStringLiteral(":/linquary.png")
                                            : QStringLiteral(":/linquary@%1x.png").arg(scale);
            QCOMPARE(imageOf(pixmap), plain(QImage(file)));
        }
    }

    void fittedInto_data()
    {
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("expected");
        const QRect screen(0, 0, 700, 550);
        QTest::newRow("inside stays") << QRect(10, 20, 300, 200) << screen << QRect(10, 20, 300, 200);
        QTest::newRow("right third off") << QRect(260, 149, 555, 461) << screen << QRect(145, 89, 555, 461);
        QTest::newRow("above and left") << QRect(-50, -20, 300, 200) << screen << QRect(0, 0, 300, 200);
        QTest::newRow("larger shrinks") << QRect(100, 100, 900, 600) << screen << QRect(0, 0, 700, 550);
        QTest::newRow("panel at top left")
            << QRect(0, 0, 300, 200) << QRect(48, 32, 700, 550) << QRect(48, 32, 300, 200);
        QTest::newRow("second screen")
            << QRect(1500, 900, 400, 300) << QRect(1400, 0, 1000, 800) << QRect(1500, 500, 400, 300);
        QTest::newRow("no area") << QRect(-5, -5, 10, 10) << QRect() << QRect(-5, -5, 10, 10);
    }
    void fittedInto()
    {
        QFETCH(QRect, rect);
        QFETCH(QRect, area);
        QFETCH(QRect, expected);
        QCOMPARE(WindowPlacement::fittedInto(rect, area), expected);
    }

    // At scale 2 a 1400 by 1100 screen is 700 by 550: the design placement and a placement stored
    // on a larger screen both start within it.
    void placementWithinTheScreen_data()
    {
        QTest::addColumn<QRect>("stored");
        QTest::newRow("design placement") << QRect();
        QTest::newRow("restored off to the right") << QRect(600, 300, 500, 400);
        QTest::newRow("restored larger than the screen") << QRect(10, 10, 1000, 800);
    }
    void placementWithinTheScreen()
    {
        QFETCH(QRect, stored);
        const QRect area(0, 0, 700, 550);
        if (!stored.isEmpty()) {
            QWidget other;
            other.setGeometry(stored);
            QSettings settings;
            settings.setValue(QStringLiteral("FormPlace/Geometry"), other.saveGeometry());
            settings.setValue(QStringLiteral("FormPlace/PixelsPerInch"), other.logicalDpiY());
        }
        TMainForm form;
        WindowPlacement::restore(&form, form.findChild<QSplitter *>(QStringLiteral("Divider")), area);
        QVERIFY2(area.contains(form.frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                     .arg(form.x())
                                                                     .arg(form.y())
                                                                     .arg(form.width())
                                                                     .arg(form.height())));
        if (stored.isEmpty()) {
            // Moved, not shrunk: the design size fits.
            QCOMPARE(form.width(), 547);
            QCOMPARE(form.height() - form.menuBar()->sizeHint().height(), 415);
        }
    }

    // At scale 2 the 1400 by 1000 screen is 700 by 500: every window opens within its available area,
    // its buttons too, and keeps its design size where that fits.
    void everyWindowWithinTheScreen_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QSize>("designSize");
        QTest::newRow("main window") << QStringLiteral("main") << QSize();
        QTest::newRow("link check results") << QStringLiteral("CheckLinks1") << QSize(860, 480);
        QTest::newRow("duplicates") << QStringLiteral("FindDuplicates1") << QSize(640, 420);
        QTest::newRow("import chooser") << QStringLiteral("ImportBookmarks1") << QSize(420, 300);
        QTest::newRow("item editor") << QStringLiteral("Add1") << QSize(317, 415);
        QTest::newRow("about box") << QStringLiteral("About1") << QSize(361, 162);
        QTest::newRow("customize toolbar") << QStringLiteral("CustomizeToolbar1") << QSize(420, 300);
        QTest::newRow("backups") << QStringLiteral("RestoreBackup1") << QSize();
        QTest::newRow("backups of a long file name") << QStringLiteral("RestoreBackup1 long") << QSize();
    }
    void everyWindowWithinTheScreen()
    {
        QFETCH(QString, window);
        QFETCH(QSize, designSize);
        const QScreen *screen = QGuiApplication::primaryScreen();
        QVERIFY2(screen->geometry().size() == QSize(700, 500) && screen->devicePixelRatio() == 2.0,
                 "wants the 1400 by 1000 screen at QT_SCALE_FACTOR=2 that tests/CMakeLists.txt sets");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        TMainForm form;
        form.findChild<BookmarkCommands *>()->setProfileHome(dir.path());
        form.show();
        ShownWindow seen = look(&form);
        // The main window in the screen's corner: a window centred over it reaches past the edges.
        const QRect area = screen->availableGeometry();
        form.move(area.bottomRight() - QPoint(form.frameGeometry().width(), form.frameGeometry().height()) +
                  QPoint(1, 1));
        QTRY_COMPARE_WITH_TIMEOUT(form.frameGeometry().bottomRight(), area.bottomRight(), 20000);
        if (window == QLatin1String("Add1")) {
            windowactions::trigger(form, "NewItem");
        } else if (window.startsWith(QLatin1String("RestoreBackup1"))) {
            // Two saves keep a backup of the first version.
            const QString notebook =
                dir.filePath(window.endsWith(QLatin1String("long"))
                                 ? QString(120, QLatin1Char('n')) + QStringLiteral(".lqy")
                                 : QStringLiteral("work.lqy"));
            window = QStringLiteral("RestoreBackup1");
            NotebookNode root;
            root.appendChild(std::make_unique<NotebookNode>(QStringLiteral("v1")));
            QVERIFY(NotebookIO().WriteNotebook(root, notebook));
            form.openNotebookFromCommandLine(notebook);
            for (const QString &title : {QStringLiteral("v2"), QStringLiteral("v3")}) {
                form.document()->renameNode(form.notebook()->index(0, 0), title);
                windowactions::trigger(form, "SaveItem");
                QVERIFY(!form.isModified());
            }
        }
        if (window != QLatin1String("main")) {
            // A modal dialog is shown as exec would show it; a modeless one stays open.
            seen = {};
            m_dialogs->dialogs.enqueue([&seen](QDialog *dialog) {
                dialog->show();
                seen = look(dialog);
                dialog->hide();
                return int(QDialog::Rejected);
            });
            QAction *action = form.findChild<QAction *>(window);
            QVERIFY(action);
            action->trigger();
            if (m_dialogs->dialogs.isEmpty()) {
                m_dialogs->shownDialogs.clear();
            } else {
                m_dialogs->dialogs.clear();
                QWidgetList shown;
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (w != &form && w->isVisible() &&
                        (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog))
                        shown << w;
                QCOMPARE(shown.size(), 1);
                QWidget *modeless = shown.constFirst();
                seen = look(modeless);
                QVERIFY2(seen.outside.isEmpty(), qPrintable(seen.outside.join(QStringLiteral("; "))));
                // Left half off the screen and closed, it opens within it again.
                modeless->move(area.right() - modeless->width() / 2, area.top());
                QTRY_COMPARE_WITH_TIMEOUT(modeless->x(), area.right() - modeless->width() / 2, 20000);
                modeless->close();
                action->trigger();
                QVERIFY(modeless->isVisible());
                seen = look(modeless);
                modeless->close();
            }
        }
        QVERIFY(seen.exposed);
        QVERIFY2(seen.outside.isEmpty(), qPrintable(seen.outside.join(QStringLiteral("; "))));
        // Only a window larger than the screen is made smaller.
        const QSize outer = designSize + (seen.frame - seen.size);
        if (designSize.isValid() && outer.width() <= 700 && outer.height() <= 500)
            QCOMPARE(seen.size, designSize);
        form.document()->setModified(false);
    }

    // Under a dark palette the fixed black of the status bar gets a light ground; the find marker
    // and the comment pane read on theirs.
    void darkPaletteLegible()
    {
        QApplication::setPalette(Theme::darkPalette());
        QVERIFY(Theme::isDark(QApplication::palette()));
        TMainForm form;
        auto *status = form.findChild<QStatusBar *>(QStringLiteral("StatusBar"));
        QCOMPARE(status->palette().color(QPalette::WindowText), QColor(Qt::black));
        QVERIFY(status->autoFillBackground());
        QVERIFY(contrast(status->palette().color(QPalette::Window), Qt::black) >= 4.5);
        // So does every text in the status bar, the find field's count too.
        for (const QLabel *label : status->findChildren<QLabel *>()) {
            QVERIFY2(contrast(status->palette().color(QPalette::Window),
                              label->palette().color(label->foregroundRole())) >= 4.5,
                     qPrintable(label->objectName()));
        }
        auto *memo = form.findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
        QVERIFY(contrast(memo->palette().color(QPalette::Base), memo->palette().color(QPalette::Text)) >=
                4.5);
        QVERIFY(Theme::isDark(memo->palette()));
        const QPalette tree = form.treeView()->palette();
        QVERIFY(contrast(Theme::markerBackground(tree), Theme::markerText(tree)) >= 4.5);
        // A marker of its own on the dark rows, not the light palette's.
        QVERIFY(Theme::markerBackground(tree) != Theme::markerBackground(m_lightPalette));
    }

    // The find marker as the tree draws it: the dark palette's amber, never the light one's yellow.
    void findMarkerDrawnFromThePalette()
    {
        QApplication::setPalette(Theme::darkPalette());
        TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        windowactions::trigger(form, "NewItem");
        auto *field = form.findChild<QLineEdit *>(QStringLiteral("FindEdit"));
        QVERIFY(field);
        field->setText(QStringLiteral("linq"));
        auto count = [&form](const QColor &colour) {
            const QImage image = form.treeView()->viewport()->grab().toImage();
            int n = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    n += image.pixelColor(x, y) == colour ? 1 : 0;
            return n;
        };
        const QColor dark = Theme::markerBackground(form.treeView()->palette());
        QTRY_VERIFY(count(dark) > 20);
        QCOMPARE(count(Theme::markerBackground(m_lightPalette)), 0);
        form.document()->setModified(false);
    }

    void markerColours_data()
    {
        QTest::addColumn<QPalette>("palette");
        QTest::newRow("light") << m_lightPalette;
        QTest::newRow("dark") << Theme::darkPalette();
        QPalette odd = Theme::darkPalette();
        odd.setColor(QPalette::Text, QColor(40, 40, 40)); // a theme's dark text on its dark base
        QTest::newRow("dark with dark text") << odd;
    }
    void markerColours()
    {
        QFETCH(QPalette, palette);
        const QColor background = Theme::markerBackground(palette);
        QVERIFY(contrast(background, Theme::markerText(palette)) >= 4.5);
        // The marker stands out from the rows around it.
        const QColor base = palette.color(QPalette::Base);
        const int distance = std::abs(background.red() - base.red()) +
                             std::abs(background.green() - base.green()) +
                             std::abs(background.blue() - base.blue());
        QVERIFY(distance >= 150);
    }

    // Pictures get a light rim on a dark palette, and stay as drawn on a light one.
    void picturesRimmedOnDark()
    {
        const QString file = Toolbar + QStringLiteral("edit.png");
        const QImage drawn = plain(QImage(file));
        const QIcon icon = SpeedBar::makePicture(file);
        QCOMPARE(imageOf(icon.pixmap(QSize(16, 16), 1.0, QIcon::Active)), drawn);
        QApplication::setPalette(Theme::darkPalette());
        const QImage rimmed = imageOf(icon.pixmap(QSize(16, 16), 1.0, QIcon::Active));
        int rim = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                if (qAlpha(drawn.pixel(x, y)) == 255) {
                    QCOMPARE(rimmed.pixel(x, y), drawn.pixel(x, y)); // the drawing itself is untouched
                } else if (qAlpha(rimmed.pixel(x, y)) > 0) {
                    QVERIFY(qGray(rimmed.pixel(x, y)) > 200);
                    ++rim;
                }
            }
        }
        QVERIFY(rim > 10);
        // Far from the shapes the ground shows through.
        QCOMPARE(qAlpha(rimmed.pixel(15, 15)), 0);
    }

private:
    TestDialogs *m_dialogs = nullptr;
    QPalette m_lightPalette;
};

QTEST_MAIN(TstScreens)
#include "tst_screens.moc"
