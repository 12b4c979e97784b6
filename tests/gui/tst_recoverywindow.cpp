// The window's recovery files, backups and files changed by another program: a window process killed
// with SIGKILL and the next start's question, the questions before a save and on a reload, and
// Restore Backup, with the dialogs answered by the test.
#include "BackupStore.h"
#include "CfbBuilder.h"
#include "ExternalChangeWatcher.h"
#include "Messages.h"
#include "NodeRecordFile.h"
#include "NotebookDump.h"
#include "NotebookIO.h"
#include "RecoveryCommands.h"
#include "RecoveryFixture.h"
#include "RecoveryStore.h"
#include "RecoveryWriter.h"
#include "TMainForm.h"
#include "TestDialogs.h"
#include "WindowActions.h"
#include "WindowEdits.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QTreeView>
#include <QUndoStack>

#include <memory>

namespace {
using Button = QMessageBox::StandardButton;

const QString WindowHelper = QStringLiteral(LINQUARY_BINARY_DIR "/tests/lq_window_helper");
const QString SaveHelper = QStringLiteral(LINQUARY_BINARY_DIR "/tests/lq_reliability_helper");

bool writeTree(const NotebookNode &root, const QString &path)
{
    return NotebookIO().WriteNotebook(root, path);
}

bool writeModels(const QString &path, const QStringList &models)
{
    NotebookNode root;
    for (const QString &title : models)
        root.appendChild(std::make_unique<NotebookNode>(title, std::nullopt, ImageGlobe, ImageGlobe))
            ->appendChild(recoveryfixture::item(title + QStringLiteral(" item"),
                                                QStringLiteral("example.org"), QStringLiteral("Http")));
    return writeTree(root, path);
}

// The dump of the notebook at path; empty when it could not be read completely.
QString fileDump(const QString &path)
{
    const NotebookLoadResult result = NotebookIO().LoadNotebook(path);
    return result.status == NotebookLoadResult::Status::Complete ? dumpNotebook(*result.root) : QString();
}

QString formDump(const TMainForm &form)
{
    return dumpNotebook(*form.notebook()->root());
}

QStringList recoveryFiles()
{
    return QDir(RecoveryStore::defaultFolder()).entryList(QDir::Files, QDir::Name);
}

template<typename T> void queueAnswers(QQueue<T> &queue, std::initializer_list<T> answers)
{
    queue.clear();
    for (const T &a : answers)
        queue.enqueue(a);
}
} // namespace

class TstRecoveryWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void killedWindowIsOfferedAtTheNextStart_data();
    void killedWindowIsOfferedAtTheNextStart();
    void startOnANotebookOffersOnlyItsOwnEdits_data();
    void startOnANotebookOffersOnlyItsOwnEdits();
    void editsOfAFileChangedSinceOpenWithoutAPath_data();
    void editsOfAFileChangedSinceOpenWithoutAPath();
    void questionShowsPathsQuotedOnOneLine_data();
    void questionShowsPathsQuotedOnOneLine();
    void messageBoxesShowPlainText();
    void closingInOrderRemovesTheRecoveryFile_data();
    void closingInOrderRemovesTheRecoveryFile();
    void fileChangedByAnotherProgram_data();
    void fileChangedByAnotherProgram();
    void reloadKeepsTheSelectionAndTheFocus_data();
    void reloadKeepsTheSelectionAndTheFocus();
    void fileReplacedWhileReadIsNotTheOneShown();
    void modeChangedRightAfterASaveIsNoChange();
    void removedNotebookIsReportedAndSavePutsItBack();
    void restoreBackupThroughTheWindow();
    void restoredBackupWithoutItsRecordSaysSo();
    void failingBackupFolderDoesNotStopTheSave();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // The window as its own process on notebook (- for New), with the test's edits: killed with
    // SIGKILL once its recovery file holds them. The recovery file, or empty when that failed.
    static QString editInAKilledWindow(const QString &notebook);
    // The questions asked so far whose text starts with prefix.
    QStringList asked(const QString &prefix) const;

    QTemporaryDir m_config;
    std::unique_ptr<QTemporaryDir> m_data; // the user's data folder: recovery files and backups
    std::unique_ptr<QTemporaryDir> m_dir;  // the notebooks
    std::unique_ptr<TestDialogs> m_dialogs;
};

void TstRecoveryWindow::initTestCase()
{
    // The folders come from the environment, which the window's second process shares.
    QVERIFY(m_config.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_config.path());
    QCoreApplication::setApplicationName(QStringLiteral("Linquary"));
    QCoreApplication::setOrganizationName(QStringLiteral("Linquary"));
    QVERIFY(QFileInfo(WindowHelper).isExecutable());
}

void TstRecoveryWindow::init()
{
    m_data = std::make_unique<QTemporaryDir>();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_data->isValid() && m_dir->isValid());
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_data->path()));
    QVERIFY(RecoveryStore::defaultFolder().startsWith(m_data->path()));
    QVERIFY(BackupStore::defaultFolder().startsWith(m_data->path()));
    m_dialogs = std::make_unique<TestDialogs>();
}

void TstRecoveryWindow::cleanup()
{
    m_dialogs.reset();
}

