// Tests of New, Open, Re-Open, Save, Save As and the close prompt, with the dialogs answered by the test.
#include "CfbBuilder.h"
#include "FileCommands.h"
#include "MRUManager.h"
#include "NotebookIO.h"
#include "TMainForm.h"
#include "TestDialogs.h"
#include "TreeSelection.h"
#include "WindowActions.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <csignal>
#include <sys/resource.h>
#include <type_traits>

namespace {
using Button = QMessageBox::StandardButton;

// Reads the titles through the model, as the tree view does, so it tells what the window shows.
// modelsInFile() is its counterpart for the disk. An empty tree gives an empty list.
QStringList topLevelTitles(const NotebookModel *model)
{
    QStringList titles;
    for (int row = 0; row < model->rowCount(); ++row)
        titles.append(model->index(row, 0).data().toString());
    return titles;
}

// Writes a notebook without going through a window, so that the files exist before a test opens
// one. Each title becomes a model with one item below it: "A" gives the model A with the item "A
// item". Returns whether the write succeeded.
bool writeNotebookFile(const QString &path, const QStringList &models)
{
    NotebookNode root;
    for (const QString &title : models) {
        // A model carries no detail list, an item does. The list here has a title, an address and
        // a type, and no comment lines.
        auto model = std::make_unique<NotebookNode>(title, std::nullopt, ImageGlobe, ImageGlobe);
        model->appendChild(std::make_unique<NotebookNode>(
            title + QStringLiteral(" item"),
            QStringList{title, QStringLiteral("example.org"), QStringLiteral("Http")}));
        // The root takes ownership of the model, so the pointer must not be used after this line.
        root.appendChild(std::move(model));
    }
    return NotebookIO().WriteNotebook(root, path);
}

// The models of the notebook at path; empty when it could not be read completely.
QStringList modelsInFile(const QString &path)
{
    // A file that is missing, unreadable or read only in part gives an empty list. The tests use
    // this to state that D.lqy was not written.
    const NotebookLoadResult result = NotebookIO().LoadNotebook(path);
    QStringList titles;
    if (result.status != NotebookLoadResult::Status::Complete)
        return titles;
    for (int k = 0; k < result.root->childCount(); ++k)
        titles.append(result.root->child(k)->text());
    return titles;
}

// An empty result can mean an empty file or one that could not be opened. A test that compares
// bytes therefore has to check first that it read something.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Fills one of the test dialogs' answer queues.
template<typename T>
void queueAnswers(QQueue<T> &queue, std::initializer_list<std::type_identity_t<T>> answers)
{
    // Answers left from an earlier step are dropped, so the next dialog gets the first of these. T
    // is deduced from the queue alone, because type_identity_t keeps the list out of the
    // deduction. That lets plain QStrings be given for a queue of optional file names.
    queue.clear();
    for (const T &a : answers)
        queue.enqueue(a);
}

// The caption the window should have for a path. Without a path it is the bare name, with neither
// brackets nor dash.
QString caption(const QString &path)
{
    return path.isEmpty() ? QStringLiteral("Linquary") : QStringLiteral("Linquary - [%1]").arg(path);
}
} // namespace

// Drives the real window by triggering its actions while a TestDialogs object answers the dialogs
// from queues and records what was asked. init() writes the notebooks A, B and C into a new
// folder, and prepare() brings a window into a known state. A test then queues answers, triggers a
// command and compares window, recent list, recorded requests and files. The tests of the real
// dialogs delete the TestDialogs object first.
class TstFileCommands : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void stateTable_data();
    void stateTable();
    void dialogSettings();
    void saveAfterSaveAsWritesTheSameFileWithoutADialog();
    void closePrompt_data();
    void closePrompt();
    void closePromptText_data();
    void closePromptText();
    void commandsAskFirst_data();
    void commandsAskFirst();
    void unreadableFile_data();
    void unreadableFile();
    void damagedNotebook_data();
    void damagedNotebook();
    void failedSaveKeepsTheOldFile();
    void damagedNotebookPromptsNameIt_data();
    void damagedNotebookPromptsNameIt();
    void failedSaveAsGivesTheCaptionBack_data();
    void failedSaveAsGivesTheCaptionBack();
    void newLeavesOneModel();
    void recordNotes_data();
    void recordNotes();
    void openNotesADamagedRecord();
    void recentListSavedOnlyWhenTheCloseIsAllowed_data();
    void recentListSavedOnlyWhenTheCloseIsAllowed();
    void realSaveDialogAddsSuffixAndAsksBeforeReplacing();
    void realOpenDialogTakesOnlyExistingFiles();
    void realMessageBoxEscapeIsCancel_data();
    void realMessageBoxEscapeIsCancel();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // The files the commands may read or write, by one-letter symbol; "" stands for no path.
    QString symbolPath(const QString &symbol) const;
    // Open B, Open A, Re-Open B, then an edit: current B, dialog name A, recent list A, B, mark set.
    void prepare(TMainForm &form);
    static void edit(TMainForm &form);
    static QMenu *reOpenMenu(TMainForm &form);
    static QStringList recentNames(TMainForm &form);
    const Dialogs::MessageRequest *errorBox() const;

    // Kept apart from the folder of the notebooks. That one is replaced for each test, and some
    // tests count the files in it.
    QTemporaryDir m_settingsDir;
    QTemporaryDir m_dir;
    // Owned by the test and null while a test works with the real dialogs.
    TestDialogs *m_dialogs = nullptr;
};

void TstFileCommands::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_settingsDir.isValid());
    // The path has to be set before the first QSettings object is made, since objects that exist
    // already are not affected. It also keeps the clear() in init() away from the user's own
    // settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settingsDir.path());
}

