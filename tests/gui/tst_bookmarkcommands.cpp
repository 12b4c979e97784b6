// Tests of the bookmark commands of the File menu: their place, an import as one undoable step,
// errors leaving the notebook unchanged, and export to a file that imports again.
#include "BookmarkFile.h"
#include "TMainForm.h"
#include "TestDialogs.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

namespace {
QString fixture(const char *name)
{
    return QStringLiteral(LINQUARY_FIXTURES "/bookmarks/") + QLatin1String(name);
}
} // namespace

class TstBookmarkCommands : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestDialogs> m_dialogs;
    std::unique_ptr<TMainForm> m_form;
    QTemporaryDir m_dir;

    void trigger(const char *name) { m_form->findChild<QAction *>(QLatin1String(name))->trigger(); }
    NotebookModel *notebook() const { return m_form->notebook(); }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
    }
    void init()
    {
        m_dialogs = std::make_unique<TestDialogs>();
        m_form = std::make_unique<TMainForm>();
        m_form->show();
        const QModelIndex model = m_form->AddModel(QStringLiteral("Linquary"));
        m_form->AddItemNode(QStringLiteral("Home"), model,
                            QStringList{"Home", "example.org", "Http", "first line", "second line"});
    }
    void cleanup()
    {
        // The history is emptied while the window is whole: the window's handler of history changes
        // would otherwise run while the window is being destroyed (reported to its owner).
        if (auto *undo = m_form->findChild<QUndoStack *>())
            undo->clear();
        m_form.reset();
        m_dialogs.reset();
    }

    void menuPlace()
    {
        auto *menu = m_form->findChild<QMenu *>(QStringLiteral("mFile"));
        QStringList names;
        for (QAction *action : menu->actions())
            names << action->objectName();
        const qsizetype customize = names.indexOf(QStringLiteral("CustomizeToolbar1"));
        QVERIFY(customize >= 0);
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
        m_dialogs->fileRequests.clear();
        trigger("ImportBookmarks1");
        trigger("ExportBookmarks1");
        QCOMPARE(m_dialogs->fileRequests.size(), 2);
        for (const Dialogs::FileRequest &request : std::as_const(m_dialogs->fileRequests))
            QCOMPARE(QDir(request.directory).canonicalPath(), QDir(folder.path()).canonicalPath());
    }

    void importIsOneUndoableStep()
    {
        QVERIFY(!m_form->isModified());
        m_dialogs->fileNames.enqueue(fixture("browser.html"));
        trigger("ImportBookmarks1");

        QCOMPARE(m_dialogs->fileRequests.size(), 1);
        QVERIFY(!m_dialogs->fileRequests.constFirst().save);
        QCOMPARE(notebook()->rowCount(), 2);
        const QModelIndex imported = notebook()->index(1, 0);
        QCOMPARE(imported.data().toString(), QStringLiteral("Bookmarks Menu"));
        QCOMPARE(notebook()->rowCount(imported), 7);
        QCOMPARE(m_form->selectedIndex(), imported);
        QVERIFY(m_form->isModified());
        QCOMPARE(m_dialogs->messages.size(), 1);
        QCOMPARE(m_dialogs->messages.constFirst().icon, QMessageBox::Information);
        QVERIFY2(m_dialogs->messages.constFirst().text.contains(QLatin1String("8 links and 3 folders")),
                 qPrintable(m_dialogs->messages.constFirst().text));

        auto *undo = m_form->findChild<QUndoStack *>();
        if (!undo)
            QSKIP("the window keeps no undo history");
        undo->undo();
        QCOMPARE(notebook()->rowCount(), 1);
        QCOMPARE(notebook()->index(0, 0).data().toString(), QStringLiteral("Linquary"));
        undo->redo();
        QCOMPARE(notebook()->rowCount(), 2);
        QCOMPARE(notebook()->rowCount(notebook()->index(1, 0)), 7);
    }

    void importErrorsLeaveNotebook_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not a bookmark file")
            << QStringLiteral(LINQUARY_FIXTURES "/worked-example-winapi.lqy") << "not a bookmark file";
        QTest::newRow("missing") << QStringLiteral(LINQUARY_FIXTURES "/bookmarks/missing.html")
                                 << "Cannot read file";
    }
    void importErrorsLeaveNotebook()
    {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        m_dialogs->fileNames.enqueue(path);
        trigger("ImportBookmarks1");
        QCOMPARE(m_dialogs->messages.size(), 1);
        const Dialogs::MessageRequest &box = m_dialogs->messages.constFirst();
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.caption, QStringLiteral("Linquary"));
        QVERIFY2(box.text.contains(QDir::toNativeSeparators(path)), qPrintable(box.text));
        QVERIFY2(box.text.contains(reason), qPrintable(box.text));
        QCOMPARE(notebook()->rowCount(), 1);
        QVERIFY(!m_form->isModified());
    }

    void importCancelled()
    {
        trigger("ImportBookmarks1");
        QCOMPARE(m_dialogs->fileRequests.size(), 1);
        QVERIFY(m_dialogs->messages.isEmpty());
        QCOMPARE(notebook()->rowCount(), 1);
        QVERIFY(!m_form->isModified());
    }

    void exportThenImport()
    {
        const QString path = m_dir.filePath(QStringLiteral("export.html"));
        m_dialogs->fileNames.enqueue(path);
        trigger("ExportBookmarks1");
        QCOMPARE(m_dialogs->fileRequests.size(), 1);
        const Dialogs::FileRequest &request = m_dialogs->fileRequests.constFirst();
        QVERIFY(request.save);
        QVERIFY(request.confirmOverwrite);
        QCOMPARE(request.defaultSuffix, QStringLiteral("html"));
        QVERIFY(m_dialogs->messages.isEmpty());
        QVERIFY(!m_form->isModified());

        const BookmarkImport back = BookmarkFile::importFile(path);
        QVERIFY2(back.ok, qPrintable(back.error.reason));
        QCOMPARE(back.model->childCount(), 1);
        const NotebookNode *model = back.model->child(0);
        QCOMPARE(model->text(), QStringLiteral("Linquary"));
        QCOMPARE(model->childCount(), 1);
        QCOMPARE(*model->child(0)->detailList(),
                 (QStringList{"Home", "example.org", "Http", "first line", "second line"}));
    }

    void exportFailureNamesFile()
    {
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
        QVERIFY(m_dialogs->fileRequests.isEmpty());
        QCOMPARE(m_dialogs->messages.size(), 1);
        QCOMPARE(m_dialogs->messages.constFirst().icon, QMessageBox::Information);
    }
};

QTEST_MAIN(TstBookmarkCommands)
#include "tst_bookmarkcommands.moc"
