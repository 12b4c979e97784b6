// Tests of the bookmark commands of the File menu: their place, the import chooser, an import as one
// undoable step, errors leaving the notebook unchanged, and export (HTML or XBEL) to a file that
// imports again.
#include "BookmarkCommands.h"
#include "BookmarkFile.h"
#include "BookmarkSources.h"
#include "ImportSourceDialog.h"
#include "TMainForm.h"
#include "TestDialogs.h"
#include "TreeSelection.h"
#include "Xbel.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUndoStack>

#include <algorithm>
#include <atomic>

#include <sys/stat.h>

namespace {
// LINQUARY_FIXTURES has to be a string literal, as it is joined to the folder name when compiling.
QString fixture(const char *name)
{
    return QStringLiteral(LINQUARY_FIXTURES "/bookmarks/") + QLatin1String(name);
}

// Makes the missing folders first, so a test can name a file deep inside a browser profile that
// does not exist yet. False means that the file could not be opened or that fewer bytes were
// written than given.
bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}
// A database at path made by the statements.
bool writeDatabase(const QString &path, const QStringList &statements)
{
    // SQLite makes a missing database file but not the folders above it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    bool ok = true;
    {
        // The block is needed: the connection and the queries must be gone before removeDatabase()
        // below, or Qt warns that the connection is still in use. Its own name, "writer", keeps it
        // apart from the default connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer"));
        db.setDatabaseName(path);
        ok = db.open();
        for (const QString &sql : statements) {
            QSqlQuery query(db);
            // After the first failure the remaining statements are skipped, so the warning names
            // the one that went wrong.
            if (ok && !query.exec(sql)) {
                qWarning("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
                ok = false;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("writer"));
    return ok;
}

// Calls check every few milliseconds (from inside the window's own waiting, too) until it says done.
void poll(QObject *context, std::function<bool()> check)
{
    // The timer belongs to context, so it goes with that object if check never says done.
    auto *timer = new QTimer(context);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, check = std::move(check)] {
        // The timer is in the middle of its own signal here, so it is deleted later and not at
        // once.
        if (check())
            timer->deleteLater();
    });
    timer->start();
}

} // namespace

// Drives the main window as a user would, with TestDialogs in place of the real dialogs. A test
// queues its answers first, then triggers the menu action, then looks at the requests and messages
// that were recorded and at the notebook. The window and the dialogs are new for each test, while
// the two temporary folders last for the whole run, so what a test leaves in them is seen by the
// next.
class TstBookmarkCommands : public QObject
{
    Q_OBJECT

private:
    // Made before the window and destroyed after it, so the window has the replaced dialogs for as
    // long as it lives.
    std::unique_ptr<TestDialogs> m_dialogs;
    std::unique_ptr<TMainForm> m_form;
    QTemporaryDir m_dir;
    QTemporaryDir m_home; // where the chooser looks for browser profiles: none unless a test makes one

    // The action's work runs within this call, an import with its waiting included. That is why
    // the answers must be queued before, and why the results can be checked right after. The name
    // must be that of an existing action.
    void trigger(const char *name) { m_form->findChild<QAction *>(QLatin1String(name))->trigger(); }
    NotebookModel *notebook() const { return m_form->notebook(); }
    // A null pointer means there is nothing to cancel by and counts as not cancelled.
    static bool isCancelledForTest(const BookmarkCancel *cancel) { return cancel && cancel->load(); }
    // The import chooser's next showing: the row of the first source of kind, then OK.
    void chooseSource(BookmarkSource::Kind kind)
    {
        // The handler is queued now and runs when the import opens its next dialog. Should that be
        // another kind of dialog, it is rejected, and the test then fails on its checks.
        m_dialogs->dialogs.enqueue([kind](QDialog *dialog) {
            auto *chooser = qobject_cast<ImportSourceDialog *>(dialog);
            if (!chooser)
                return int(QDialog::Rejected);
            // The place of the first matching source is used as the row, which relies on the list
            // showing the sources in the order of sources().
            const qsizetype row =
                std::find_if(chooser->sources().begin(), chooser->sources().end(),
                             [kind](const BookmarkSource &source) { return source.kind == kind; }) -
                chooser->sources().begin();
            chooser->findChild<QListWidget *>(QStringLiteral("SourceList"))->setCurrentRow(int(row));
            // The button is clicked instead of the dialog being accepted from here, so the
            // chooser's own handling of OK runs. The code returned below is the one this click has
            // set.
            chooser->findChild<QPushButton *>(QStringLiteral("OKButton"))->click();
            return chooser->result();
        });
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Sends the standard locations to test folders, so that the user's own settings and data
        // are left alone. It has to come before the first window is made.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        QVERIFY(m_home.isValid());
    }
    void init()
    {
        // The dialogs first: from here on, whatever the window asks is answered by them.
        m_dialogs = std::make_unique<TestDialogs>();
        m_form = std::make_unique<TMainForm>();
        m_form->show();
        // Without this the chooser would look for profiles in the real home folder, and the list
        // of sources would depend on the machine.
        m_form->findChild<BookmarkCommands *>()->setProfileHome(m_home.path());
        // The notebook each test starts from: one model with one item of five lines, the last two
        // of them comment lines. The export tests expect all five back.
        const QModelIndex model = m_form->AddModel(QStringLiteral("Linquary"));
        m_form->AddItemNode(QStringLiteral("Home"), model,
                            QStringList{"Home", "example.org", "Http", "first line", "second line"});
    }
    void cleanup()
    {
        // The history is emptied while the window is whole: the window's handler of history changes
        // would otherwise run while the window is being destroyed (reported to its owner).
        m_form->document()->history()->clear();
        // The window goes before the dialogs it uses, the reverse of init().
        m_form.reset();
        m_dialogs.reset();
    }