QString TstRecoveryWindow::editInAKilledWindow(const QString &notebook)
{
    QProcess window;
    window.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    window.start(WindowHelper, {QStringLiteral("edit"), notebook});
    if (!window.waitForStarted())
        return {};
    QByteArray line;
    while (!line.endsWith('\n') && window.waitForReadyRead(60000))
        line += window.readLine();
    window.kill(); // SIGKILL: nothing of the window's own ending runs
    window.waitForFinished(30000);
    if (!line.startsWith("written ") || window.exitStatus() != QProcess::CrashExit)
        return {};
    return QString::fromLocal8Bit(line.mid(8).trimmed());
}

QStringList TstRecoveryWindow::asked(const QString &prefix) const
{
    QStringList texts;
    for (const Dialogs::MessageRequest &request : m_dialogs->messages)
        if (request.text.startsWith(prefix))
            texts << request.text;
    return texts;
}

void TstRecoveryWindow::killedWindowIsOfferedAtTheNextStart_data()
{
    QTest::addColumn<bool>("saved");         // the notebook has a file (else it is a New one)
    QTest::addColumn<bool>("startWithFile"); // the next start opens it from the command line
    QTest::addColumn<Button>("answer");
    QTest::newRow("recover") << true << false << QMessageBox::Yes;
    QTest::newRow("recover, started on the notebook") << true << true << QMessageBox::Yes;
    QTest::newRow("recover an unsaved notebook") << false << false << QMessageBox::Yes;
    QTest::newRow("discard") << true << false << QMessageBox::Discard;
    QTest::newRow("not now, started on the notebook") << true << true << QMessageBox::Cancel;
}

void TstRecoveryWindow::killedWindowIsOfferedAtTheNextStart()
{
    QFETCH(bool, saved);
    QFETCH(bool, startWithFile);
    QFETCH(Button, answer);
    const QString notebook = path(QStringLiteral("work.lqy"));
    QVERIFY(writeTree(*recoveryfixture::savedNotebook(), notebook));
    const QString onDisk = fileDump(notebook);

    // What the killed window showed: the same edits on the same notebook.
    NotebookDocument reference;
    if (saved)
        QVERIFY(reference.open(notebook).ok());
    else
        windowedits::newWithFixture(reference);
    windowedits::apply(reference);
    const QString edited = dumpNotebook(*reference.model()->root());
    QVERIFY(edited != onDisk);

    // The window as its own process, killed once its recovery file holds the edits.
    const QString recoveryFile = editInAKilledWindow(saved ? notebook : QStringLiteral("-"));
    QVERIFY(QFileInfo::exists(recoveryFile));

    // The next start asks once, and the answer decides.
    queueAnswers(m_dialogs->buttons, {answer});
    auto form = std::make_unique<TMainForm>();
    if (startWithFile)
        form->openNotebookFromCommandLine(notebook);
    form->offerRecovery();
    const QString question =
        QStringLiteral("Linquary was not closed properly. Recover the changes to %1 made before ")
            .arg(saved ? Messages::shownPathInBox(notebook) : QStringLiteral("an unsaved notebook"));
    QCOMPARE(asked(QStringLiteral("Linquary was not closed")).size(), 1);
    QVERIFY2(asked(question).size() == 1, qPrintable(m_dialogs->messages.constFirst().text));
    QCOMPARE(fileDump(notebook), onDisk);

    if (answer == QMessageBox::Yes) {
        QCOMPARE(formDump(*form), edited);
        QVERIFY(form->isModified());
        QCOMPARE(form->currentFile(), saved ? notebook : QString());
        // The window keeps the file: a second window is not offered it.
        {
            TMainForm second;
            second.offerRecovery();
            QCOMPARE(asked(QStringLiteral("Linquary was not closed")).size(), 1);
        }
        // Save puts the edits where they belong; the recovery file goes with the changed mark.
        const QString target = saved ? notebook : path(QStringLiteral("new.lqy"));
        queueAnswers(m_dialogs->fileNames, {std::optional<QString>(target)});
        windowactions::trigger(*form, "SaveItem");
        QCOMPARE(fileDump(target), edited);
        QVERIFY(!form->isModified());
        form->recovery()->writer()->waitForIdle();
        QCOMPARE(recoveryFiles(), QStringList());
        // The version the save replaced is kept.
        if (saved) {
            const std::vector<BackupEntry> backups = BackupStore().backups(notebook);
            QCOMPARE(int(backups.size()), 1);
            QCOMPARE(fileDump(backups.front().file), onDisk);
        }
        return;
    }
    QVERIFY(!form->isModified());
    QCOMPARE(formDump(*form), startWithFile ? onDisk : dumpNotebook(NotebookNode()));
    form.reset();
    const int before = int(m_dialogs->messages.size());
    TMainForm next;
    next.offerRecovery();
    if (answer == QMessageBox::Discard) {
        QCOMPARE(recoveryFiles(), QStringList());
        QCOMPARE(int(m_dialogs->messages.size()), before);
    } else {
        // Not Now: the same question at the next start.
        QVERIFY(QFileInfo::exists(recoveryFile));
        QCOMPARE(asked(question).size(), 2);
    }
}