void TstFileCommands::init()
{
    // The recent list is kept in the settings, so clearing them makes a new window start with an
    // empty list.
    QSettings().clear();
    m_dir.remove();
    // A new folder for each row. Files such as D.lqy, or a folder standing in the place of B.lqy,
    // would otherwise be there for the next one.
    m_dir = QTemporaryDir();
    QVERIFY(m_dir.isValid());
    // Each file holds one model named like the file, so the title in the tree tells which file was
    // loaded.
    for (const QString &name : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")})
        QVERIFY(writeNotebookFile(path(name + QStringLiteral(".lqy")), {name}));
    // While this object exists the program's dialogs go to it. An empty queue means that the
    // dialog is cancelled.
    m_dialogs = new TestDialogs;
}

void TstFileCommands::cleanup()
{
    // Deleting null does nothing, so this also works after a test of the real dialogs that stopped
    // before it had made a new object.
    delete m_dialogs;
    m_dialogs = nullptr;
}

QString TstFileCommands::symbolPath(const QString &symbol) const
{
    if (symbol.isEmpty())
        return QString();
    // The folder in this path is not there, so a file cannot be created at it and a save to it
    // fails.
    if (symbol == QLatin1String("bad"))
        return path(QStringLiteral("no such folder/X.lqy"));
    return path(symbol + QStringLiteral(".lqy"));
}

// Makes an edit that can be recognised on disk: after a save the file holds the model "edited" and
// not its own letter. The mark is set here explicitly and does not depend on the change of the
// text.
void TstFileCommands::edit(TMainForm &form)
{
    QVERIFY(form.notebook()->rowCount() > 0);
    form.notebook()->setNodeText(form.notebook()->index(0, 0), QStringLiteral("edited"));
    form.document()->setModified(true);
}

// The actions of this menu stand in the order of the recent list, so at(1) is the second newest
// file.
QMenu *TstFileCommands::reOpenMenu(TMainForm &form)
{
    return form.findChild<QMenu *>(QStringLiteral("ReOpenMenu"));
}

QStringList TstFileCommands::recentNames(TMainForm &form)
{
    return form.findChild<MRUManager *>(QStringLiteral("RUManager"))->names();
}

// Finds the first critical box among the recorded messages and gives null when there was none. The
// pointer leads into the recorded list, so it must not be used after the list has been cleared or
// has grown.
const Dialogs::MessageRequest *TstFileCommands::errorBox() const
{
    for (const Dialogs::MessageRequest &request : m_dialogs->messages)
        if (request.icon == QMessageBox::Critical)
            return &request;
    return nullptr;
}

// Opening B and then A makes the recent list A, B. Re-opening the second entry makes B current
// again and changes neither the list nor the name the Open dialog starts with, which stays A.
// Current file and dialog name thus differ, and a test can tell which of them a command has
// changed.
void TstFileCommands::prepare(TMainForm &form)
{
    queueAnswers(m_dialogs->fileNames, {symbolPath(QStringLiteral("B")), symbolPath(QStringLiteral("A"))});
    windowactions::trigger(form, "OpenItem");
    windowactions::trigger(form, "OpenItem");
    reOpenMenu(form)->actions().at(1)->trigger();
    QCOMPARE(form.currentFile(), symbolPath(QStringLiteral("B")));
    // Compares the first two entries only, because unreadableFile() may have opened another file
    // before, which is then the third.
    QCOMPARE(recentNames(form).mid(0, 2),
             QStringList({symbolPath(QStringLiteral("A")), symbolPath(QStringLiteral("B"))}));
    QCOMPARE(topLevelTitles(form.notebook()), QStringList{QStringLiteral("B")});
    // From here on the mark is set, so a command that replaces the notebook, or a close, asks
    // first.
    edit(form);
    // The requests and messages made so far are dropped, so the tests count just their own.
    m_dialogs->fileRequests.clear();
    m_dialogs->messages.clear();
}

// Each row starts from the state that prepare() leaves: current B, dialog name A, recent list A, B
// and an edited tree. The columns from "current" on give the state after the command, with files
// named by the symbols of symbolPath().
void TstFileCommands::stateTable_data()
{
    QTest::addColumn<QString>("before");  // "", "noPath", "currentIsFolder", "emptyTree"
    QTest::addColumn<QString>("command"); // "open", "reopen" (the second entry), "save", "saveAs"
    QTest::addColumn<QString>("answer");  // the file the dialog returns; "" cancels it
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("dialogName");
    QTest::addColumn<QString>("captionPath");
    QTest::addColumn<QStringList>("recent");
    QTest::addColumn<bool>("modified");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<bool>("error");

    const QStringList ab{QStringLiteral("A"), QStringLiteral("B")};
    const QStringList edited{QStringLiteral("edited")};
    // A confirmed Open moves everything to the new file: it becomes current, gives the dialog its
    // name, goes to the front of the recent list and clears the mark.
    QTest::newRow("Open, confirmed") << ""
                                     << "open"
                                     << "C"
                                     << "C"
                                     << "C"
                                     << "C" << QStringList{"C", "A", "B"} << false << "" << QStringList{"C"}
                                     << false;
    // The question about the edit was answered No, but the file dialog was then cancelled. The
    // edit is still in the tree and the mark stays set.
    QTest::newRow("Open, cancelled") << ""
                                     << "open"
                                     << ""
                                     << "B"
                                     << "A"
                                     << "B" << ab << true << "" << edited << false;
    // Re-opening the current file reads it from disk again, so the tree shows B in place of the
    // edit. The dialog name stays A.
    QTest::newRow("Re-Open") << ""
                             << "reopen"
                             << ""
                             << "B"
                             << "A"
                             << "B" << ab << false << "" << QStringList{"B"} << false;
    // A written Save makes the current file the dialog name as well, A becoming B, and leaves the
    // recent list alone.
    QTest::newRow("Save, written") << ""
                                   << "save"
                                   << ""
                                   << "B"
                                   << "B"
                                   << "B" << ab << false << "B" << edited << false;
    // After a failed write the mark stays set and the dialog name stays A, unlike in the row
    // before.
    QTest::newRow("Save, write failed") << "currentIsFolder"
                                        << "save"
                                        << ""
                                        << "B"
                                        << "A"
                                        << "B" << ab << true << "" << edited << true;
    // Without a current path Save asks for a name and goes on like Save As. D becomes the current
    // file but does not enter the recent list.
    QTest::newRow("Save with no current path") << "noPath"
                                               << "save"
                                               << "D"
                                               << "D"
                                               << "D"
                                               << "D" << ab << false << "D" << edited << false;
    QTest::newRow("Save As, written") << ""
                                      << "saveAs"
                                      << "D"
                                      << "D"
                                      << "D"
                                      << "D" << ab << false << "D" << edited << false;
    // The failed file leaves no trace in the state: current file, caption and dialog name are what
    // they were, and the mark is still set.
    QTest::newRow("Save As, write failed") << ""
                                           << "saveAs"
                                           << "bad"
                                           << "B"
                                           << "A"
                                           << "B" << ab << true << "" << edited << true;
    QTest::newRow("Save As, cancelled") << ""
                                        << "saveAs"
                                        << ""
                                        << "B"
                                        << "A"
                                        << "B" << ab << true << "" << edited << false;
    // With an empty tree Save writes nothing and asks for no name, yet it clears the mark. D is
    // queued as an answer to show that no dialog takes it.
    QTest::newRow("Save, empty tree") << "emptyTree"
                                      << "save"
                                      << "D"
                                      << "B"
                                      << "A"
                                      << "B" << ab << false << "" << QStringList() << false;
    QTest::newRow("Save As, empty tree") << "emptyTree"
                                         << "saveAs"
                                         << "D"
                                         << "B"
                                         << "A"
                                         << "B" << ab << false << "" << QStringList() << false;
}

void TstFileCommands::stateTable()
{
    QFETCH(QString, before);
    QFETCH(QString, command);
    QFETCH(QString, answer);
    QFETCH(QString, current);
    QFETCH(QString, dialogName);
    QFETCH(QString, captionPath);
    QFETCH(QStringList, recent);
    QFETCH(bool, modified);
    QFETCH(QString, written);
    QFETCH(QStringList, tree);
    QFETCH(bool, error);

    TMainForm form;
    prepare(form);
    // New, with the edit given up, leaves a notebook without a path and with the mark clear. A
    // second edit sets the mark again and gives the tree the title that the table expects.
    if (before == QLatin1String("noPath")) {
        queueAnswers(m_dialogs->buttons, {Button::No});
        windowactions::trigger(form, "NewItem");
        edit(form);
    } else if (before == QLatin1String("currentIsFolder")) {
        // A folder at the path of the current file makes the save fail. Unlike removed permissions
        // this also holds when the tests run as root.
        QVERIFY(QFile::remove(symbolPath(QStringLiteral("B"))));
        QVERIFY(QDir().mkdir(symbolPath(QStringLiteral("B"))));
    } else if (before == QLatin1String("emptyTree")) {
        // The mark is set after the tree has been emptied, so that the rows can see Save clear it.
        form.ClearBook();
        form.document()->setModified(true);
    }
    // The steps above may have used the dialogs. What they recorded, and answers they left over,
    // must not count for the command under test.
    m_dialogs->fileRequests.clear();
    m_dialogs->messages.clear();
    m_dialogs->buttons.clear();
    // Open and Re-Open ask about the edit first; the answer No goes on without saving.
    if (command == QLatin1String("open") || command == QLatin1String("reopen"))
        queueAnswers(m_dialogs->buttons, {Button::No});
    // An empty answer becomes an empty optional, which the test dialog takes as Cancel. Both
    // branches have to give an optional, so the type is written out.
    queueAnswers(m_dialogs->fileNames, {answer.isEmpty() ? std::optional<QString>() : symbolPath(answer)});

    if (command == QLatin1String("open"))
        form.findChild<QAction *>(QStringLiteral("OpenItem"))->trigger();
    else if (command == QLatin1String("reopen"))
        reOpenMenu(form)->actions().at(1)->trigger();
    else if (command == QLatin1String("save"))
        form.findChild<QAction *>(QStringLiteral("SaveItem"))->trigger();
    else
        form.findChild<QAction *>(QStringLiteral("SaveAs1"))->trigger();

    QCOMPARE(form.currentFile(), symbolPath(current));
    QCOMPARE(form.displayedCaption(), caption(symbolPath(captionPath)));
    QCOMPARE(form.windowTitle(), form.displayedCaption());
    // The table holds symbols, while the recent list holds full paths.
    QStringList recentPaths;
    for (const QString &symbol : recent)
        recentPaths.append(symbolPath(symbol));
    QCOMPARE(recentNames(form), recentPaths);
    QCOMPARE(form.isModified(), modified);
    QCOMPARE(topLevelTitles(form.notebook()), tree);
    // An empty tree must not lead to a file dialog at all, not even to one that is cancelled.
    if (before == QLatin1String("emptyTree"))
        QVERIFY(m_dialogs->fileRequests.isEmpty());

    // Only the file named was written; every other one holds what it held.
    for (const QString &symbol :
         {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")}) {
        // B is a folder in this row and cannot be read as a notebook.
        if (before == QLatin1String("currentIsFolder") && symbol == QLatin1String("B"))
            continue;
        // A file that was not written holds the model of its own letter, the one written holds
        // "edited", and D stays missing unless it was written.
        QStringList expected{symbol};
        if (symbol == written)
            expected = QStringList{QStringLiteral("edited")};
        else if (symbol == QLatin1String("D"))
            expected = QStringList();
        QCOMPARE(modelsInFile(symbolPath(symbol)), expected);
    }
    QVERIFY(!QFileInfo::exists(symbolPath(QStringLiteral("bad"))));

    const Dialogs::MessageRequest *box = errorBox();
    QCOMPARE(box != nullptr, error);
    if (box) {
        QCOMPARE(box->caption, QStringLiteral("Linquary"));
        // The message has to name the file that could not be written. For Save that is the current
        // file, for Save As the one chosen in the dialog.
        const QString failed = symbolPath(command == QLatin1String("save") ? current : answer);
        QVERIFY2(box->text.contains(QDir::toNativeSeparators(failed)), qPrintable(box->text));
    }

    // The name the next Open dialog starts with.
    m_dialogs->fileRequests.clear();
    // The mark is still set in some rows, and Open then asks first. In the others the answer stays
    // unused.
    queueAnswers(m_dialogs->buttons, {Button::No});
    // With no file name queued the dialog is cancelled, so this Open records its request and
    // changes nothing.
    m_dialogs->fileNames.clear();
    windowactions::trigger(form, "OpenItem");
    QCOMPARE(m_dialogs->fileRequests.size(), 1);
    QCOMPARE(m_dialogs->fileRequests.constFirst().fileName, symbolPath(dialogName));
}

void TstFileCommands::dialogSettings()
{
    TMainForm form;
    prepare(form);
    // One answer is enough: Open asks about the edit and Save As does not. No file names are
    // queued, so both dialogs are cancelled and the second starts from the same state as the
    // first.
    queueAnswers(m_dialogs->buttons, {Button::No});
    windowactions::trigger(form, "OpenItem");
    windowactions::trigger(form, "SaveAs1");
    QCOMPARE(m_dialogs->fileRequests.size(), 2);
    // Copies, so the values do not depend on the recorded list.
    const Dialogs::FileRequest open = m_dialogs->fileRequests.at(0);
    const Dialogs::FileRequest save = m_dialogs->fileRequests.at(1);
    QVERIFY(!open.save);
    QVERIFY(save.save);
    QCOMPARE(open.title, QStringLiteral("Open Linquary"));
    QCOMPARE(save.title, QStringLiteral("Linquary"));
    for (const Dialogs::FileRequest &request : {open, save}) {
        QCOMPARE(request.filter, QStringLiteral("Linquary (*.lqy)"));
        QCOMPARE(request.defaultSuffix, QStringLiteral("lqy"));
        QCOMPARE(request.directory, QStringLiteral("."));
        // Both dialogs start with the open dialog's file name.
        QCOMPARE(request.fileName, symbolPath(QStringLiteral("A")));
    }
    // Asking before a file is replaced belongs to saving. The Open dialog must not do it, since it
    // is meant to name a file that exists.
    QVERIFY(!open.confirmOverwrite);
    QVERIFY(save.confirmOverwrite);
}

// The first Save of a new notebook asks for a name. The second has to reuse it without a dialog.
void TstFileCommands::saveAfterSaveAsWritesTheSameFileWithoutADialog()
{
    TMainForm form;
    windowactions::trigger(form, "NewItem");
    edit(form);
    queueAnswers(m_dialogs->fileNames, {symbolPath(QStringLiteral("D"))});
    windowactions::trigger(form, "SaveItem");
    QCOMPARE(m_dialogs->fileRequests.size(), 1);
    // A new notebook in a new window has no name to offer, so the dialog starts empty.
    QCOMPARE(m_dialogs->fileRequests.constFirst().fileName, QString());
    QCOMPARE(form.currentFile(), symbolPath(QStringLiteral("D")));

    // A different title from the first save. If the second Save wrote nothing, the file would
    // still hold "edited".
    form.notebook()->setNodeText(form.notebook()->index(0, 0), QStringLiteral("again"));
    form.document()->setModified(true);
    windowactions::trigger(form, "SaveItem");
    // Still the one request of the first Save.
    QCOMPARE(m_dialogs->fileRequests.size(), 1);
    QCOMPARE(modelsInFile(symbolPath(QStringLiteral("D"))), QStringList{QStringLiteral("again")});
    // A, B and C come from init() and D from this test. A fifth file would be a leftover of the
    // saving.
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files).size(), 4);
    QVERIFY(!form.isModified());
}

