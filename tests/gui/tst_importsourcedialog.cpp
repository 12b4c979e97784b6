// Tests of the import chooser: the sources a made-up home offers, in order, chosen by click, key or
// double click, and the chosen profile imported under a model named after it.
#include "BookmarkSources.h"
#include "ImportSourceDialog.h"
#include "Messages.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Builds browser profiles as small files in a temporary home, opens the import chooser on it and
// checks which sources are offered and which one a user's action picks. initTestCase() writes the
// shared home once, and the later tests read it without changing it. Tests that need another
// layout make a home of their own. The row order matters throughout: HTML file, Firefox, Chromium
// and XBEL file are rows 0 to 3, and the tests choose by these numbers. The last test takes the
// chosen source on to the importer.
bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// The row texts from top to bottom, so one comparison covers names, number and order.
QStringList rows(QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

} // namespace

class TstImportSourceDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_home.isValid());
        const QString h = m_home.path();
        // The Path is relative to the folder of profiles.ini, so the profile lies beside it in
        // abcd.default-release. Its places.sqlite is no real database, just enough to have the
        // profile listed; no test here imports it.
        QVERIFY(writeFile(h + "/.mozilla/firefox/profiles.ini",
                          "[Profile0]\nName=default-release\nIsRelative=1\nPath=abcd.default-release\n"));
        QVERIFY(writeFile(h + "/.mozilla/firefox/abcd.default-release/places.sqlite", "SQLite format 3"));
        // Gives the folder Default its shown name, "Person 1". Without this file the folder name
        // is shown, as the test with another configuration folder expects.
        QVERIFY(writeFile(h + "/.config/chromium/Local State",
                          "{\"profile\":{\"info_cache\":{\"Default\":{\"name\":\"Person 1\"}}}}"));
        // One link in one folder, which is why the import further down counts 1.
        QVERIFY(writeFile(
            h + "/.config/chromium/Default/Bookmarks",
            "{\"roots\":{\"bookmark_bar\":{\"name\":\"Bookmarks bar\",\"type\":\"folder\",\"children\":"
            "[{\"type\":\"url\",\"name\":\"Example\",\"url\":\"https://example.org/\"}]}}}"));
    }

    void lists()
    {
        ImportSourceDialog dialog(m_home.path());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Import Bookmarks"));
        auto *list = dialog.findChild<QListWidget *>(QStringLiteral("SourceList"));
        QVERIFY(list);
        QCOMPARE(rows(list), (QStringList{"Bookmark file (HTML)…", "Firefox — default-release",
                                          "Chromium — Person 1", "XBEL file…"}));
        // Row 2 is the Chromium profile. Its tooltip tells which file would be read, in the
        // platform's own path style.
        QCOMPARE(list->item(2)->toolTip(),
                 QDir::toNativeSeparators(m_home.path() + "/.config/chromium/Default/Bookmarks"));
        QCOMPARE(dialog.sources().size(), 4);
        // The first row is chosen at the start: a bookmark file, still to be picked.
        const std::optional<BookmarkSource> first = dialog.chosenSource();
        QVERIFY(first);
        QCOMPARE(first->kind, BookmarkSource::Kind::HtmlFile);
        QVERIFY(first->needsFile());

        // With no browser in the home, the two file rows remain, since they do not depend on a
        // profile.
        QTemporaryDir empty;
        ImportSourceDialog bare(empty.path());
        QCOMPARE(rows(bare.findChild<QListWidget *>(QStringLiteral("SourceList"))),
                 (QStringList{"Bookmark file (HTML)…", "XBEL file…"}));
    }

    // A home holding only Firefox's newer place lists that profile; so does another configuration
    // folder, given as $XDG_CONFIG_HOME would give it.
    void listsProfilesInTheConfigurationFolder()
    {
        QTemporaryDir home;
        const QString h = home.path();
        QVERIFY(writeFile(h + "/.config/mozilla/firefox/profiles.ini",
                          "[Profile0]\nName=default-esr\nIsRelative=1\nPath=rxhukcwe.default-esr\n"));
        QVERIFY(
            writeFile(h + "/.config/mozilla/firefox/rxhukcwe.default-esr/places.sqlite", "SQLite format 3"));
        // Lies outside .config, so the first dialog must not list it.
        QVERIFY(writeFile(h + "/x/chromium/Default/Bookmarks", "{}"));
        const ImportSourceDialog dialog(h);
        QCOMPARE(rows(dialog.findChild<QListWidget *>(QStringLiteral("SourceList"))),
                 (QStringList{"Bookmark file (HTML)…", "Firefox — default-esr", "XBEL file…"}));
        // The third argument takes the place of home/.config: Chromium is now found under x, and
        // the Firefox profile under .config is no longer offered.
        const ImportSourceDialog elsewhere(h, nullptr, h + QStringLiteral("/x"));
        QCOMPARE(rows(elsewhere.findChild<QListWidget *>(QStringLiteral("SourceList"))),
                 (QStringList{"Bookmark file (HTML)…", "Chromium — Default", "XBEL file…"}));
    }

    void choose_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");
        // Kinds travel as int so that -1 can mean no choice, which skips the check of the chosen
        // source after Cancel.
        QTest::addColumn<int>("kind");
        QTest::newRow("arrow keys and OK")
            << "keys" << int(QDialog::Accepted) << int(BookmarkSource::Kind::Chromium);
        QTest::newRow("double click")
            << "double click" << int(QDialog::Accepted) << int(BookmarkSource::Kind::Firefox);
        QTest::newRow("Enter on the last row")
            << "enter" << int(QDialog::Accepted) << int(BookmarkSource::Kind::XbelFile);
        QTest::newRow("Cancel") << "cancel" << int(QDialog::Rejected) << -1;
    }
    void choose()
    {
        QFETCH(QString, how);
        QFETCH(int, result);
        QFETCH(int, kind);
        ImportSourceDialog dialog(m_home.path());
        dialog.show();
        // The mouse events need the list laid out on screen, or the row's rectangle would not be
        // reliable.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *list = dialog.findChild<QListWidget *>(QStringLiteral("SourceList"));
        list->setFocus();
        if (how == u"keys") {
            // The first row is current at the start, so two steps down lead from row 0 to row 2,
            // Chromium.
            QTest::keyClick(list, Qt::Key_Down);
            QTest::keyClick(list, Qt::Key_Down);
            QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("OKButton")), Qt::LeftButton);
        } else if (how == u"double click") {
            // visualItemRect() is in viewport coordinates, so the clicks go to the viewport and
            // not to the list. Row 1 is Firefox.
            const QRect rect = list->visualItemRect(list->item(1));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        } else if (how == u"enter") {
            // End jumps to the last row, the XBEL file, and Return in the list must accept the
            // dialog as OK does.
            QTest::keyClick(list, Qt::Key_End);
            QTest::keyClick(list, Qt::Key_Return);
        } else {
            QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("CancelButton")),
                              Qt::LeftButton);
        }
        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), result);
        if (kind >= 0) {
            // The choice can still be read after the dialog has closed; the caller relies on that.
            const std::optional<BookmarkSource> chosen = dialog.chosenSource();
            QVERIFY(chosen);
            QCOMPARE(int(chosen->kind), kind);
        }
    }

    // What the window does with the choice: a profile is imported at once under its own name.
    void importChosenProfile()
    {
        ImportSourceDialog dialog(m_home.path());
        // The dialog is never shown here: the current row alone decides what chosenSource()
        // returns.
        dialog.findChild<QListWidget *>(QStringLiteral("SourceList"))->setCurrentRow(2);
        const std::optional<BookmarkSource> chosen = dialog.chosenSource();
        // A profile already knows its file, unlike the HTML and XBEL rows, so it can be imported
        // without asking for one.
        QVERIFY(chosen && !chosen->needsFile());
        const BookmarkImport imported = BookmarkSources::importSource(*chosen);
        QVERIFY2(imported.ok, qPrintable(imported.error.reason));
        // The model takes the name shown in the list, not the "Bookmarks bar" of the file.
        QCOMPARE(imported.model->text(), QStringLiteral("Chromium — Person 1"));
        QCOMPARE(imported.links, 1);
        QVERIFY2(Messages::importSummary(imported, chosen->shownName())
                     .contains(QStringLiteral("from \"Chromium — Person 1\"")),
                 qPrintable(Messages::importSummary(imported, chosen->shownName())));
        QVERIFY(
            ImportSourceDialog::fileFilter(BookmarkSource::Kind::XbelFile).contains(QLatin1String("*.xbel")));
    }

private:
    // Made with the test object and removed from disk with it, so it lasts through all the tests.
    QTemporaryDir m_home;
};

QTEST_MAIN(TstImportSourceDialog)
#include "tst_importsourcedialog.moc"
