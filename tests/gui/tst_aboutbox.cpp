// Tests of the about box and its scrolling panel: layout, texts, restart at each showing, blank
// while inactive, cycling.
#include "SecretPanel.h"
#include "TAboutBox.h"
#include "TMainForm.h"
#include "TestDialogs.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {
// True when every pixel of the widget's rendering has one colour.
bool isBlank(QWidget *widget)
{
    const QImage image = widget->grab().toImage();
    // The first pixel is the reference, so a uniform picture counts as blank whatever its colour.
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != first)
                return false;
    return true;
}
} // namespace

// Checks the about box at three levels: built alone against fixed geometry and texts, opened
// through the main window's menu action, and its scrolling panel without the box. The showing test
// lets the panel scroll in real time, while cycles makes the steps itself and can therefore count
// them exactly.
class TstAboutBox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void layout()
    {
        TAboutBox box;
        QCOMPARE(box.windowTitle(), QStringLiteral("About"));
        QCOMPARE(box.size(), QSize(361, 162));
        // Equal minimum and maximum sizes mean that the box cannot be resized.
        QCOMPARE(box.minimumSize(), box.maximumSize());
        auto geometry = [&box](const char *name) {
            return box.findChild<QWidget *>(QLatin1String(name))->geometry();
        };
        QCOMPARE(geometry("Panel1"), QRect(8, 8, 329, 105));
        QCOMPARE(geometry("ProgramIcon"), QRect(8, 8, 32, 32));
        QCOMPARE(geometry("SecretPanel1"), QRect(48, 8, 281, 73));
        QCOMPARE(geometry("OKButton"), QRect(160, 122, 65, 33));
        const QPixmap icon = box.findChild<QLabel *>(QStringLiteral("ProgramIcon"))->pixmap();
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.size(), QSize(32, 32));
        auto *ok = box.findChild<QPushButton *>(QStringLiteral("OKButton"));
        QCOMPARE(ok->text(), QStringLiteral("OK"));
        QVERIFY(ok->isDefault());

        auto *panel = box.findChild<SecretPanel *>(QStringLiteral("SecretPanel1"));
        QVERIFY(panel->isCycled());
        QCOMPARE(panel->interval(), 50);
        QCOMPARE(panel->textStyle(), SecretPanel::Raised);
        QVERIFY(panel->font().bold());
        QCOMPARE(panel->font().pixelSize(), 13);
        QVERIFY(!panel->isActive());
        const QStringList lines = panel->lines();
        QCOMPARE(lines.size(), 9);
        QCOMPARE(lines.at(2), QStringLiteral("Linquary"));
        // The blank at the end is part of the expected text.
        QCOMPARE(lines.at(6), QStringLiteral("Version 1.1.0.0 "));
        for (int i : {0, 1, 3, 5, 7})
            QVERIFY(lines.at(i).isEmpty());
        QVERIFY(!lines.at(4).isEmpty());
        QVERIFY(!lines.at(8).isEmpty());
    }

    // Help, About shows the box modally through the dialog seam; each showing starts from line 1.
    void restartsFromTheTopOnEachShowing()
    {
        TestDialogs dialogs;
        TMainForm form;
        auto *box = form.findChild<TAboutBox *>(QStringLiteral("AboutBox"));
        QVERIFY(box);
        // The box exists before its first showing and is used again for the second, so state left
        // by one showing could reach the next.
        QVERIFY(box->isHidden());
        auto *panel = box->findChild<SecretPanel *>(QStringLiteral("SecretPanel1"));
        QVERIFY(!panel->isActive());

        // Set inside the handler and checked after the action returns: the panel must really have
        // moved, or finding the offset at 0 afterwards would prove nothing.
        int movedTo = 0;
        for (int showing = 0; showing < 2; ++showing) {
            dialogs.dialogs.enqueue([&](QDialog *dialog) {
                dialog->show();
                // The check macros return without a value, which the outer lambda cannot do
                // because it returns an int. Inside this one, a failed check skips just the
                // remaining checks, and the box is still closed below.
                [&] {
                    QVERIFY(panel->isActive());
                    QCOMPARE(panel->scrollOffset(), 0);
                    QCOMPARE(dialog->focusWidget(), dialog->findChild<QWidget *>(QStringLiteral("OKButton")));
                    // The offset grows by 1 a step, so at 50 ms a step this takes about 150 ms.
                    QTRY_VERIFY(panel->scrollOffset() >= 3);
                    movedTo = panel->scrollOffset();
                }();
                // The close box has the same effect as OK.
                if (showing == 0)
                    dialog->close();
                else
                    dialog->findChild<QPushButton *>(QStringLiteral("OKButton"))->click();
                return dialog->result();
            });
            form.findChild<QAction *>(QStringLiteral("About1"))->trigger();
            QCOMPARE(dialogs.shownDialogs.size(), showing + 1);
            QCOMPARE(dialogs.shownDialogs.last(), box);
            QVERIFY(movedTo >= 3);
            QVERIFY(box->isHidden());
            QVERIFY(!panel->isActive());
            // The offset is back at 0 as soon as the box is hidden, not just at the next showing.
            QCOMPARE(panel->scrollOffset(), 0);
        }
    }

    void blankWhileInactive()
    {
        SecretPanel panel;
        panel.resize(281, 73);
        panel.setLines({QStringLiteral("Linquary"), QStringLiteral("second line")});
        // The panel has lines by now, so the blank picture comes from its being inactive and not
        // from a lack of text.
        QVERIFY(isBlank(&panel));
        panel.setActive(true);
        QVERIFY(!isBlank(&panel));
        panel.setActive(false);
        QVERIFY(isBlank(&panel));
    }

    void cycles_data()
    {
        QTest::addColumn<bool>("cycled");
        QTest::newRow("cycled") << true;
        QTest::newRow("not cycled") << false;
    }
    void cycles()
    {
        QFETCH(bool, cycled);
        SecretPanel panel;
        panel.setLines(TAboutBox::aboutLines());
        panel.setCycled(cycled);
        // This test processes no events, so timed steps cannot add to the ones counted below.
        panel.setActive(true);
        // The last of the nine lines has index 8 and starts 8 line steps below the first. With a
        // line step of 16, for example, it would reach the top after 128 calls.
        const int end = 8 * panel.lineStep();
        for (int i = 0; i < end; ++i)
            panel.scrollStep();
        QCOMPARE(panel.scrollOffset(), end);
        // The last line has reached the top: the column starts again, or stays there.
        panel.scrollStep();
        // The step past the end goes to 0 exactly, and the one after it to 1. Without cycling,
        // both leave the offset at the end.
        QCOMPARE(panel.scrollOffset(), cycled ? 0 : end);
        panel.scrollStep();
        QCOMPARE(panel.scrollOffset(), cycled ? 1 : end);
    }
};

QTEST_MAIN(TstAboutBox)
#include "tst_aboutbox.moc"