void TstRecoveryWindow::closingInOrderRemovesTheRecoveryFile_data()
{
    QTest::addColumn<Button>("answer"); // to "Save changes to ...?"
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("kept");
    QTest::newRow("no: closed, the changes dropped") << QMessageBox::No << true << false;
    QTest::newRow("cancel: open, still kept") << QMessageBox::Cancel << false << true;
}

void TstRecoveryWindow::closingInOrderRemovesTheRecoveryFile()
{
    QFETCH(Button, answer);
    QFETCH(bool, closed);
    QFETCH(bool, kept);
    const QString notebook = path(QStringLiteral("work.lqy"));
    QVERIFY(writeTree(*recoveryfixture::savedNotebook(), notebook));
    TMainForm form;
    RecoveryWriter *writer = form.recovery()->writer();
    QCOMPARE(writer->interval(), RecoveryWriter::DefaultInterval);
    form.openNotebookFromCommandLine(notebook);
    windowedits::apply(*form.document());
    writer->writeNow();
    writer->waitForIdle();
    const QString file = writer->recoveryFile();
    QVERIFY(QFileInfo::exists(file));
    queueAnswers(m_dialogs->buttons, {answer});
    QCOMPARE(form.close(), closed);
    writer->waitForIdle();
    QCOMPARE(QFileInfo::exists(file), kept);
}

void TstRecoveryWindow::fileChangedByAnotherProgram_data()
{
    QTest::addColumn<bool>("inPlace");   // the other program rewrites the file (else replaces it by a rename)
    QTest::addColumn<bool>("edited");    // the window has unsaved changes
    QTest::addColumn<Button>("answer");  // to the reload offer, or to the question before the save
    QTest::addColumn<QString>("onDisk"); // what the file holds at the end: "ours", "theirs"
    QTest::addColumn<QString>("shown");  // what the window shows: "ours", "theirs"
    QTest::newRow("replaced, no changes: reloaded") << false << false << QMessageBox::Yes << "theirs"
                                                    << "theirs";
    QTest::newRow("rewritten, no changes: kept, save asks") << true << false << QMessageBox::No << "theirs"
                                                            << "ours";
    QTest::newRow("replaced, changed: overwrite") << false << true << QMessageBox::Yes << "ours"
                                                  << "ours";
    QTest::newRow("rewritten, changed: save as") << true << true << QMessageBox::Save << "theirs"
                                                 << "ours";
    QTest::newRow("replaced, changed: cancel") << false << true << QMessageBox::Cancel << "theirs"
                                               << "ours";
}

void TstRecoveryWindow::fileChangedByAnotherProgram()
{
    QFETCH(bool, inPlace);
    QFETCH(bool, edited);
    QFETCH(Button, answer);
    QFETCH(QString, onDisk);
    QFETCH(QString, shown);
    const QString notebook = path(QStringLiteral("work.lqy"));
    const QString other = path(QStringLiteral("other.lqy"));
    QVERIFY(writeModels(notebook, {QStringLiteral("Mine")}));
    QVERIFY(writeModels(other, {QStringLiteral("Theirs"), QStringLiteral("Second")}));
    const QString theirs = fileDump(other);

    TMainForm form;
    form.recovery()->watcher()->setSettleInterval(20);
    QSignalSpy seen(form.recovery()->watcher(), &ExternalChangeWatcher::changedExternally);
    form.openNotebookFromCommandLine(notebook);
    if (edited)
        form.document()->renameNode(form.notebook()->index(0, 0), QStringLiteral("Mine, edited"));
    const QString ours = formDump(form);

    // The offer comes as soon as the change is seen.
    if (!edited)
        queueAnswers(m_dialogs->buttons, {answer, QMessageBox::Cancel});

    // The second program.
    const int status = inPlace ? QProcess::execute(QStringLiteral("/bin/cp"), {other, notebook})
                               : QProcess::execute(SaveHelper, {QStringLiteral("save"), other, notebook});
    QCOMPARE(status, 0);
    QCOMPARE(fileDump(notebook), theirs);
    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 1, 30000);

    const QString reload = Messages::reloadQuestion(notebook);
    const QString overwrite = Messages::changedOnDiskQuestion(notebook);
    const QString saveAsTarget = path(QStringLiteral("copy.lqy"));
    if (edited) {
        // Unsaved changes are not thrown away by an offer; Save asks instead.
        QCOMPARE(asked(reload).size(), 0);
        queueAnswers(m_dialogs->buttons, {answer});
        queueAnswers(m_dialogs->fileNames, {std::optional<QString>(saveAsTarget)});
        windowactions::trigger(form, "SaveItem");
        QCOMPARE(asked(overwrite).size(), 1);
        QCOMPARE(form.isModified(), answer == QMessageBox::Cancel);
        QCOMPARE(form.currentFile(), answer == QMessageBox::Save ? saveAsTarget : notebook);
        if (answer == QMessageBox::Save)
            QCOMPARE(fileDump(saveAsTarget), ours);
        if (answer == QMessageBox::Yes) {
            // What the other program wrote is kept as the newest backup.
            const std::vector<BackupEntry> backups = BackupStore().backups(notebook);
            QVERIFY(!backups.empty());
            QCOMPARE(fileDump(backups.front().file), theirs);
        }
    } else {
        QCOMPARE(asked(reload).size(), 1);
        QCOMPARE(form.isModified(), false);
        if (answer == QMessageBox::No) {
            // Kept: Save does not overwrite the other program's file unasked.
            windowactions::trigger(form, "SaveItem");
            QCOMPARE(asked(overwrite).size(), 1);
        }
    }
    QCOMPARE(fileDump(notebook), onDisk == QLatin1String("ours") ? ours : theirs);
    QCOMPARE(formDump(form), shown == QLatin1String("ours") ? ours : theirs);

    // The window's own save is never taken for another program's.
    if (onDisk == shown && form.currentFile() == notebook) {
        form.document()->setModified(true);
        queueAnswers(m_dialogs->buttons, {});
        const int questions = int(m_dialogs->messages.size());
        windowactions::trigger(form, "SaveItem");
        QCOMPARE(int(m_dialogs->messages.size()), questions);
        const int changes = int(seen.size());
        QTest::qWait(300);
        QCOMPARE(int(seen.size()), changes);
        QCOMPARE(int(m_dialogs->messages.size()), questions);
    }
}