    void menuPlace()
    {
        auto *menu = m_form->findChild<QMenu *>(QStringLiteral("mFile"));
        QStringList names;
        // Separators are actions too, which is how "N1" comes to be in the list.
        for (QAction *action : menu->actions())
            names << action->objectName();
        const qsizetype customize = names.indexOf(QStringLiteral("CustomizeToolbar1"));
        QVERIFY(customize >= 0);
        // Compares everything from this entry to the end of the menu, so an action put between
        // these or after "Exit1" has to be added here as well.
        QCOMPARE(names.mid(customize),
                 (QStringList{"CustomizeToolbar1", "ImportBookmarks1", "ExportBookmarks1", "N1", "Exit1"}));
        QCOMPARE(m_form->findChild<QAction *>(QStringLiteral("ImportBookmarks1"))->text(),
                 QStringLiteral("&Import Bookmarks..."));
        QCOMPARE(m_form->findChild<QAction *>(QStringLiteral("ExportBookmarks1"))->text(),
                 QStringLiteral("E&xport Bookmarks..."));
    }

    // With a notebook open, both file dialogs start in its folder.
    void dialogsStartInTheNotebooksFolder()
    {
        QTemporaryDir folder;
        const QString notebook = folder.filePath(QStringLiteral("work.lqy"));
        m_dialogs->fileNames.enqueue(notebook);
        trigger("SaveAs1");
        QCOMPARE(m_form->currentFile(), notebook);
        // Saving has recorded a request of its own. It is dropped, so that the two counted below
        // are those of import and export.
        m_dialogs->fileRequests.clear();
        // The chooser gets an answer but no file name is queued, so both file dialogs end as if
        // cancelled. What they were asked is all that matters here.
        chooseSource(BookmarkSource::Kind::HtmlFile);
        trigger("ImportBookmarks1");
        trigger("ExportBookmarks1");
        QCOMPARE(m_dialogs->fileRequests.size(), 2);
        // The temporary folder may be reached through a symbolic link. Canonical paths compare the
        // folders themselves and not their spelling.
        for (const Dialogs::FileRequest &request : std::as_const(m_dialogs->fileRequests))
            QCOMPARE(QDir(request.directory).canonicalPath(), QDir(folder.path()).canonicalPath());
    }

    void importIsOneUndoableStep()
    {
        // The setup must not count as a change, or the check for a modified notebook after the
        // import would prove nothing.
        QVERIFY(!m_form->isModified());
        chooseSource(BookmarkSource::Kind::HtmlFile);
        m_dialogs->fileNames.enqueue(fixture("browser.html"));
        trigger("ImportBookmarks1");

        QCOMPARE(m_dialogs->fileRequests.size(), 1);
        QVERIFY(!m_dialogs->fileRequests.constFirst().save);
        // The import is a new model after "Linquary"; it does not go into the one that is there.
        QCOMPARE(notebook()->rowCount(), 2);
        const QModelIndex imported = notebook()->index(1, 0);
        QCOMPARE(imported.data().toString(), QStringLiteral("Bookmarks Menu"));
        // Seven entries lie directly under the model. The message checked below counts 8 links and
        // 3 folders, which takes in those further down.
        QCOMPARE(notebook()->rowCount(imported), 7);
        QCOMPARE(m_form->selection()->current(), imported);
        QVERIFY(m_form->isModified());
        QCOMPARE(m_dialogs->messages.size(), 1);
        QCOMPARE(m_dialogs->messages.constFirst().icon, QMessageBox::Information);
        QVERIFY2(m_dialogs->messages.constFirst().text.contains(QLatin1String("8 links and 3 folders")),
                 qPrintable(m_dialogs->messages.constFirst().text));

        QUndoStack *undo = m_form->document()->history();
        undo->undo();
        QCOMPARE(notebook()->rowCount(), 1);
        // The undo takes out the imported model, not the one that was there before.
        QCOMPARE(notebook()->index(0, 0).data().toString(), QStringLiteral("Linquary"));
        undo->redo();
        QCOMPARE(notebook()->rowCount(), 2);
        QCOMPARE(notebook()->rowCount(notebook()->index(1, 0)), 7);
    }