void TstFileCommands::closePrompt_data()
{
    QTest::addColumn<bool>("withPath"); // the notebook has a current path (else it came from New)
    QTest::addColumn<bool>("modified");
    QTest::addColumn<QString>("breakSave"); // "" or "folder": the current file became a folder
    QTest::addColumn<Button>("answer");
    QTest::addColumn<QString>("saveAsAnswer"); // the Save As dialog's answer; "" cancels
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QString>("written");

    // Cancel is given as the answer although no question may come. If one did, the window would
    // stay open and the row would fail.
    QTest::newRow("mark clear: no prompt") << true << false << "" << Button::Cancel << "" << true << "";
    QTest::newRow("Yes saves, then closes") << true << true << "" << Button::Yes << "" << true << "B";
    QTest::newRow("No closes without saving") << true << true << "" << Button::No << "" << true << "";
    QTest::newRow("Cancel keeps the window") << true << true << "" << Button::Cancel << "" << false << "";
    QTest::newRow("Yes, no path, Save As written")
        << false << true << "" << Button::Yes << "D" << true << "D";
    // Cancelling the Save As dialog counts like a failed save: the notebook is not saved, so the
    // window must stay.
    QTest::newRow("Yes, no path, Save As cancelled")
        << false << true << "" << Button::Yes << "" << false << "";
    QTest::newRow("Yes, save fails") << true << true << "folder" << Button::Yes << "" << false << "";
}