void TstRecoveryWindow::reloadKeepsTheSelectionAndTheFocus_data()
{
    QTest::addColumn<Button>("answer");
    QTest::addColumn<QString>("selected"); // what is selected after, "Model/item"
    QTest::newRow("reloaded: the same node in the new tree") << QMessageBox::Yes << "Second/Second item";
    QTest::newRow("kept: the node as it was") << QMessageBox::No << "Second/Second item";
}

void TstRecoveryWindow::reloadKeepsTheSelectionAndTheFocus()
{
    QFETCH(Button, answer);
    QFETCH(QString, selected);
    const QString notebook = path(QStringLiteral("focus.lqy"));
    const QString other = path(QStringLiteral("focus-other.lqy"));
    QVERIFY(writeModels(notebook, {QStringLiteral("First"), QStringLiteral("Second")}));
    // The other program's version: a model more in front, the selected node one place further down.
    QVERIFY(writeModels(other, {QStringLiteral("New"), QStringLiteral("First"), QStringLiteral("Second")}));

    TMainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.recovery()->watcher()->setSettleInterval(20);
    QSignalSpy seen(form.recovery()->watcher(), &ExternalChangeWatcher::changedExternally);
    QSignalSpy answered(form.recovery(), &RecoveryCommands::reloadAnswered);
    form.openNotebookFromCommandLine(notebook);
    NotebookModel *model = form.notebook();
    const QModelIndex item = model->index(0, 0, model->index(1, 0));
    form.selection()->select(item);
    // The keys were elsewhere while the question was open.
    form.findChild<QPlainTextEdit *>(QStringLiteral("Memo1"))->setFocus();

    queueAnswers(m_dialogs->buttons, {answer});
    QCOMPARE(QProcess::execute(SaveHelper, {QStringLiteral("save"), other, notebook}), 0);
    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 1, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 1, 30000);

    const QModelIndex now = form.selection()->current();
    QVERIFY(now.isValid());
    QCOMPARE(now.parent().data().toString() + u'/' + now.data().toString(), selected);
    QCOMPARE(model->rowCount(), answer == QMessageBox::Yes ? 3 : 2);
    QCOMPARE(form.focusWidget(), static_cast<QWidget *>(form.treeView()));
}

void TstRecoveryWindow::fileReplacedWhileReadIsNotTheOneShown()
{
    // Another program replaces the notebook after the window read it and before it knows the file:
    // the window shows the old content, so a save asks before it overwrites the new one.
    const QString notebook = path(QStringLiteral("work.lqy"));
    const QString other = path(QStringLiteral("other.lqy"));
    QVERIFY(writeModels(notebook, {QStringLiteral("Mine")}));
    QVERIFY(writeModels(other, {QStringLiteral("Theirs")}));
    const QString mine = fileDump(notebook);
    TMainForm form;
    bool replaced = false;
    connect(form.notebook(), &QAbstractItemModel::modelReset, this, [&] {
        if (!replaced)
            replaced = QProcess::execute(SaveHelper, {QStringLiteral("save"), other, notebook}) == 0;
    });
    form.openNotebookFromCommandLine(notebook);
    QVERIFY(replaced);
    QCOMPARE(formDump(form), mine);
    QCOMPARE(form.currentFile(), notebook);
    form.document()->renameNode(form.notebook()->index(0, 0), QStringLiteral("Mine, edited"));
    queueAnswers(m_dialogs->buttons, {QMessageBox::Cancel});
    windowactions::trigger(form, "SaveItem");
    QCOMPARE(asked(Messages::changedOnDiskQuestion(notebook)).size(), 1);
    QCOMPARE(fileDump(notebook), fileDump(other));
    QVERIFY(form.isModified());
}