    void importErrorsLeaveNotebook_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");
        // This file exists and can be read, so the refusal comes from its content.
        QTest::newRow("not a bookmark file")
            << QStringLiteral(LINQUARY_FIXTURES "/worked-example-winapi.lqy") << "not a bookmark file";
        QTest::newRow("missing") << QStringLiteral(LINQUARY_FIXTURES "/bookmarks/missing.html")
                                 << "Cannot read file";
        // Neither is read: /dev/zero has no end, and opening a pipe would wait for a writer.
        QTest::newRow("a device") << QStringLiteral("/dev/zero") << "it is a device, not a file";
        const QString pipe = m_dir.filePath(QStringLiteral("pipe.html"));
        // The folder lasts for the whole run and mkfifo fails on a name already in use, so the
        // pipe is made once. Asking whether it exists does not open it.
        if (!QFileInfo(pipe).exists())
            QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        QTest::newRow("a pipe") << pipe << "it is a pipe, not a file";
    }
    void importErrorsLeaveNotebook()
    {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        chooseSource(BookmarkSource::Kind::HtmlFile);
        m_dialogs->fileNames.enqueue(path);
        trigger("ImportBookmarks1");
        QCOMPARE(m_dialogs->messages.size(), 1);
        const Dialogs::MessageRequest &box = m_dialogs->messages.constFirst();
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.caption, QStringLiteral("Linquary"));
        // The message shows the path in the system's own form, so the expected text is turned into
        // that form first.
        QVERIFY2(box.text.contains(QDir::toNativeSeparators(path)), qPrintable(box.text));
        QVERIFY2(box.text.contains(reason), qPrintable(box.text));
        // One model, the one from init(): a failed import must not leave an empty model behind,
        // nor mark the notebook as modified.
        QCOMPARE(notebook()->rowCount(), 1);
        QVERIFY(!m_form->isModified());
    }

    // Cancelled in the chooser, or in the file dialog after it: nothing changes.
    void importCancelled()
    {
        bool chooserShown = false;
        // Notes that the dialog really was the chooser, so that this case can't pass because some
        // other dialog was turned down.
        m_dialogs->dialogs.enqueue([&chooserShown](QDialog *dialog) {
            chooserShown = qobject_cast<ImportSourceDialog *>(dialog) != nullptr;
            return int(QDialog::Rejected);
        });
        trigger("ImportBookmarks1");
        QVERIFY(chooserShown);
        QVERIFY(m_dialogs->fileRequests.isEmpty());

        // This time the chooser is accepted and no file name is queued, which ends the file dialog
        // without an answer.
        chooseSource(BookmarkSource::Kind::HtmlFile);
        trigger("ImportBookmarks1");
        // One request in all: the first attempt stopped at the chooser, as checked above, and this
        // one got as far as the file dialog.
        QCOMPARE(m_dialogs->fileRequests.size(), 1);
        QVERIFY(m_dialogs->messages.isEmpty());
        QCOMPARE(notebook()->rowCount(), 1);
        QVERIFY(!m_form->isModified());
    }

    // A profile's database that would run code of its own is refused at once, naming the file.
    void importOfADatabaseThatRunsCode_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("reason");
        // The view takes the name of the table the import reads. Its recursion has no end and each
        // row holds a title of a million bytes, so reading from it would not finish. The import
        // has to notice the view before it asks for rows.
        QTest::newRow("moz_bookmarks an endless view")
            << "CREATE VIEW moz_bookmarks AS WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) "
               "SELECT x AS id, 2 AS type, NULL AS fk, x - 1 AS parent, 0 AS position, zeroblob(1000000) AS "
               "title, 'g' || x AS guid FROM n"
            << "it holds a view (moz_bookmarks)";
        // Here both tables are ordinary ones and the trigger is the single reason to refuse.
        QTest::newRow("a trigger") << "CREATE TRIGGER grow AFTER INSERT ON moz_places BEGIN SELECT 1; END"
                                   << "it holds a trigger (grow)";
    }
    void importOfADatabaseThatRunsCode()
    {
        QFETCH(QString, statement);
        QFETCH(QString, reason);
        const QString h = m_home.path();
        // The profile is given as a path relative to this file's folder, which is why the database
        // is made under "p.default-release" next to it.
        QVERIFY(writeFile(h + "/.mozilla/firefox/profiles.ini",
                          "[Profile0]\nName=default-release\nIsRelative=1\nPath=p.default-release\n"));
        const QString places = h + "/.mozilla/firefox/p.default-release/places.sqlite";
        QStringList statements{"CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url TEXT, title TEXT)"};
        // A table and a view can't share a name, so the table is made only for the row that does
        // not bring a view called moz_bookmarks.
        if (!statement.contains(QLatin1String("VIEW moz_bookmarks")))
            statements << "CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER, "
                          "parent INTEGER, position INTEGER, title TEXT, guid TEXT)";
        // The statement under test goes last, as the trigger needs moz_places to exist.
        QVERIFY(writeDatabase(places, statements << statement));
        chooseSource(BookmarkSource::Kind::Firefox);
        trigger("ImportBookmarks1");
        // Removed before the checks on the result, because a failing check returns at once. The
        // home folder is shared, and a profile left in it would show up in the chooser of later
        // tests.
        QVERIFY(QDir(h + "/.mozilla").removeRecursively());
        QCOMPARE(m_dialogs->messages.size(), 1);
        const Dialogs::MessageRequest &box = m_dialogs->messages.constFirst();
        QCOMPARE(box.icon, QMessageBox::Critical);
        // The message names the database file itself, not just the profile it belongs to.
        QVERIFY2(box.text.contains(QDir::toNativeSeparators(places)), qPrintable(box.text));
        QVERIFY2(box.text.contains(reason), qPrintable(box.text));
        QCOMPARE(notebook()->rowCount(), 1);
        QVERIFY(!m_form->isModified());
    }

    // The source is read on another thread: the window goes on handling its events, a longer
    // import shows its progress with Cancel, and the result is still one undo step.
    void importRunsBesideTheWindow()
    {
        // Both flags are used by two threads, hence atomic. The second starts as true, so the
        // check on it also fails when the importer was not called at all.
        std::atomic<bool> release{false};
        std::atomic<bool> onGuiThread{true};
        QThread *gui = QThread::currentThread();
        m_form->findChild<BookmarkCommands *>()->setImporter(
            [&](const BookmarkSource &source, const BookmarkCancel *cancel) {
                onGuiThread = QThread::currentThread() == gui;
                // Holds the import back until the progress window has been seen. The limit of
                // 60,000 waits of a millisecond, about a minute or more, lets the test end with a
                // failure if that window does not come.
                for (int i = 0; i < 60'000 && !release; ++i)
                    QThread::msleep(1);
                return BookmarkSources::importSource(source, cancel);
            });
        int ticks = 0;
        bool progressShown = false;
        // This runs from the events the window handles while it waits for the import. If the
        // window blocked instead, no tick would come and the import would sit out its limit.
        poll(this, [&] {
            ++ticks; // the window's thread runs its events while the import waits
            auto *progress = m_form->findChild<QProgressDialog *>(QStringLiteral("ImportProgress"));
            if (!progress || !progress->isVisible())
                return false;
            // Looked at while the dialog is up, as it is gone once the import ends: it must name
            // the file, be modal and have a button.
            progressShown = progress->labelText().contains(QLatin1String("browser.html")) &&
                            progress->isModal() && progress->findChild<QPushButton *>();
            // Only now may the import go on, so the progress window has been checked before the
            // result can arrive.
            release = true;
            return true;
        });
        // Counted beforehand, so the check below is about what the import adds and not about what
        // the setup left.
        const int steps = m_form->document()->history()->count();
        chooseSource(BookmarkSource::Kind::HtmlFile);
        m_dialogs->fileNames.enqueue(fixture("browser.html"));
        trigger("ImportBookmarks1");
        QVERIFY(!onGuiThread);
        QVERIFY(progressShown);
        // More than one tick shows that events went on being handled, not just once at the start.
        QVERIFY(ticks > 1);
        QCOMPARE(notebook()->rowCount(), 2);
        QCOMPARE(m_form->document()->history()->count(), steps + 1);
        QCOMPARE(m_dialogs->messages.size(), 1);
        QVERIFY(m_dialogs->messages.constFirst().text.contains(QLatin1String("8 links and 3 folders")));
        // The progress dialog has to be gone, not merely hidden: a hidden child would still be
        // found.
        QVERIFY(!m_form->findChild<QProgressDialog *>(QStringLiteral("ImportProgress")));
    }

    // Cancel (its button, or Escape) stops the import; the notebook is as it was, and nothing is said.
    void importCancelledWhileRunning_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("the Cancel button") << false;
        QTest::newRow("Escape") << true;
    }
    void importCancelledWhileRunning()
    {
        QFETCH(bool, escape);
        std::atomic<bool> sawCancel{false};
        m_form->findChild<BookmarkCommands *>()->setImporter(
            [&](const BookmarkSource &, const BookmarkCancel *cancel) {
                // Goes on until the cancel flag is set, with the same limit as above.
                for (int i = 0; i < 60'000 && !isCancelledForTest(cancel); ++i)
                    QThread::msleep(1);
                // Tells the two ways out of the loop apart: after a wait that ran out this stays
                // false, and the test fails.
                sawCancel = isCancelledForTest(cancel);
                // The outcome an import reports when it stopped on request; it carries no links.
                BookmarkImport result;
                result.cancelled = true;
                return result;
            });
        poll(this, [&] {
            auto *progress = m_form->findChild<QProgressDialog *>(QStringLiteral("ImportProgress"));
            if (!progress || !progress->isVisible())
                return false;
            // Both ways go through the dialog itself. The button is found by its type alone, so it
            // is the first push button in the dialog.
            if (escape)
                QTest::keyClick(progress, Qt::Key_Escape);
            else
                progress->findChild<QPushButton *>()->click();
            return true;
        });
        chooseSource(BookmarkSource::Kind::HtmlFile);
        m_dialogs->fileNames.enqueue(fixture("browser.html"));
        trigger("ImportBookmarks1");
        QVERIFY(sawCancel);
        QCOMPARE(notebook()->rowCount(), 1);
        QVERIFY(!m_form->isModified());
        // The user asked for the stop, so neither an error nor a summary is to appear.
        QVERIFY(m_dialogs->messages.isEmpty());
        QVERIFY(!m_form->findChild<QProgressDialog *>(QStringLiteral("ImportProgress")));
    }

    // A profile found in the home folder is imported without a file dialog, under its own name.
    void importFromBrowserProfile()
    {
        const QString h = m_home.path();
        // This file gives the profile folder "Default" the name "Person 1", which is the name the
        // user knows it by.
        QVERIFY(writeFile(h + "/.config/chromium/Local State",
                          "{\"profile\":{\"info_cache\":{\"Default\":{\"name\":\"Person 1\"}}}}"));
        QVERIFY(writeFile(h + "/.config/chromium/Default/Bookmarks",
                          "{\"roots\":{\"bookmark_bar\":{\"name\":\"Bookmarks bar\",\"type\":\"folder\","
                          "\"children\":[{\"type\":\"url\",\"name\":\"Example\",\"url\":"
                          "\"https://example.org/\"}]}}}"));
        chooseSource(BookmarkSource::Kind::Chromium);
        trigger("ImportBookmarks1");
        // As in the Firefox test, the profile is removed before the checks, so that a failure does
        // not leave it for later tests.
        QVERIFY(QDir(h + "/.config").removeRecursively());

        QVERIFY(m_dialogs->fileRequests.isEmpty());
        QCOMPARE(notebook()->rowCount(), 2);
        const QModelIndex imported = notebook()->index(1, 0);
        // The model's name joins the browser and the profile. The bookmarks file holds another
        // name, "Bookmarks bar", which must not be taken for it.
        QCOMPARE(imported.data().toString(), QStringLiteral("Chromium — Person 1"));
        QCOMPARE(m_form->selection()->current(), imported);
        QCOMPARE(m_dialogs->messages.size(), 1);
        QVERIFY2(m_dialogs->messages.constFirst().text.contains(u"from \"Chromium — Person 1\""),
                 qPrintable(m_dialogs->messages.constFirst().text));
        m_form->document()->history()->undo();
        QCOMPARE(notebook()->rowCount(), 1);
    }

    // Export to a name ending in .xbel writes XBEL; the chooser's XBEL row reads it back.
    void exportXbelThenImport()
    {
        const QString path = m_dir.filePath(QStringLiteral("export.xbel"));
        m_dialogs->fileNames.enqueue(path);
        trigger("ExportBookmarks1");
        // The dialog has to offer XBEL, or a user would not learn that the format can be written.
        QVERIFY2(m_dialogs->fileRequests.constFirst().filter.contains(QLatin1String("*.xbel")),
                 qPrintable(m_dialogs->fileRequests.constFirst().filter));
        QVERIFY(m_dialogs->messages.isEmpty());
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(written.readAll().contains("<xbel"));

        chooseSource(BookmarkSource::Kind::XbelFile);
        m_dialogs->fileNames.enqueue(path);
        trigger("ImportBookmarks1");
        // The export made the first request, so the import's is the second, at place 1.
        QCOMPARE(m_dialogs->fileRequests.size(), 2);
        QCOMPARE(m_dialogs->fileRequests.at(1).filter,
                 ImportSourceDialog::fileFilter(BookmarkSource::Kind::XbelFile));
        QCOMPARE(notebook()->rowCount(), 2);
        const QModelIndex model = notebook()->index(1, 0);
        QCOMPARE(notebook()->rowCount(model), 1);
        // A level deeper than before the export: the file holds the model as a folder, and the
        // import puts a new model above it. So the item is found under model, then folder
        // "Linquary".
        const QModelIndex folder = notebook()->index(0, 0, model);
        QCOMPARE(folder.data().toString(), QStringLiteral("Linquary"));
        // All five lines come back, the two comment lines too, so XBEL loses nothing of this item.
        QCOMPARE(*notebook()->nodeFromIndex(notebook()->index(0, 0, folder))->detailList(),
                 (QStringList{"Home", "example.org", "Http", "first line", "second line"}));
    }

    void exportThenImport()
    {
        const QString path = m_dir.filePath(QStringLiteral("export.html"));
        m_dialogs->fileNames.enqueue(path);
        trigger("ExportBookmarks1");
        QCOMPARE(m_dialogs->fileRequests.size(), 1);
        const Dialogs::FileRequest &request = m_dialogs->fileRequests.constFirst();
        QVERIFY(request.save);
        // The dialog is told to ask before an existing file is replaced. For a name as typed that
        // question is the dialog's, not the command's.
        QVERIFY(request.confirmOverwrite);
        QCOMPARE(request.defaultSuffix, QStringLiteral("html"));
        QVERIFY(m_dialogs->messages.isEmpty());
        // Writing a copy in another format is no change to the notebook, and no save of it either.
        QVERIFY(!m_form->isModified());

        // Read by the file's own reader, without the window, so a mistake in the import command
        // can't hide one in the export.
        const BookmarkImport back = BookmarkFile::importFile(path);
        QVERIFY2(back.ok, qPrintable(back.error.reason));
        // The reader returns one root node with the file's folders below it, so the exported model
        // is its first child.
        QCOMPARE(back.model->childCount(), 1);
        const NotebookNode *model = back.model->child(0);
        QCOMPARE(model->text(), QStringLiteral("Linquary"));
        QCOMPARE(model->childCount(), 1);
        QCOMPARE(*model->child(0)->detailList(),
                 (QStringList{"Home", "example.org", "Http", "first line", "second line"}));
    }

    // The filter the user left the dialog on decides a name typed without an extension: XBEL files
    // get ".xbel" and XBEL, Markdown ".md", CSV ".csv", JSON ".json"; a name with an extension keeps
    // it, and its extension decides.
    void exportFollowsTheChosenFilter_data()
    {
        // The filter left in the dialog, the name as typed, the name expected on disk, and the
        // bytes the file must begin with, which show the format it was written in.
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QByteArray>("start");
        const QString xbelFilter = QStringLiteral("XBEL files (*.xbel)");
        const QString htmlFilter = QStringLiteral("Bookmark files (*.html *.htm)");
        const QString markdownFilter = QStringLiteral("Markdown files (*.md *.markdown)");
        const QByteArray html = "<!DOCTYPE NETSCAPE-Bookmark-file-1>", xbel = "<?xml", markdown = "# ",
                         csv = "path,title,address,", json = "{\"models\":[";
        QTest::newRow("xbel, no extension") << xbelFilter << "plain"
                                            << "plain.xbel" << xbel;
        // The typed extension wins over the filter: the file is HTML although the XBEL filter is
        // chosen.
        QTest::newRow("xbel, .html typed") << xbelFilter << "page.html"
                                           << "page.html" << html;
        // The extension is recognised in any case, and its spelling on disk stays as typed.
        QTest::newRow("xbel, .XBEL typed") << xbelFilter << "upper.XBEL"
                                           << "upper.XBEL" << xbel;
        // No ".html" is added here. The request gives "html" as the default suffix for the dialog
        // to add, and the test's dialog returns the name just as it was queued.
        QTest::newRow("html, no extension") << htmlFilter << "plain"
                                            << "plain" << html;
        QTest::newRow("html, .xbel typed") << htmlFilter << "named.xbel"
                                           << "named.xbel" << xbel;
        QTest::newRow("markdown, no extension") << markdownFilter << "plain"
                                                << "plain.md" << markdown;
        QTest::newRow("markdown, .markdown typed") << markdownFilter << "long.markdown"
                                                   << "long.markdown" << markdown;
        QTest::newRow("html, .MD typed") << htmlFilter << "notes.MD"
                                         << "notes.MD" << markdown;
        QTest::newRow("csv, no extension") << QStringLiteral("CSV files (*.csv)") << "plain"
                                           << "plain.csv" << csv;
        QTest::newRow("json, no extension") << QStringLiteral("JSON files (*.json)") << "plain"
                                            << "plain.json" << json;
        // Again the typed extension decides, this time between two formats that both differ from
        // the default.
        QTest::newRow("markdown, .json typed") << markdownFilter << "data.json"
                                               << "data.json" << json;
        // This filter names no extension, so nothing is added and the format falls back to HTML.
        // The same holds in the next row, where the dialog names no filter.
        QTest::newRow("all files, no extension") << QStringLiteral("All files (*)") << "plain"
                                                 << "plain" << html;
        QTest::newRow("no filter known") << QString() << "plain"
                                         << "plain" << html;
    }
    void exportFollowsTheChosenFilter()
    {
        QFETCH(QString, filter);
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QFETCH(QByteArray, start);
        // A folder for each row, as the list of files in it is compared as a whole.
        QTemporaryDir dir;
        m_dialogs->selectedFilter = filter;
        m_dialogs->fileNames.enqueue(dir.filePath(typed));
        trigger("ExportBookmarks1");
        QVERIFY(m_dialogs->messages.isEmpty());
        // Exactly one file, under the expected name. This also shows that nothing was left under
        // the typed name when an extension was added.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{written});
        QFile file(dir.filePath(written));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray data = file.readAll();
        // On a failure the first 100 bytes are printed, enough to see which format was written.
        QVERIFY2(data.startsWith(start), data.left(100).constData());
    }

    // The dialog asked about the name as typed: replacing the file with ".xbel" added is asked here.
    void exportAsksBeforeReplacingTheAddedName_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("yes") << QMessageBox::Yes << true;
        QTest::newRow("no") << QMessageBox::No << false;
    }
    void exportAsksBeforeReplacingTheAddedName()
    {
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(bool, replaced);
        QTemporaryDir dir;
        const QString existing = dir.filePath(QStringLiteral("kept.xbel"));
        QVERIFY(writeFile(existing, "old"));
        m_dialogs->selectedFilter = QStringLiteral("XBEL files (*.xbel)");
        // Typed without the extension: no file "kept" exists, so the dialog has nothing to ask
        // about. With ".xbel" added the name meets the existing file, and that is what has to be
        // asked.
        m_dialogs->fileNames.enqueue(dir.filePath(QStringLiteral("kept")));
        m_dialogs->buttons.enqueue(answer);
        trigger("ExportBookmarks1");
        QCOMPARE(m_dialogs->messages.size(), 1);
        QCOMPARE(m_dialogs->messages.constFirst().icon, QMessageBox::Warning);
        QVERIFY2(m_dialogs->messages.constFirst().text.contains(QDir::toNativeSeparators(existing)),
                 qPrintable(m_dialogs->messages.constFirst().text));
        QFile file(existing);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // After Yes the old content has given way to XBEL; after No the file still holds "old".
        QCOMPARE(file.readAll().contains("<xbel"), replaced);
        // With either answer the name without the extension must not be used instead.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("kept"))));
    }

    // The real save dialog, driven as a user would: the filter chosen in its list gives a name typed
    // without an extension that filter's extension, and the answer names the filter.
    void realDialogTakesTheChosenFiltersSuffix_data()
    {
        QTest::addColumn<int>("filterRow");
        QTest::addColumn<QString>("written");
        QTest::newRow("bookmark files") << 0 << "plain.html";
        QTest::newRow("xbel files") << 1 << "plain.xbel";
        QTest::newRow("all files") << 2 << "plain.html";
    }
    void realDialogTakesTheChosenFiltersSuffix()
    {
        QFETCH(int, filterRow);
        QFETCH(QString, written);
        // Takes the replaced dialogs away, so that askFile() below shows a real one.
        m_dialogs.reset();
        QTemporaryDir dir;
        Dialogs::FileRequest request;
        request.save = true;
        request.filter = QStringLiteral("Bookmark files (*.html *.htm);;XBEL files (*.xbel);;All files (*)");
        request.defaultSuffix = QStringLiteral("html");
        request.directory = dir.path();
        QString shownFilter;
        // Set up before the call because askFile() does not return until its dialog is closed. The
        // timer fires from the dialog's own event loop, when it is the active modal window.
        QTimer::singleShot(0, [filterRow, &shownFilter] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            // These object names belong to the widgets of Qt's own file dialog. A native one of
            // the platform has no such children, so the test depends on Qt's being shown.
            auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
            QVERIFY(types);
            // Picked with the keyboard, as a user does: the dialog hears of it only then.
            QCOMPARE(types->currentIndex(), 0);
            // One press of Down moves one row, so row 2 takes two presses from the first filter,
            // checked just above as the starting point.
            for (int i = 0; i < filterRow; ++i)
                QTest::keyClick(types, Qt::Key_Down);
            QCOMPARE(types->currentIndex(), filterRow);
            shownFilter = types->currentText();
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("plain"));
            // QFileDialog's accept() is protected, while the one in QDialog is public. As the
            // function is virtual, the call still runs the file dialog's own version, which works
            // out the suffix.
            static_cast<QDialog *>(dialog)->accept();
        });
        const std::optional<Dialogs::FileAnswer> answer = Dialogs::askFile(nullptr, request);
        // Put back before the checks, which may return early, so that the window has its replaced
        // dialogs again.
        m_dialogs = std::make_unique<TestDialogs>();
        QVERIFY(answer);
        // "All files" has no extension to give, so in that row the default suffix from the request
        // applies and "plain" becomes "plain.html".
        QCOMPARE(answer->fileName, dir.filePath(written));
        // The rows of the list are the parts of the request's filter between the ";;", in the same
        // order.
        QCOMPARE(answer->selectedFilter, request.filter.split(QStringLiteral(";;")).at(filterRow));
        QCOMPARE(answer->selectedFilter, shownFilter);
    }

    void filterSuffix_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("one pattern") << "XBEL files (*.xbel)"
                                     << "xbel";
        // With several patterns the first gives the extension, so "(*.html *.htm)" adds "html".
        QTest::newRow("first of two") << "Bookmark files (*.html *.htm)"
                                      << "html";
        QTest::newRow("any file") << "All files (*)"
                                  << "";
        // An extension with a wildcard in it can't be added to a name as it stands, so there is
        // none, as for "*".
        QTest::newRow("wildcard suffix") << "Backups (*.b*)"
                                         << "";
        // A filter may also be a pattern without a description and brackets.
        QTest::newRow("bare pattern") << "*.lqy"
                                      << "lqy";
        QTest::newRow("empty") << ""
                               << "";
    }
    void filterSuffix()
    {
        QFETCH(QString, filter);
        QFETCH(QString, suffix);
        QCOMPARE(Dialogs::filterSuffix(filter), suffix);
    }

    void exportFailureNamesFile()
    {
        // The folder in this path is not there, so the file can't be opened for writing. The
        // export must say so with the path and must not make the folder itself.
        const QString path = m_dir.filePath(QStringLiteral("no-such-folder/export.html"));
        m_dialogs->fileNames.enqueue(path);
        trigger("ExportBookmarks1");
        QCOMPARE(m_dialogs->messages.size(), 1);
        QCOMPARE(m_dialogs->messages.constFirst().icon, QMessageBox::Critical);
        QVERIFY2(m_dialogs->messages.constFirst().text.contains(QDir::toNativeSeparators(path)),
                 qPrintable(m_dialogs->messages.constFirst().text));
        QVERIFY(!QFile::exists(path));
    }

    void exportOfEmptyNotebook()
    {
        m_form->ClearBook();
        trigger("ExportBookmarks1");
        // With nothing to export the user is told at once, before having to choose a file name.
        QVERIFY(m_dialogs->fileRequests.isEmpty());
        QCOMPARE(m_dialogs->messages.size(), 1);
        QCOMPARE(m_dialogs->messages.constFirst().icon, QMessageBox::Information);
    }
};

// Unlike the guiless main, this makes a QApplication, which the window and the dialogs need.
QTEST_MAIN(TstBookmarkCommands)
#include "tst_bookmarkcommands.moc"