void TstFileCommands::closePrompt()
{
    QFETCH(bool, withPath);
    QFETCH(bool, modified);
    QFETCH(QString, breakSave);
    QFETCH(Button, answer);
    QFETCH(QString, saveAsAnswer);
    QFETCH(bool, closes);
    QFETCH(QString, written);

    auto *form = new TMainForm;
    form->show();
    // The test tells from the visibility whether the window closed. A window that was never shown
    // would look closed from the start.
    QVERIFY(QTest::qWaitForWindowExposed(form));
    prepare(*form);
    if (!withPath) {
        queueAnswers(m_dialogs->buttons, {Button::No});
        windowactions::trigger(*form, "NewItem");
        edit(*form);
    }
    if (breakSave == QLatin1String("folder")) {
        QVERIFY(QFile::remove(symbolPath(QStringLiteral("B"))));
        QVERIFY(QDir().mkdir(symbolPath(QStringLiteral("B"))));
    }
    // prepare() and edit() leave the mark set, so this line matters for the row that needs it
    // clear.
    form->document()->setModified(modified);
    m_dialogs->messages.clear();
    queueAnswers(m_dialogs->buttons, {answer});
    queueAnswers(m_dialogs->fileNames,
                 {saveAsAnswer.isEmpty() ? std::optional<QString>() : symbolPath(saveAsAnswer)});

    form->findChild<QAction *>(QStringLiteral("Exit1"))->trigger();
    QCOMPARE(!form->isVisible(), closes);
    // Only the boxes with the caption "Confirm" are counted, because a save that fails adds an
    // error box of its own.
    const int prompts =
        int(std::count_if(m_dialogs->messages.cbegin(), m_dialogs->messages.cend(),
                          [](const auto &m) { return m.caption == QLatin1String("Confirm"); }));
    QCOMPARE(prompts, modified ? 1 : 0);
    // A refused close must not lose the knowledge that there is something to save.
    if (!closes)
        QVERIFY(form->isModified());
    for (const QString &symbol : {QStringLiteral("B"), QStringLiteral("D")}) {
        if (breakSave == QLatin1String("folder") && symbol == QLatin1String("B"))
            continue;
        QStringList expected{symbol};
        if (symbol == written)
            expected = QStringList{QStringLiteral("edited")};
        else if (symbol == QLatin1String("D"))
            expected = QStringList();
        QCOMPARE(modelsInFile(symbolPath(symbol)), expected);
    }
    // Deleting a widget sends it no close event, so a window that stayed open goes without another
    // question.
    delete form;
}

void TstFileCommands::closePromptText_data()
{
    QTest::addColumn<bool>("withPath");
    QTest::newRow("current path") << true;
    QTest::newRow("no current path") << false;
}