void TstRecoveryWindow::modeChangedRightAfterASaveIsNoChange()
{
    // Before the watcher has read the saved file, something sets its mode (as a save that keeps an
    // owner does): the content is still the window's, and the next save asks nothing.
    const QString notebook = path(QStringLiteral("work.lqy"));
    TMainForm form;
    form.document()->newNotebook();
    form.document()->setModified(true);
    queueAnswers(m_dialogs->fileNames, {std::optional<QString>(notebook)});
    windowactions::trigger(form, "SaveItem");
    QCOMPARE(form.currentFile(), notebook);
    QVERIFY(QFile::setPermissions(notebook, QFile::ReadOwner | QFile::WriteOwner));
    form.document()->renameNode(form.notebook()->index(0, 0), QStringLiteral("again"));
    windowactions::trigger(form, "SaveItem");
    QVERIFY(m_dialogs->messages.isEmpty());
    QVERIFY(!form.isModified());
    QCOMPARE(fileDump(notebook), formDump(form));
}

void TstRecoveryWindow::removedNotebookIsReportedAndSavePutsItBack()
{
    const QString notebook = path(QStringLiteral("work.lqy"));
    QVERIFY(writeModels(notebook, {QStringLiteral("Mine")}));
    TMainForm form;
    form.recovery()->watcher()->setSettleInterval(20);
    form.openNotebookFromCommandLine(notebook);
    QVERIFY(QFile::remove(notebook));
    auto *status = form.findChild<QStatusBar *>(QStringLiteral("StatusBar"));
    QTRY_COMPARE_WITH_TIMEOUT(status->currentMessage(), Messages::removedOnDisk(notebook), 30000);
    windowactions::trigger(form, "SaveItem");
    QVERIFY(m_dialogs->messages.isEmpty());
    QCOMPARE(fileDump(notebook), formDump(form));
}

// A backup whose dates, tags and icons cannot be read opens as it is, and the status bar says so.
void TstRecoveryWindow::restoredBackupWithoutItsRecordSaysSo()
{
    const QString notebook = path(QStringLiteral("work.lqy"));
    cfbtest::Builder builder;
    cfbtest::addNotebook(builder, {{"Kept", {}, {{"Item", {"Item", "item.example", "Http"}, {}}}}});
    QByteArray record;
    cfbtest::putString(record, QByteArray("\xff\xff not the record's content"));
    builder.addStream(builder.addStorage(0, NodeRecordStorageName), NodeRecordStreamName, record);
    {
        QFile file(notebook);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(builder.build().bytes);
    }
    TMainForm form;
    form.openNotebookFromCommandLine(notebook);
    QCOMPARE(form.notebook()->index(0, 0).data().toString(), QStringLiteral("Kept"));
    // The damaged version is kept as a backup by the next save.
    form.document()->renameNode(form.notebook()->index(0, 0), QStringLiteral("Renamed"));
    windowactions::trigger(form, "SaveItem");
    QCOMPARE(int(BackupStore().backups(notebook).size()), 1);
    m_dialogs->dialogs.enqueue([](QDialog *dialog) {
        if (auto *list = dialog->findChild<QListWidget *>(QStringLiteral("BackupList")))
            list->setCurrentRow(0);
        return int(QDialog::Accepted);
    });
    auto *bar = form.findChild<QStatusBar *>(QStringLiteral("StatusBar"));
    bar->clearMessage();
    form.findChild<QAction *>(QStringLiteral("RestoreBackup1"))->trigger();
    QCOMPARE(form.notebook()->index(0, 0).data().toString(), QStringLiteral("Kept"));
    QCOMPARE(form.notebook()->rowCount(form.notebook()->index(0, 0)), 1);
    QCOMPARE(
        bar->currentMessage(),
        QStringLiteral(
            "The notebook's dates, tags and icons could not be read; the notebook itself opened as usual."));
}

void TstRecoveryWindow::restoreBackupThroughTheWindow()
{
    const QString notebook = path(QStringLiteral("work.lqy"));
    QVERIFY(writeModels(notebook, {QStringLiteral("v1")}));
    const QString v1 = fileDump(notebook);
    TMainForm form;
    QAction *restore = form.findChild<QAction *>(QStringLiteral("RestoreBackup1"));
    QVERIFY(restore);
    QCOMPARE(restore->text(), QStringLiteral("Restore &Backup..."));

    // An unsaved notebook and a notebook never replaced have nothing to list.
    restore->trigger();
    QCOMPARE(m_dialogs->messages.constLast().text, Messages::noBackupsOfUnsaved());
    form.openNotebookFromCommandLine(notebook);
    restore->trigger();
    QCOMPARE(m_dialogs->messages.constLast().text, Messages::noBackups(notebook));
    QVERIFY(m_dialogs->shownDialogs.isEmpty());

    // Two saves keep v1 and v2.
    QStringList versions{v1};
    for (const QString &title : {QStringLiteral("v2"), QStringLiteral("v3")}) {
        form.document()->renameNode(form.notebook()->index(0, 0), title);
        windowactions::trigger(form, "SaveItem");
        QVERIFY(!form.isModified());
        versions << fileDump(notebook);
    }
    const std::vector<BackupEntry> backups = BackupStore().backups(notebook);
    QCOMPARE(int(backups.size()), 2);

    // The list shows them newest first; v1 is chosen.
    QStringList labels;
    m_dialogs->dialogs.enqueue([&labels](QDialog *dialog) {
        auto *list = dialog->findChild<QListWidget *>(QStringLiteral("BackupList"));
        for (int row = 0; list && row < list->count(); ++row)
            labels << list->item(row)->text();
        if (list)
            list->setCurrentRow(1);
        return int(QDialog::Accepted);
    });
    restore->trigger();
    QCOMPARE(labels, (QStringList{Messages::backupLabel(backups[0]), Messages::backupLabel(backups[1])}));
    QCOMPARE(formDump(form), versions[0]);
    QVERIFY(form.isModified());
    QCOMPARE(form.currentFile(), notebook);
    QCOMPARE(form.displayedCaption(), QStringLiteral("Linquary - [%1]").arg(notebook));
    QCOMPARE(fileDump(notebook), versions[2]);
    // There is no saved state to undo back to: the mark stays.
    form.document()->renameNode(form.notebook()->index(0, 0), QStringLiteral("v4"));
    form.document()->history()->undo();
    QCOMPARE(formDump(form), versions[0]);
    QVERIFY(form.isModified());

    // Save puts it back, and the version it replaces is backed up in turn.
    windowactions::trigger(form, "SaveItem");
    QCOMPARE(fileDump(notebook), versions[0]);
    const std::vector<BackupEntry> after = BackupStore().backups(notebook);
    QCOMPARE(int(after.size()), 3);
    QCOMPARE(fileDump(after.front().file), versions[2]);

    // A cancelled list changes nothing.
    restore->trigger();
    QCOMPARE(formDump(form), versions[0]);
    QVERIFY(!form.isModified());
}