void TstFileCommands::closePromptText()
{
    QFETCH(bool, withPath);
    TMainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    if (withPath) {
        prepare(form);
    } else {
        windowactions::trigger(form, "NewItem");
        edit(form);
    }
    m_dialogs->messages.clear();
    // No answer is queued, so the question is cancelled and the window stays open.
    QVERIFY(!form.close());
    QCOMPARE(m_dialogs->messages.size(), 1);
    const Dialogs::MessageRequest &prompt = m_dialogs->messages.constFirst();
    // Without a current path the place of the name stays empty, which gives "Save changes to ?".
    QCOMPARE(prompt.text, withPath
                              ? QStringLiteral("Save changes to %1?").arg(symbolPath(QStringLiteral("B")))
                              : QStringLiteral("Save changes to ?"));
    QCOMPARE(prompt.caption, QStringLiteral("Confirm"));
    QCOMPARE(prompt.icon, QMessageBox::Question);
    QCOMPARE(prompt.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // The list is compared in order, so both the texts and the sequence Yes, No, Cancel are fixed
    // here.
    const QList<std::pair<QMessageBox::StandardButton, QString>> texts{
        {QMessageBox::Yes, QStringLiteral("&Yes")},
        {QMessageBox::No, QStringLiteral("&No")},
        {QMessageBox::Cancel, QStringLiteral("Cancel")}};
    QCOMPARE(prompt.buttonTexts, texts);
    form.document()->setModified(false);
}

void TstFileCommands::commandsAskFirst_data()
{
    QTest::addColumn<QString>("command"); // "new", "open" (of C), "reopen" (of A)
    QTest::addColumn<Button>("answer");
    QTest::addColumn<bool>("saveFails");
    QTest::addColumn<bool>("goesOn");
    QTest::addColumn<bool>("saved");

    // Gives 12 rows, four for each command. The last of the four is the one to watch: after Yes
    // with a failed save the command has to stop, just as after Cancel, or the edit would be lost.
    for (const char *command : {"new", "open", "reopen"}) {
        QTest::addRow("%s, Cancel", command) << command << Button::Cancel << false << false << false;
        QTest::addRow("%s, No", command) << command << Button::No << false << true << false;
        QTest::addRow("%s, Yes", command) << command << Button::Yes << false << true << true;
        QTest::addRow("%s, Yes, save fails", command) << command << Button::Yes << true << false << false;
    }
}

void TstFileCommands::commandsAskFirst()
{
    QFETCH(QString, command);
    QFETCH(Button, answer);
    QFETCH(bool, saveFails);
    QFETCH(bool, goesOn);
    QFETCH(bool, saved);

    TMainForm form;
    prepare(form);
    if (saveFails) {
        QVERIFY(QFile::remove(symbolPath(QStringLiteral("B"))));
        QVERIFY(QDir().mkdir(symbolPath(QStringLiteral("B"))));
    }
    queueAnswers(m_dialogs->buttons, {answer});
    // Queued for all three commands but taken by Open only.
    queueAnswers(m_dialogs->fileNames, {symbolPath(QStringLiteral("C"))});
    if (command == QLatin1String("new"))
        windowactions::trigger(form, "NewItem");
    else if (command == QLatin1String("open"))
        windowactions::trigger(form, "OpenItem");
    else
        reOpenMenu(form)->actions().at(0)->trigger();

    // At least one message and not exactly one, because a failed save adds its error box after the
    // question.
    QCOMPARE(m_dialogs->messages.size() >= 1, true);
    QCOMPARE(m_dialogs->messages.constFirst().caption, QStringLiteral("Confirm"));
    QCOMPARE(m_dialogs->messages.constFirst().text,
             QStringLiteral("Save changes to %1?").arg(symbolPath(QStringLiteral("B"))));
    // Left out where the save fails, since B is a folder then and holds no notebook. Otherwise Yes
    // has written the edit and the other answers have left the file as it was.
    if (!saveFails)
        QCOMPARE(modelsInFile(symbolPath(QStringLiteral("B"))),
                 saved ? QStringList{QStringLiteral("edited")} : QStringList{QStringLiteral("B")});
    QCOMPARE(errorBox() != nullptr, saveFails);
    // The command was given up, so the edited notebook is still there with its file and its mark,
    // and no file dialog was opened.
    if (!goesOn) {
        QCOMPARE(topLevelTitles(form.notebook()), QStringList{QStringLiteral("edited")});
        QCOMPARE(form.currentFile(), symbolPath(QStringLiteral("B")));
        QVERIFY(form.isModified());
        QVERIFY(m_dialogs->fileRequests.isEmpty());
        return;
    }
    // The notebook shown is the one on disk (or a new one): nothing to save.
    QVERIFY(!form.isModified());
    // A new notebook has one model, named Linquary. The first entry of the Re-Open menu is A.
    const QString expected = command == QLatin1String("new")    ? QStringLiteral("Linquary")
                             : command == QLatin1String("open") ? QStringLiteral("C")
                                                                : QStringLiteral("A");
    QCOMPARE(topLevelTitles(form.notebook()), QStringList{expected});
    // The mark is clear, so the window closes without asking. A question would find no answer
    // queued, be cancelled and make close() return false.
    QVERIFY(form.close());
}

// Six kinds of unreadable path, each through both commands. Where the reason is empty the search
// for it matches any text, and the test then only asks that some reason is given.
void TstFileCommands::unreadableFile_data()
{
    QTest::addColumn<QString>("command"); // "open" or "reopen"
    QTest::addColumn<QString>("kind");    // what stands at the path
    QTest::addColumn<QString>("reason");  // a part of the message's reason

    for (const char *command : {"open", "reopen"}) {
        QTest::addRow("%s, missing", command) << command << "missing"
                                              << "does not exist";
        QTest::addRow("%s, folder", command) << command << "folder"
                                             << "";
        QTest::addRow("%s, text file", command) << command << "text"
                                                << "not a Linquary notebook";
        QTest::addRow("%s, damaged structure", command) << command << "structure"
                                                        << "structure is damaged";
        QTest::addRow("%s, empty file", command) << command << "empty"
                                                 << "";
        QTest::addRow("%s, compound file without MODELS", command) << command << "noModels"
                                                                   << "MODELS";
    }
}

void TstFileCommands::unreadableFile()
{
    QFETCH(QString, command);
    QFETCH(QString, kind);
    QFETCH(QString, reason);

    const QString bad = path(QStringLiteral("bad.lqy"));
    TMainForm form;
    // A file gets into the Re-Open menu by being opened, so it has to be a proper notebook at
    // first. prepare() then opens B and A after it, which makes it the third entry.
    if (command == QLatin1String("reopen")) {
        QVERIFY(writeNotebookFile(bad, {QStringLiteral("bad")}));
        queueAnswers(m_dialogs->fileNames, {bad});
        windowactions::trigger(form, "OpenItem");
    }
    prepare(form);
    const QStringList recentBefore = recentNames(form);
    const QModelIndex selected = form.selection()->current();
    QVERIFY(selected.isValid());

    // The file is spoiled only now, after it has entered the menu. For Open it did not exist, and
    // removing it does nothing.
    QFile::remove(bad);
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(bad));
    } else if (kind != QLatin1String("missing")) {
        // The file object ends with this block, which closes the file and writes out its contents
        // before the command reads it.
        QFile file(bad);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The kind "empty" matches none of these conditions, so opening the file for writing
        // leaves it with 0 bytes.
        if (kind == QLatin1String("text"))
            file.write("https://example.org is a place, not a notebook\n");
        if (kind == QLatin1String("structure"))
            file.write(QByteArray("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8) + QByteArray(600, 'x'));
        // Built as a proper compound file with one stream of another name, so what the reader
        // misses is MODELS and not the structure.
        if (kind == QLatin1String("noModels")) {
            cfbtest::Builder b;
            b.addStream(0, QStringLiteral("OTHER"), QByteArray(8, 'x'));
            file.write(b.build().bytes);
        }
    }

    // No allows the command to go on without saving. The edit must survive all the same, so the
    // notebook shown may be replaced only after the new one has been read.
    queueAnswers(m_dialogs->buttons, {Button::No});
    if (command == QLatin1String("open")) {
        queueAnswers(m_dialogs->fileNames, {bad});
        windowactions::trigger(form, "OpenItem");
    } else {
        QMenu *menu = reOpenMenu(form);
        QCOMPARE(menu->actions().size(), 3);
        // The status tip of a menu entry holds the full path of its file.
        QCOMPARE(menu->actions().at(2)->statusTip(), bad);
        menu->actions().at(2)->trigger();
    }

    const Dialogs::MessageRequest *box = errorBox();
    QVERIFY(box);
    QCOMPARE(box->caption, QStringLiteral("Linquary"));
    QVERIFY2(box->text.contains(QDir::toNativeSeparators(bad)), qPrintable(box->text));
    QVERIFY2(box->text.contains(reason, Qt::CaseInsensitive), qPrintable(box->text));
    // The first line of the message names the file. What follows the first line break is the
    // reason, and more than three characters are asked for so that a stray mark does not pass as
    // one.
    QVERIFY2(box->text.section(u'\n', 1).trimmed().size() > 3, qPrintable(box->text)); // a reason is given
    QVERIFY2(box->text.count(QStringLiteral("damaged")) <= 1, qPrintable(box->text));  // and said once
    // The document is as it was.
    QCOMPARE(topLevelTitles(form.notebook()), QStringList{QStringLiteral("edited")});
    // The selection is compared as well. A tree that was emptied and filled again would have lost
    // it.
    QCOMPARE(form.selection()->current(), selected);
    QCOMPARE(form.currentFile(), symbolPath(QStringLiteral("B")));
    QCOMPARE(form.displayedCaption(), caption(symbolPath(QStringLiteral("B"))));
    QVERIFY(form.isModified());
    // Open adds nothing; a Re-Open entry stays where it was.
    QCOMPARE(recentNames(form), recentBefore);
    form.document()->setModified(false);
}

void TstFileCommands::damagedNotebook_data()
{
    QTest::addColumn<bool>("reopen");
    QTest::newRow("Open") << false;
    QTest::newRow("Re-Open") << true;
}

// A notebook that can be read in part is shown, but its file is not made the current one. The test
// follows this through the warning and the recent list to a Save, first cancelled and then
// confirmed.
void TstFileCommands::damagedNotebook()
{
    QFETCH(bool, reopen);
    const QString damaged = path(QStringLiteral("damaged.lqy"));
    // Kept for the comparison after the cancelled Save, which must not have touched the file.
    const QByteArray bytes = cfbtest::damagedTwoModelNotebook();
    {
        QFile file(damaged);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    TMainForm form;
    if (reopen) {
        // Opening the damaged file and then A makes the recent list A, damaged, so entry 1 is the
        // damaged one. The first Open already warns, which is why the messages are cleared before
        // the Re-Open.
        queueAnswers(m_dialogs->fileNames, {damaged, symbolPath(QStringLiteral("A"))});
        windowactions::trigger(form, "OpenItem");
        windowactions::trigger(form, "OpenItem");
        m_dialogs->messages.clear();
        reOpenMenu(form)->actions().at(1)->trigger();
    } else {
        queueAnswers(m_dialogs->fileNames, {damaged});
        windowactions::trigger(form, "OpenItem");
    }

    // What could be read is shown, with a warning that names the file.
    QCOMPARE(topLevelTitles(form.notebook()), QStringList{QStringLiteral("Kept")});
    QCOMPARE(form.selection()->current(), form.notebook()->index(0, 0));
    QCOMPARE(m_dialogs->messages.size(), 1);
    const Dialogs::MessageRequest warning = m_dialogs->messages.constFirst();
    QCOMPARE(warning.icon, QMessageBox::Warning);
    QCOMPARE(warning.caption, QStringLiteral("Linquary"));
    QVERIFY2(warning.text.contains(QDir::toNativeSeparators(damaged)), qPrintable(warning.text));
    QVERIFY2(warning.text.contains(QStringLiteral("Only part")), qPrintable(warning.text));
    // Without a current file Save cannot write straight over the damaged one, where parts that
    // were not read may still be.
    QCOMPARE(form.currentFile(), QString());
    QVERIFY(!form.isModified());
    // Open puts the damaged file at the front of the list, although it was read only in part.
    // Re-Open leaves the order alone, so A stays first.
    QCOMPARE(recentNames(form).constFirst(), reopen ? symbolPath(QStringLiteral("A")) : damaged);

    // Save goes through Save As, starting with the file's name and asking before replacing it.
    edit(form);
    m_dialogs->fileRequests.clear();
    // The queue of file names is used up, so this Save As is cancelled. The bytes on disk and the
    // mark have to stay as they are.
    windowactions::trigger(form, "SaveItem");
    QCOMPARE(m_dialogs->fileRequests.size(), 1);
    QVERIFY(m_dialogs->fileRequests.constFirst().save);
    QCOMPARE(m_dialogs->fileRequests.constFirst().fileName, damaged);
    QVERIFY(m_dialogs->fileRequests.constFirst().confirmOverwrite);
    QCOMPARE(fileBytes(damaged), bytes);
    QVERIFY(form.isModified());

    // Confirmed, the file is replaced by the notebook shown.
    queueAnswers(m_dialogs->fileNames, {damaged});
    windowactions::trigger(form, "SaveItem");
    QCOMPARE(modelsInFile(damaged), QStringList{QStringLiteral("edited")});
    // Now that the whole file has been written it becomes the current one, and a further Save has
    // a path to use.
    QCOMPARE(form.currentFile(), damaged);
    QVERIFY(!form.isModified());
}

void TstFileCommands::failedSaveKeepsTheOldFile()
{
    // A file size limit makes the write fail part way, as a full disk does (root ignores permissions).
    TMainForm form;
    queueAnswers(m_dialogs->fileNames, {symbolPath(QStringLiteral("A"))});
    windowactions::trigger(form, "OpenItem");
    const QByteArray old = fileBytes(symbolPath(QStringLiteral("A")));
    // fileBytes() gives an empty array when it fails. Without this check the comparison after the
    // save could pass on two failed reads.
    QVERIFY(!old.isEmpty());
    // The 200 models make the new notebook much larger than the old file, so writing it must run
    // into the limit, which is set to the size of the old one.
    for (int i = 0; i < 200; ++i)
        form.AddModel(QStringLiteral("model %1 with a title long enough to need room").arg(i));
    form.document()->setModified(true);

    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards.
    rlimit limited = saved;
    limited.rlim_cur = rlim_t(old.size());
    // Writing beyond the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored the write itself fails and the program can report the error.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
    windowactions::trigger(form, "SaveItem");
    // The limit holds for the whole process, so it is lifted at once. No check stands between
    // setting and lifting it, because a failing one would return and leave the limit in force for
    // the tests that follow.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    const Dialogs::MessageRequest *box = errorBox();
    QVERIFY(box);
    QVERIFY2(box->text.contains(QDir::toNativeSeparators(symbolPath(QStringLiteral("A")))),
             qPrintable(box->text));
    QVERIFY(form.isModified());
    // The old file has to survive byte for byte, so a save may not overwrite it before the new
    // contents are complete.
    QCOMPARE(fileBytes(symbolPath(QStringLiteral("A"))), old);
    // A, B and C are the three. Hidden files are counted too, so that a temporary file with a
    // leading dot would be noticed.
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3); // nothing left beside it
    // The close prompt still asks.
    queueAnswers(m_dialogs->buttons, {Button::Cancel});
    form.show();
    QVERIFY(!form.close());
    form.document()->setModified(false);
}

// A record that is absent gives no note, as does one read whole. A damaged record gets a fixed
// text. Entries left out are counted, and the wording changes between 1 and several.
void TstFileCommands::recordNotes_data()
{
    using Status = NodeRecordReadResult::Status;
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("dropped");
    QTest::addColumn<QString>("note");
    QTest::newRow("none") << int(Status::Absent) << qint64(0) << QString();
    QTest::newRow("read whole") << int(Status::Read) << qint64(0) << QString();
    QTest::newRow("damaged")
        << int(Status::Damaged) << qint64(0)
        << "The notebook's dates, tags and icons could not be read; the notebook itself opened as usual.";
    QTest::newRow("one left out")
        << int(Status::Read) << qint64(1)
        << "1 entry of the notebook's dates, tags and icons did not match its tree and was left out.";
    QTest::newRow("several left out")
        << int(Status::Read) << qint64(12)
        << "12 entries of the notebook's dates, tags and icons did not match its tree and were left out.";
}

// What the status bar says of a notebook that opened without (all of) its record.
void TstFileCommands::recordNotes()
{
    QFETCH(int, status);
    QFETCH(qint64, dropped);
    QFETCH(QString, note);
    NodeRecordReadResult record;
    record.status = NodeRecordReadResult::Status(status);
    record.dropped = dropped;
    // Tests the text by itself first. The rest of the function tests that noteRecord() brings the
    // same text to the status bar.
    QCOMPARE(FileCommands::recordNote(record), note);
    TMainForm form;
    auto *files = form.findChild<FileCommands *>(QStringLiteral("FileCommands"));
    QVERIFY(files);
    auto *bar = form.findChild<QStatusBar *>(QStringLiteral("StatusBar"));
    // An empty note must not clear the bar, so the earlier message has to be there still in the
    // rows without a note.
    bar->showMessage(QStringLiteral("before"));
    files->noteRecord(record);
    QCOMPARE(bar->currentMessage(), note.isEmpty() ? QStringLiteral("before") : note);
}

// Open of a notebook whose record cannot be read: the tree opens complete, the status bar says so.
void TstFileCommands::openNotesADamagedRecord()
{
    // Builds the file by hand, with one model that can be read and a record that cannot. The
    // record has a storage of its own, so its damage leaves the streams of the tree untouched.
    cfbtest::Builder b;
    QByteArray models;
    cfbtest::putInt(models, 1);
    cfbtest::putString(models, "Kept");
    b.addStream(0, QStringLiteral("MODELS"), models);
    QByteArray data;
    cfbtest::putString(data, "Kept");
    cfbtest::putInt(data, 0);
    b.addStream(b.addStorage(0, QStringLiteral("MODEL0")), QStringLiteral("DATA"), data);
    // The length is given because the literal contains zero bytes, at the first of which a plain C
    // string would end: 4 escaped bytes and 5 letters make 9.
    b.addStream(b.addStorage(0, QStringLiteral("LinquaryRecord")), QStringLiteral("ENTRIES"),
                QByteArray("\x05\x00\x00\x00junk!", 9));
    const QString file = path(QStringLiteral("damaged-record.lqy"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    QVERIFY(out.write(b.build().bytes) > 0);
    // Closing writes out what is still buffered, before the window reads the file.
    out.close();

    TMainForm form;
    queueAnswers(m_dialogs->fileNames, {file});
    windowactions::trigger(form, "OpenItem");
    QCOMPARE(topLevelTitles(form.notebook()), QStringList{QStringLiteral("Kept")});
    // The file becomes the current one and no box is shown. That differs from damagedNotebook(),
    // where parts of the tree itself are missing.
    QCOMPARE(form.currentFile(), file);
    QVERIFY(m_dialogs->messages.isEmpty());
    auto *bar = form.findChild<QStatusBar *>(QStringLiteral("StatusBar"));
    QCOMPARE(bar->currentMessage(), FileCommands::recordNote({NodeRecordReadResult::Status::Damaged, 0, 0}));
}

// New replaces the notebook by one with a single selected model, without path or mark. It is
// triggered twice to show that the second time there is nothing to ask about.
void TstFileCommands::newLeavesOneModel()
{
    TMainForm form;
    prepare(form);
    queueAnswers(m_dialogs->buttons, {Button::No});
    windowactions::trigger(form, "NewItem");
    windowactions::trigger(form, "NewItem"); // the mark is clear now: no second question
    // Just the question of the first New. A second question would be recorded here as well,
    // whatever its answer.
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(topLevelTitles(form.notebook()), QStringList{QStringLiteral("Linquary")});
    QCOMPARE(form.selection()->current(), form.notebook()->index(0, 0));
    QCOMPARE(form.currentFile(), QString());
    QCOMPARE(form.displayedCaption(), QStringLiteral("Linquary"));
    QVERIFY(!form.isModified());
}

void TstFileCommands::recentListSavedOnlyWhenTheCloseIsAllowed_data()
{
    QTest::addColumn<Button>("answer");
    QTest::addColumn<bool>("closes");
    QTest::newRow("close allowed") << Button::No << true;
    QTest::newRow("close cancelled") << Button::Cancel << false;
}

void TstFileCommands::recentListSavedOnlyWhenTheCloseIsAllowed()
{
    QFETCH(Button, answer);
    QFETCH(bool, closes);
    TMainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    prepare(form);
    queueAnswers(m_dialogs->buttons, {answer});
    QCOMPARE(form.close(), closes);
    // A manager of its own reads the list back from the settings, so the comparison is with what
    // was stored and not with what the window holds in memory.
    MRUManager stored(nullptr);
    QSettings settings;
    stored.load(settings);
    // init() cleared the settings, so after a cancelled close the stored list must still be empty.
    QCOMPARE(stored.names(), closes ? recentNames(form) : QStringList());
    form.document()->setModified(false);
}

void TstFileCommands::realSaveDialogAddsSuffixAndAsksBeforeReplacing()
{
    // The real file dialog, driven as a user would: a name typed without extension, then an existing one.
    delete m_dialogs;
    // Set to null so that cleanup() does not delete the object again if a check below ends the
    // test early.
    m_dialogs = nullptr;
    Dialogs::FileRequest request;
    request.save = true;
    request.title = QStringLiteral("Linquary");
    request.filter = QStringLiteral("Linquary (*.lqy)");
    request.defaultSuffix = QStringLiteral("lqy");
    request.directory = m_dir.path();
    request.confirmOverwrite = true;

    // askFileName() does not return until its dialog is closed, so the input is queued before the
    // call. The timer with 0 fires in the dialog's own event loop, when the dialog is the active
    // modal widget. Name and flag are captured by value because the helper has returned by then.
    auto typeAndAccept = [](const QString &name, bool answerReplace) {
        QTimer::singleShot(0, [name, answerReplace] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(edit);
            edit->setText(name);
            // accept() on an existing name opens the question about replacing it and waits there.
            // The answer therefore has to be queued before accept() is called.
            if (answerReplace) {
                QTimer::singleShot(0, [] {
                    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                    QVERIFY(box);
                    QVERIFY2(box->text().contains(QStringLiteral("C.lqy")), qPrintable(box->text()));
                    box->button(QMessageBox::Yes)->click();
                });
            }
            // accept() is protected in QFileDialog and public in QDialog. The call is virtual, so
            // through the base class it still runs the file dialog's own version with its checks.
            static_cast<QDialog *>(dialog)->accept();
        });
    };
    typeAndAccept(QStringLiteral("E"), false);
    // "E" has no extension, so the default suffix makes it E.lqy. The file does not exist and no
    // question comes.
    QCOMPARE(Dialogs::askFileName(nullptr, request), std::optional<QString>(path(QStringLiteral("E.lqy"))));
    typeAndAccept(QStringLiteral("C"), true);
    // C.lqy was written by init(). The name is completed first and then found to exist, which is
    // why the box names C.lqy although "C" was typed.
    QCOMPARE(Dialogs::askFileName(nullptr, request), std::optional<QString>(path(QStringLiteral("C.lqy"))));
    m_dialogs = new TestDialogs;
}

void TstFileCommands::damagedNotebookPromptsNameIt_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("close") << "close";
    QTest::newRow("New") << "new";
    QTest::newRow("Open") << "open";
}

void TstFileCommands::damagedNotebookPromptsNameIt()
{
    // No current file after a damaged read, but the prompt names the file the tree came from.
    QFETCH(QString, command);
    const QString damaged = path(QStringLiteral("damaged.lqy"));
    {
        QFile file(damaged);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(cfbtest::damagedTwoModelNotebook());
    }
    TMainForm form;
    queueAnswers(m_dialogs->fileNames, {damaged});
    windowactions::trigger(form, "OpenItem");
    // The reason for this test: the text of the question cannot come from the current file, which
    // is empty here.
    QCOMPARE(form.currentFile(), QString());
    edit(form);
    m_dialogs->messages.clear();
    // With Cancel all three commands stop at the question, so one message is recorded and Open
    // reaches no file dialog.
    queueAnswers(m_dialogs->buttons, {Button::Cancel});
    if (command == QLatin1String("close"))
        QVERIFY(!form.close());
    else if (command == QLatin1String("new"))
        windowactions::trigger(form, "NewItem");
    else
        windowactions::trigger(form, "OpenItem");
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages.constFirst().text, QStringLiteral("Save changes to %1?").arg(damaged));
    form.document()->setModified(false);
}

void TstFileCommands::failedSaveAsGivesTheCaptionBack_data()
{
    QTest::addColumn<bool>("opened"); // a file was open before
    QTest::newRow("a file open") << true;
    QTest::newRow("a new notebook") << false;
}

// Save As to a path that cannot be written, once with a file open and once with a new notebook.
// Afterwards the window has to show the same name, or absence of one, as before.
void TstFileCommands::failedSaveAsGivesTheCaptionBack()
{
    QFETCH(bool, opened);
    TMainForm form;
    // An empty path stands for the new notebook, both for caption() and for the comparison with
    // the current file.
    const QString before = opened ? symbolPath(QStringLiteral("A")) : QString();
    if (opened) {
        queueAnswers(m_dialogs->fileNames, {before});
        windowactions::trigger(form, "OpenItem");
    } else {
        windowactions::trigger(form, "NewItem");
    }
    edit(form);
    queueAnswers(m_dialogs->fileNames, {symbolPath(QStringLiteral("bad"))});
    windowactions::trigger(form, "SaveAs1");
    QVERIFY(errorBox());
    // The caption names no file that was never written; the edits are still unsaved.
    QCOMPARE(form.displayedCaption(), caption(before));
    // The title of the window is checked besides the caption the form reports, since the two could
    // differ.
    QCOMPARE(form.windowTitle(), caption(before));
    QCOMPARE(form.currentFile(), before);
    QVERIFY(form.isModified());
    form.document()->setModified(false);
}