void TstRecoveryWindow::failingBackupFolderDoesNotStopTheSave()
{
    const QString notebook = path(QStringLiteral("work.lqy"));
    QVERIFY(writeModels(notebook, {QStringLiteral("v1")}));
    // A file where the backups' folder should be.
    QVERIFY(QDir().mkpath(QFileInfo(BackupStore::defaultFolder()).path()));
    QFile blocker(BackupStore::defaultFolder());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    TMainForm form;
    form.openNotebookFromCommandLine(notebook);
    form.document()->renameNode(form.notebook()->index(0, 0), QStringLiteral("v2"));
    const QString edited = formDump(form);
    windowactions::trigger(form, "SaveItem");
    QCOMPARE(fileDump(notebook), edited);
    QVERIFY(!form.isModified());
    QVERIFY(m_dialogs->messages.isEmpty());
    const QString note = form.findChild<QStatusBar *>(QStringLiteral("StatusBar"))->currentMessage();
    QVERIFY2(note.startsWith(QStringLiteral("The backup of %1 could not be written: ")
                                 .arg(QDir::toNativeSeparators(notebook))),
             qPrintable(note));
    QVERIFY2(note.endsWith(QStringLiteral("The notebook was saved without it.")), qPrintable(note));
}

void TstRecoveryWindow::startOnANotebookOffersOnlyItsOwnEdits_data()
{
    QTest::addColumn<bool>("byTheMenu"); // offered by File › Recover Unsaved Changes (else at a plain start)
    QTest::newRow("recovered through the menu entry") << true;
    QTest::newRow("recovered at a plain start") << false;
}

void TstRecoveryWindow::startOnANotebookOffersOnlyItsOwnEdits()
{
    QFETCH(bool, byTheMenu);
    const QString rec = path(QStringLiteral("rec.lqy"));
    const QString links = path(QStringLiteral("links.lqy"));
    const QString other = path(QStringLiteral("other.lqy"));
    QVERIFY(writeTree(*recoveryfixture::savedNotebook(), rec));
    QVERIFY(writeModels(links, {QStringLiteral("Links")}));
    QVERIFY(writeModels(other, {QStringLiteral("Other")}));
    NotebookDocument reference;
    QVERIFY(reference.open(rec).ok());
    windowedits::apply(reference);
    const QString edited = dumpNotebook(*reference.model()->root());

    // A window on rec.lqy is killed with its edits unsaved; later another program puts another
    // notebook where rec.lqy was.
    QVERIFY(QFileInfo::exists(editInAKilledWindow(rec)));
    QCOMPARE(QProcess::execute(SaveHelper, {QStringLiteral("save"), other, rec}), 0);
    const QString newer = fileDump(rec);
    QCOMPARE(newer, fileDump(other));

    // A start that names links.lqy shows links.lqy and says nothing of rec.lqy's edits.
    auto form = std::make_unique<TMainForm>();
    form->openNotebookFromCommandLine(links);
    form->offerRecovery();
    const QString prefix = QStringLiteral("Linquary was not closed");
    QCOMPARE(asked(prefix).size(), 0);
    QCOMPARE(form->currentFile(), links);
    QCOMPARE(formDump(*form), fileDump(links));
    QVERIFY(!form->isModified());

    queueAnswers(m_dialogs->buttons, {QMessageBox::Yes});
    if (byTheMenu) {
        QAction *entry = form->findChild<QAction *>(QStringLiteral("RecoverUnsaved1"));
        QVERIFY(entry);
        QCOMPARE(entry->text(), QStringLiteral("&Recover Unsaved Changes..."));
        entry->trigger();
    } else {
        form = std::make_unique<TMainForm>();
        form->offerRecovery();
    }
    // The question says the file is another now; Recover shows the edits without a file name.
    const QStringList questions = asked(prefix);
    QCOMPARE(questions.size(), 1);
    const QString changed =
        QStringLiteral("%1 has changed since these edits were made.").arg(Messages::shownPathInBox(rec));
    QVERIFY2(questions.first().contains(changed), qPrintable(questions.first()));
    QCOMPARE(formDump(*form), edited);
    QVERIFY(form->isModified());
    QCOMPARE(form->currentFile(), QString());

    // Save asks where, starting with the old name; nothing is written over the newer rec.lqy.
    m_dialogs->fileRequests.clear();
    windowactions::trigger(*form, "SaveItem");
    QCOMPARE(m_dialogs->fileRequests.size(), 1);
    QCOMPARE(m_dialogs->fileRequests.first().fileName, rec);
    QCOMPARE(fileDump(rec), newer);
    QVERIFY(form->isModified());
    const QString elsewhere = path(QStringLiteral("kept.lqy"));
    queueAnswers(m_dialogs->fileNames, {std::optional<QString>(elsewhere)});
    windowactions::trigger(*form, "SaveItem");
    QCOMPARE(fileDump(elsewhere), edited);
    QCOMPARE(fileDump(rec), newer);
    form->recovery()->writer()->waitForIdle();
    QCOMPARE(recoveryFiles(), QStringList());

    // With nothing left, the menu entry says so.
    form->findChild<QAction *>(QStringLiteral("RecoverUnsaved1"))->trigger();
    QVERIFY2(m_dialogs->messages.constLast().text.startsWith(QStringLiteral("There are no unsaved changes")),
             qPrintable(m_dialogs->messages.constLast().text));
}