void TstFileCommands::realOpenDialogTakesOnlyExistingFiles()
{
    // The real open dialog: a name that is not there is refused ("not found"), one that is, taken.
    delete m_dialogs;
    m_dialogs = nullptr;
    const QString present = path(QStringLiteral("present.lqy"));
    {
        QFile file(present);
        // An empty file will do, because the dialog looks at whether the name exists and not at
        // the contents.
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    Dialogs::FileRequest request;
    request.title = QStringLiteral("Open Linquary");
    request.filter = QStringLiteral("Linquary (*.lqy)");
    request.defaultSuffix = QStringLiteral("lqy");
    request.directory = m_dir.path();

    // Set by the first timer and used by the later ones. A QPointer becomes null when the dialog
    // is destroyed, so a step that comes too late fails its check and does not touch a deleted
    // object.
    QPointer<QFileDialog> dialog;
    QString refusal;
    auto type = [&dialog](const QString &name) {
        QVERIFY(dialog);
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(edit);
        edit->setText(name);
        static_cast<QDialog *>(dialog.data())->accept();
    };
    // The steps are chained: the first timer types the missing name, a second closes the refusal
    // and a third types the present name. The second is queued before the name is typed, since
    // accept() waits in the loop of the refusal box and returns only when that box is closed.
    QTimer::singleShot(0, [&] {
        dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        // The refusal comes as a box of its own, over the dialog that stays open.
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // If no box came, the text stays empty and the check at the end fails. The chain still
            // goes on, so that the dialog is closed and the test does not hang.
            if (box) {
                refusal = box->text();
                box->done(QMessageBox::Ok);
            }
            // Left to another turn of the event loop, so that the box and the first accept() can
            // finish before the next name is typed.
            QTimer::singleShot(0, [&] { type(QStringLiteral("present.lqy")); });
        });
        type(QStringLiteral("missing.lqy"));
    });
    QCOMPARE(Dialogs::askFileName(nullptr, request), std::optional<QString>(present));
    QVERIFY2(refusal.contains(QStringLiteral("missing.lqy")), qPrintable(refusal));
    m_dialogs = new TestDialogs;
}