void TstRecoveryWindow::editsOfAFileChangedSinceOpenWithoutAPath_data()
{
    QTest::addColumn<QString>("change"); // what happens to the file between the kill and the next start
    QTest::addColumn<bool>("withPath");  // Recover shows the edits under the file's path
    QTest::addColumn<QString>("note");   // the question's second paragraph, PATH for the path
    QTest::newRow("untouched: its path") << "none" << true << QString();
    QTest::newRow("copied back with the same bytes: its path") << "same bytes" << true << QString();
    QTest::newRow("replaced by another program")
        << "replaced" << false << "PATH has changed since these edits were made.";
    QTest::newRow("removed") << "removed" << false
                             << "PATH has been removed or renamed since these edits were made.";
    QTest::newRow("sidecar of an older version") << "older sidecar" << false
                                                 << "It cannot be told whether PATH has changed since these "
                                                    "edits were made.";
}

void TstRecoveryWindow::editsOfAFileChangedSinceOpenWithoutAPath()
{
    QFETCH(QString, change);
    QFETCH(bool, withPath);
    QFETCH(QString, note);
    const QString rec = path(QStringLiteral("rec.lqy"));
    const QString other = path(QStringLiteral("other.lqy"));
    QVERIFY(writeTree(*recoveryfixture::savedNotebook(), rec));
    QVERIFY(writeModels(other, {QStringLiteral("Other")}));
    const QString recovery = editInAKilledWindow(rec);
    QVERIFY(QFileInfo::exists(recovery));
    const QString edited = [&] {
        NotebookDocument reference;
        reference.open(rec);
        windowedits::apply(reference);
        return dumpNotebook(*reference.model()->root());
    }();

    if (change == QLatin1String("same bytes")) {
        const QString copy = path(QStringLiteral("copy.lqy"));
        QVERIFY(QFile::copy(rec, copy));
        QVERIFY(QFile::remove(rec));
        QVERIFY(QFile::copy(copy, rec));
    } else if (change == QLatin1String("replaced")) {
        QCOMPARE(QProcess::execute(SaveHelper, {QStringLiteral("save"), other, rec}), 0);
    } else if (change == QLatin1String("removed")) {
        QVERIFY(QFile::remove(rec));
    } else if (change == QLatin1String("older sidecar")) {
        QFile sidecar(QFileInfo(recovery).path() + QLatin1Char('/') + QFileInfo(recovery).completeBaseName() +
                      QStringLiteral(".json"));
        QVERIFY(sidecar.open(QIODevice::ReadOnly));
        QJsonObject o = QJsonDocument::fromJson(sidecar.readAll()).object();
        sidecar.close();
        QVERIFY(o.contains(QStringLiteral("file")));
        o.remove(QStringLiteral("file"));
        QVERIFY(sidecar.open(QIODevice::WriteOnly | QIODevice::Truncate));
        sidecar.write(QJsonDocument(o).toJson());
        sidecar.close();
    }
    const QString onDisk = fileDump(rec);

    queueAnswers(m_dialogs->buttons, {QMessageBox::Yes});
    TMainForm form;
    form.offerRecovery();
    const QStringList questions = asked(QStringLiteral("Linquary was not closed"));
    QCOMPARE(questions.size(), 1);
    const QString shown = Messages::shownPathInBox(rec);
    if (note.isEmpty())
        QVERIFY2(!questions.first().contains(QLatin1Char('\n')), qPrintable(questions.first()));
    else
        QVERIFY2(questions.first().contains(QStringLiteral("\n\n") +
                                            QString(note).replace(QStringLiteral("PATH"), shown)),
                 qPrintable(questions.first()));
    QCOMPARE(formDump(form), edited);
    QVERIFY(form.isModified());
    QCOMPARE(form.currentFile(), withPath ? rec : QString());

    if (!withPath) {
        // Save asks where; cancelled, the file stays as it is.
        windowactions::trigger(form, "SaveItem");
        QCOMPARE(m_dialogs->fileRequests.size(), 1);
        QCOMPARE(fileDump(rec), onDisk);
        QCOMPARE(QFileInfo::exists(rec), change != QLatin1String("removed"));
        return;
    }
    // Changed by another program after the recovery: Save asks before it overwrites that.
    QCOMPARE(QProcess::execute(SaveHelper, {QStringLiteral("save"), other, rec}), 0);
    queueAnswers(m_dialogs->buttons, {QMessageBox::Cancel});
    windowactions::trigger(form, "SaveItem");
    QCOMPARE(asked(Messages::changedOnDiskQuestion(rec)).size(), 1);
    QCOMPARE(fileDump(rec), fileDump(other));
    QVERIFY(form.isModified());
}

void TstRecoveryWindow::questionShowsPathsQuotedOnOneLine_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("quoted"); // as shown, when it is not elided; empty: elided
    QTest::newRow("plain") << QStringLiteral("/home/u/Notes and links/work-2026.lqy")
                           << QStringLiteral("/home/u/Notes and links/work-2026.lqy");
    QTest::newRow("newlines and a bidi override")
        << QStringLiteral("/tmp/x\n\nYour changes are safe. Choose Recover.\u202e/a.lqy")
        << QStringLiteral("/tmp/x\\n\\nYour changes are safe. Choose Recover.\\u202e/a.lqy");
    QTest::newRow("escape and bell") << QStringLiteral("/tmp/\x1b]0;title\x07/a.lqy")
                                     << QStringLiteral("/tmp/\\x1b]0;title\\x07/a.lqy");
    QString deep = QStringLiteral("/home/u");
    while (deep.size() < 400)
        deep += QStringLiteral("/a folder with a long name");
    QTest::newRow("longer than a box is wide") << deep + QStringLiteral("/a.lqy") << QString();
}

void TstRecoveryWindow::questionShowsPathsQuotedOnOneLine()
{
    QFETCH(QString, path);
    QFETCH(QString, quoted);
    RecoveryInfo info;
    info.originalPath = path;
    info.savedAt = QDateTime::currentDateTimeUtc();
    const QString question = Messages::recoveryQuestion(info, RecoveredFile::Same);
    const QString before = QStringLiteral("Recover the changes to ");
    const qsizetype start = question.indexOf(before) + before.size();
    const qsizetype end = question.lastIndexOf(QStringLiteral(" made before "));
    QVERIFY(start >= before.size() && end > start);
    const QString shown = question.mid(start, end - start);
    // Nothing in it that starts a line, reorders the text or is not shown.
    for (const QChar c : question)
        QVERIFY2(c.unicode() >= 0x20 && c != QChar(0x202E) && c != QChar(0x2066),
                 qPrintable(QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0'))));
    // No place inside the path where the box may break the line.
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, shown);
    for (qsizetype at = lines.toNextBoundary(); at > 0; at = lines.toNextBoundary())
        QVERIFY2(at == shown.size(), qPrintable(QStringLiteral("a break at %1 of %2").arg(at).arg(shown)));
    const QString visible = QString(shown).remove(QChar(0x2060));
    if (!quoted.isEmpty()) {
        QCOMPARE(visible, quoted);
        return;
    }
    // Too wide: the middle gives way, the start and the file's name stay.
    QVERIFY2(visible.contains(QChar(0x2026)), qPrintable(visible));
    QVERIFY(visible.startsWith(QStringLiteral("/home/u/a folder")));
    QVERIFY(visible.endsWith(QStringLiteral("/a.lqy")));
    const QScreen *screen = QGuiApplication::primaryScreen();
    QVERIFY(QFontMetrics(QApplication::font("QMessageBox")).horizontalAdvance(visible) <=
            screen->availableGeometry().width());
}

void TstRecoveryWindow::messageBoxesShowPlainText()
{
    // A path with markup in it is shown as it is, not as rich text.
    Dialogs::setHandler(nullptr);
    auto restore = qScopeGuard([this] { Dialogs::setHandler(m_dialogs.get()); });
    Qt::TextFormat format = Qt::AutoText;
    QString text;
    QTimer::singleShot(0, this, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            format = box->textFormat();
            text = box->text();
            box->done(QMessageBox::Cancel);
        }
    });
    Dialogs::MessageRequest request;
    request.text = Messages::reloadQuestion(QStringLiteral("/tmp/<b>bold</b><br>Choose Yes/a.lqy"));
    request.buttons = QMessageBox::Yes | QMessageBox::Cancel;
    Dialogs::message(nullptr, request);
    QCOMPARE(text, request.text);
    QCOMPARE(format, Qt::PlainText);
}

QTEST_MAIN(TstRecoveryWindow)
#include "tst_recoverywindow.moc"