void TstFileCommands::realMessageBoxEscapeIsCancel_data()
{
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("Escape") << false;
    QTest::newRow("close box") << true;
}

void TstFileCommands::realMessageBoxEscapeIsCancel()
{
    QFETCH(bool, closeBox);
    delete m_dialogs;
    m_dialogs = nullptr;
    Dialogs::MessageRequest request;
    request.icon = QMessageBox::Question;
    request.caption = QStringLiteral("Confirm");
    request.text = QStringLiteral("Save changes to ?");
    request.buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    // Yes is the default button, so the test also shows that Escape and the close box do not fall
    // back on the default.
    request.defaultButton = QMessageBox::Yes;
    QString shownTexts;
    // Queued before the call, because message() waits until the box is closed. The title is read
    // before that, while the box still exists.
    QTimer::singleShot(0, [closeBox, &shownTexts] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        shownTexts = box->windowTitle();
        if (closeBox)
            box->close();
        else
            QTest::keyClick(box, Qt::Key_Escape);
    });
    QCOMPARE(Dialogs::message(nullptr, request), QMessageBox::Cancel);
    QCOMPARE(shownTexts, QStringLiteral("Confirm"));
    m_dialogs = new TestDialogs;
}

// Supplies a main() with the application object that the windows need. The moc file follows
// because the class with Q_OBJECT is defined in this .cpp file.
QTEST_MAIN(TstFileCommands)
#include "tst_filecommands.moc"
