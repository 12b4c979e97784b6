// The window's merges: the base copy kept at each open and save, File › Merge with its conflicts listed
// and settled, a sync tool's conflict copy offered, merged and removed, and another process's save
// merged into the window's unsaved edits.
#include "BackupStore.h"
#include "BaseCopy.h"
#include "BookmarkCommands.h"
#include "ExternalChangeWatcher.h"
#include "ImportSourceDialog.h"
#include "MergeCommands.h"
#include "MergeWindow.h"
#include "Messages.h"
#include "NotebookDump.h"
#include "NotebookIO.h"
#include "RecoveryCommands.h"
#include "RecoveryFixture.h"
#include "TMainForm.h"
#include "TestDialogs.h"
#include "TreeSelection.h"
#include "WindowActions.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QUndoStack>

#include <csignal>
#include <memory>
#include <sys/resource.h>

namespace {
// The last test runs this helper as a second process, so that a save reaches the notebook from
// outside the window. LINQUARY_BINARY_DIR has to be a string literal, because it is joined to the
// rest of the path at compile time.
const QString SaveHelper = QStringLiteral(LINQUARY_BINARY_DIR "/tests/lq_reliability_helper");

// A file that cannot be opened gives an empty array, the same as a file with nothing in it.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

NotebookLoadResult load(const QString &path)
{
    return NotebookIO().LoadNotebook(path);
}

// The item of this title anywhere below root, or nullptr.
NotebookNode *itemTitled(NotebookNode &root, const QString &title)
{
    // Depth first with an explicit stack: a parent is looked at before its children, and the last
    // child pushed is the first one popped. Of two nodes with the same title, the one under the
    // later sibling is therefore found.
    std::vector<NotebookNode *> pending{&root};
    while (!pending.empty()) {
        NotebookNode *node = pending.back();
        pending.pop_back();
        // The check is isRoot(), not a comparison with the start node, so when the search starts
        // at a model that model can itself be the match.
        if (!node->isRoot() && node->text() == title)
            return node;
        for (int i = 0; i < node->childCount(); ++i)
            pending.push_back(node->child(i));
    }
    return nullptr;
}

// Every title below root in tree order.
QStringList titles(const NotebookNode &root)
{
    QStringList all;
    std::vector<const NotebookNode *> pending{&root};
    while (!pending.empty()) {
        const NotebookNode *node = pending.back();
        pending.pop_back();
        // Here the start node is left out whatever it is: called on the Firefox model, the list
        // starts with Toolbar and not with Firefox.
        if (node != &root)
            all << node->text();
        // Pushed from last to first, so that the first child is popped first and the list comes
        // out in tree order, which the tests compare exactly.
        for (int i = node->childCount() - 1; i >= 0; --i)
            pending.push_back(node->child(i));
    }
    return all;
}

// Another version of the notebook at path, made from it (so with its identities) and written to
// target: edit changes the tree first.
template<typename Edit> bool writeVersion(const QString &path, const QString &target, Edit edit)
{
    NotebookLoadResult read = load(path);
    // Nothing is edited or written from a partial read, since the nodes it lacks would look like
    // deletions in the new version.
    if (read.status != NotebookLoadResult::Status::Complete)
        return false;
    edit(*read.root);
    return NotebookIO().WriteNotebook(*read.root, target);
}

void setAddress(NotebookNode &node, const QString &address)
{
    // A node without a detail list gets one that starts with its own title. The loop then pads it
    // with empty strings until index LineAddress exists, so the assignment stays in range; a
    // longer list keeps its other fields.
    QStringList list = node.detailList().value_or(QStringList{node.text()});
    while (list.size() <= LineAddress)
        list << QString();
    list[LineAddress] = address;
    node.setDetailList(list);
}

// What a Firefox profile holds in version v: a folder with links, one changed and one replaced in v2.
std::unique_ptr<NotebookNode> firefoxModel(int v)
{
    // Takes the node over and hands the same one back, so the call can stand inside appendChild().
    // The identity depends on the guid alone, which is how a link can be known again after its
    // address changes.
    const auto withId = [](std::unique_ptr<NotebookNode> node, const QString &guid) {
        NodeRecord record;
        record.browserId = QStringLiteral("firefox:") + guid;
        node->setRecord(record);
        return node;
    };
    auto model =
        std::make_unique<NotebookNode>(QStringLiteral("Firefox"), std::nullopt, ImageGlobe, ImageGlobe);
    // The model owns the folder; this plain pointer stays good while the model lives and is what
    // the link lambda appends to.
    NotebookNode *toolbar =
        model->appendChild(withId(std::make_unique<NotebookNode>(QStringLiteral("Toolbar"), std::nullopt,
                                                                 ImageClosedFolder, ImageOpenFolder),
                                  QStringLiteral("toolbar")));
    const auto link = [&](const QString &title, const QString &address, const QString &guid) {
        toolbar->appendChild(withId(recoveryfixture::item(title, address, QStringLiteral("Https")), guid));
    };
    // Docs has guid a in both versions and only its address differs, so a second import has to
    // count it as updated, not as one removed and one added.
    link(QStringLiteral("Docs"), v == 1 ? QStringLiteral("docs.example") : QStringLiteral("docs.example/new"),
         QStringLiteral("a"));
    link(QStringLiteral("News"), QStringLiteral("news.example"), QStringLiteral("b"));
    // Old and New have different guids, c and d, so going from version 1 to 2 is one link gone and
    // one added. News, guid b, is the same in both.
    if (v == 1)
        link(QStringLiteral("Old"), QStringLiteral("old.example"), QStringLiteral("c"));
    else
        link(QStringLiteral("New"), QStringLiteral("new.example"), QStringLiteral("d"));
    return model;
}

// Appended after the parent's existing children. The address comes from the title in lower case,
// so items with different titles get different addresses.
void addItem(NotebookNode &parent, const QString &title)
{
    parent.appendChild(
        recoveryfixture::item(title, title.toLower() + QStringLiteral(".example"), QStringLiteral("Http")));
}
} // namespace

// Qt Test calls initTestCase() once, and init() and cleanup() around each test and each data row.
// Each run thus gets an empty data folder, an empty notebook folder and new scripted dialogs,
// while the settings folder is shared. The tests build their own TMainForm as a local, so it is
// gone before cleanup() drops the dialogs.
class TstMergeWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void baseCopyFollowsOpensAndSaves();
    void mergeFileListsConflictsAndUndoes();
    void damagedFileTakesNothingAway();
    void conflictCopyIsOfferedMergedAndRemoved();
    void importAgainMergesIntoTheEarlierImport();
    void anotherProcessSaveMergedIntoUnsavedEdits_data();
    void anotherProcessSaveMergedIntoUnsavedEdits();

private:
    // Resolved against the folder of the current test, so it can be called only after init() has
    // made m_dir.
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QStringList asked(const QString &text) const
    {
        // One entry for each time the message was shown, so size() counts how often it was asked
        // since the messages were last cleared.
        QStringList found;
        for (const Dialogs::MessageRequest &m : m_dialogs->messages)
            if (m.text == text)
                found << m.text;
        return found;
    }
    // A notebook of two models at name, written through the reader's writer (so with identities).
    QString writeNotebook(const QString &name)
    {
        const QString file = path(name);
        NotebookIO().WriteNotebook(*recoveryfixture::savedNotebook(), file);
        return file;
    }

    QTemporaryDir m_config;
    std::unique_ptr<QTemporaryDir> m_data;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestDialogs> m_dialogs;
};

void TstMergeWindow::initTestCase()
{
    QVERIFY(m_config.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    // QSettings::setPath() has no effect on QSettings objects that already exist, so this has to
    // come before the first form is built.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_config.path());
    QCoreApplication::setApplicationName(QStringLiteral("Linquary"));
    QCoreApplication::setOrganizationName(QStringLiteral("Linquary"));
    // Checked up front, so that an unbuilt helper is reported here and not as a failed merge in
    // the last test.
    QVERIFY(QFileInfo(SaveHelper).isExecutable());
}

void TstMergeWindow::init()
{
    m_data = std::make_unique<QTemporaryDir>();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_data->isValid() && m_dir->isValid());
    // Moves the base copies' and backups' surroundings as well as the trash into this test's
    // folder: the conflict copy test looks for the removed file under Trash/files here.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_data->path()));
    // Proves that the new variable has taken effect before a test writes anything; otherwise the
    // tests could work in the user's own data folder.
    QVERIFY(BackupStore::defaultFolder().startsWith(m_data->path()));
    // A new object for each test, so answers left in a queue by one test cannot reach the next.
    m_dialogs = std::make_unique<TestDialogs>();
}

void TstMergeWindow::cleanup()
{
    m_dialogs.reset();
}

void TstMergeWindow::baseCopyFollowsOpensAndSaves()
{
    const QString notebook = writeNotebook(QStringLiteral("work.lqy"));
    TMainForm form;
    // A reference into the form's own merge commands, good only while the form lives. Before the
    // open there is no base for the notebook, so the copy compared below must come from the open.
    const BaseCopy &base = form.recovery()->merges()->baseCopy();
    QVERIFY(!base.has(notebook));
    form.openNotebookFromCommandLine(notebook);
    QCOMPARE(bytesOf(base.fileFor(notebook)), bytesOf(notebook));

    // Saved: the base is the file as written.
    const QByteArray opened = bytesOf(notebook);
    form.document()->renameNode(form.notebook()->index(0, 0), QStringLiteral("Work, renamed"));
    windowactions::trigger(form, "SaveItem");
    QVERIFY(!form.isModified());
    // Without this the next comparison would prove little: had the save written nothing, the base
    // from the open would still equal the file.
    QVERIFY(bytesOf(notebook) != opened);
    QCOMPARE(bytesOf(base.fileFor(notebook)), bytesOf(notebook));

    // A save that fails keeps the base of the last one that worked: a file size limit stops the write
    // part way, as a full disk does (root ignores permissions).
    const QByteArray saved = bytesOf(notebook);
    // Makes the notebook larger than the version on disk, whose size becomes the limit below, so
    // the write is sure to run into it.
    for (int i = 0; i < 200; ++i)
        form.AddModel(QStringLiteral("model %1 with a title long enough to need room").arg(i));
    // Set by hand so the check after the failed save means something: the flag is known to be true
    // before, and must still be true after.
    form.document()->setModified(true);
    rlimit limits{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &limits), 0);
    rlimit limited = limits;
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again without special rights.
    limited.rlim_cur = rlim_t(saved.size());
    // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
    // write fail with an error that the save can handle.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
    windowactions::trigger(form, "SaveItem");
    // The limit holds for every file the process writes, so it is lifted right after the save and
    // before the checks, which return from the test when they fail.
    setrlimit(RLIMIT_FSIZE, &limits);
    std::signal(SIGXFSZ, previousHandler);
    QVERIFY(form.isModified());
    QCOMPARE(bytesOf(notebook), saved);
    QCOMPARE(bytesOf(base.fileFor(notebook)), saved);

    // Each notebook its own: Save As keeps one for the new file and leaves the old one's.
    const QByteArray first = bytesOf(base.fileFor(notebook));
    const QString other = path(QStringLiteral("other.lqy"));
    // The file dialog takes its answer from this queue, so the name has to be there before the
    // action is triggered.
    m_dialogs->fileNames.enqueue(other);
    windowactions::trigger(form, "SaveAs1");
    QCOMPARE(form.currentFile(), other);
    QCOMPARE(bytesOf(base.fileFor(other)), bytesOf(other));
    QCOMPARE(bytesOf(base.fileFor(notebook)), first);
}

void TstMergeWindow::mergeFileListsConflictsAndUndoes()
{
    const QString notebook = writeNotebook(QStringLiteral("work.lqy"));
    const QString theirs = path(QStringLiteral("theirs.lqy"));
    // Theirs: Library gets another address, and an item is added.
    QVERIFY(writeVersion(notebook, theirs, [](NotebookNode &root) {
        setAddress(*itemTitled(root, QStringLiteral("Library")), QStringLiteral("library.theirs"));
        addItem(*root.child(1), QStringLiteral("Theirs only"));
    }));
    const QByteArray onDisk = bytesOf(notebook);

    TMainForm form;
    form.openNotebookFromCommandLine(notebook);
    NotebookModel *model = form.notebook();
    // Mine: Library gets an address of its own, unsaved.
    const QModelIndex library = model->indexFromNode(itemTitled(*model->root(), QStringLiteral("Library")));
    QStringList list = model->nodeFromIndex(library)->detailList().value();
    list[LineAddress] = QStringLiteral("library.mine");
    form.document()->editItem(library, list);
    // Taken after the window's own edit, so undoing the merge must lead back to library.mine and
    // not to the notebook as opened. The step count is read at the same point, so later counts
    // leave that edit out.
    const QString beforeMerge = dumpNotebook(*model->root());
    QUndoStack *history = form.document()->history();
    const int steps = history->index();

    m_dialogs->fileNames.enqueue(theirs);
    windowactions::trigger(form, "Merge1");
    // One step, the notebook changed, nothing written.
    QCOMPARE(history->index(), steps + 1);
    QCOMPARE(form.document()->undoStep().kind, StepKind::Merge);
    QVERIFY(form.isModified());
    QCOMPARE(bytesOf(notebook), onDisk);
    QVERIFY(itemTitled(*model->root(), QStringLiteral("Theirs only")));

    // The conflict is listed; both versions are in the tree until it is settled.
    MergeWindow *window = form.recovery()->merges()->mergeWindow();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->rowCount(), 1);
    auto *rows = window->findChild<QTreeWidget *>(QStringLiteral("ConflictList"));
    QVERIFY(rows->topLevelItem(0)->text(1).contains(MergeWindow::tr("address")));
    // Collects both versions of the address from wherever they stand in the tree. Sorting makes
    // the comparison independent of the walk and of where the merge put the second version:
    // library.mine comes before library.theirs.
    const auto addresses = [&] {
        QStringList all;
        std::vector<const NotebookNode *> pending{model->root()};
        while (!pending.empty()) {
            const NotebookNode *n = pending.back();
            pending.pop_back();
            if (n->line(LineAddress).startsWith(QLatin1String("library.")))
                all << n->line(LineAddress);
            for (int i = 0; i < n->childCount(); ++i)
                pending.push_back(n->child(i));
        }
        all.sort();
        return all;
    };
    QCOMPARE(addresses(), QStringList({QStringLiteral("library.mine"), QStringLiteral("library.theirs")}));

    // Double-click: the tree shows the node.
    Q_EMIT rows->itemActivated(rows->topLevelItem(0), 0);
    QCOMPARE(model->nodeFromIndex(form.selection()->current())->line(LineAddress),
             QStringLiteral("library.mine"));

    // Theirs, at once and as a step of its own; undone, the row and the tree are as merged.
    window->setCurrentRow(0);
    window->findChild<QPushButton *>(QStringLiteral("TheirsButton"))->click();
    // The merge was steps + 1 and settling the conflict is steps + 2, so each can be undone alone.
    QCOMPARE(history->index(), steps + 2);
    QCOMPARE(form.document()->undoStep().kind, StepKind::TakeTheirs);
    QCOMPARE(addresses(), QStringList({QStringLiteral("library.theirs")}));
    QCOMPARE(rows->topLevelItem(0)->text(2), MergeWindow::choiceText(MergeChoice::Theirs));
    history->undo();
    QCOMPARE(addresses(), QStringList({QStringLiteral("library.mine"), QStringLiteral("library.theirs")}));
    // An empty choice stands for a conflict not yet settled. The row has to follow undo and redo,
    // not only the button that made the choice.
    QCOMPARE(rows->topLevelItem(0)->text(2), MergeWindow::choiceText(std::nullopt));
    history->redo();
    QCOMPARE(rows->topLevelItem(0)->text(2), MergeWindow::choiceText(MergeChoice::Theirs));
    history->undo();

    // The merge itself is one step.
    history->undo();
    QCOMPARE(dumpNotebook(*model->root()), beforeMerge);
    QCOMPARE(bytesOf(notebook), onDisk);
}

// A file read in part would look as if the nodes it lost were deleted there: merged, it only adds.
// (A cut file loses its record too, so it shares no identities; a file damaged in the middle keeps
// them, and the merge still takes no base for it.)
void TstMergeWindow::damagedFileTakesNothingAway()
{
    const QString notebook = writeNotebook(QStringLiteral("work.lqy"));
    const QByteArray whole = bytesOf(notebook);
    const QStringList before = titles(*load(notebook).root);
    const QString theirs = path(QStringLiteral("cut.lqy"));
    bool damaged = false;
    // Which cut both reads as damaged and loses nodes depends on the file's layout, so shorter and
    // shorter cuts are tried, from nine tenths down to two tenths. For 1000 bytes the first try
    // keeps 900 and the last 200.
    for (int part = 9; part >= 2 && !damaged; --part) {
        QFile out(theirs);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(whole.left(whole.size() * part / 10));
        out.close();
        const NotebookLoadResult cut = load(theirs);
        damaged =
            cut.status == NotebookLoadResult::Status::Damaged && titles(*cut.root).size() < before.size();
    }
    QVERIFY2(damaged, "no cut of the notebook reads as damaged with nodes missing");

    TMainForm form;
    form.openNotebookFromCommandLine(notebook);
    // The base is there, so if the lost nodes survive the merge it is not because the window had
    // no base to compare with.
    QVERIFY(form.recovery()->merges()->baseCopy().has(notebook));
    m_dialogs->fileNames.enqueue(theirs);
    windowactions::trigger(form, "Merge1");
    QVERIFY(!m_dialogs->messages.isEmpty()); // the damage is told
    const QStringList after = titles(*form.notebook()->root());
    // Looks for each old title, not for an equal list, because the merge may add nodes but must
    // not lose one.
    for (const QString &title : before)
        QVERIFY2(after.contains(title), qPrintable(title));
}

void TstMergeWindow::conflictCopyIsOfferedMergedAndRemoved()
{
    const QString notebook = writeNotebook(QStringLiteral("work.lqy"));
    const QString copy = path(QStringLiteral("work.sync-conflict-20270101-093000-ABCDEFG.lqy"));
    TMainForm form;
    form.openNotebookFromCommandLine(notebook);
    MergeCommands *merges = form.recovery()->merges();
    QVERIFY(merges->offeredCopies().isEmpty());

    // The other machine's version appears beside the open notebook, as the sync tool puts it there.
    QVERIFY(writeVersion(notebook, path(QStringLiteral(".syncthing.tmp")), [](NotebookNode &root) {
        addItem(*root.child(0), QStringLiteral("From the laptop"));
    }));
    QVERIFY(QFile::rename(path(QStringLiteral(".syncthing.tmp")), copy));
    // The copy is noticed only while events are processed; this macro runs the event loop until
    // the list matches, for at most 30 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(merges->offeredCopies(), QStringList{copy}, 30000);
    auto *offer = form.statusBar()->findChild<QWidget *>(QStringLiteral("ConflictCopyOffer"));
    // isHidden() asks about the widget itself, while isVisible() would also depend on its parents
    // being shown.
    QVERIFY(offer && !offer->isHidden());
    QCOMPARE(offer->findChild<QLabel *>(QStringLiteral("ConflictCopyText"))->text(),
             MergeCommands::tr("A conflicting copy of this notebook was found:"));

    // Merge it..., then yes, remove it: into the trash, and the offer goes.
    m_dialogs->buttons.enqueue(QMessageBox::Yes);
    offer->findChild<QPushButton *>(QStringLiteral("MergeConflictCopy"))->click();
    QVERIFY(itemTitled(*form.notebook()->root(), QStringLiteral("From the laptop")));
    QCOMPARE(asked(Messages::removeConflictCopyQuestion(copy)).size(), 1);
    QVERIFY(!QFileInfo::exists(copy));
    QVERIFY(QFileInfo::exists(m_data->filePath(QStringLiteral("Trash/files/") + QFileInfo(copy).fileName())));
    QVERIFY(merges->offeredCopies().isEmpty());
    QVERIFY(offer->isHidden());
    QVERIFY(form.isModified());

    // A copy that is no notebook: the error names it, nothing is merged, nothing is asked or removed.
    const QString garbage = path(QStringLiteral("work (conflicted copy 2027-01-02 101500).lqy"));
    QFile bad(garbage);
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("not a notebook");
    bad.close();
    QTRY_COMPARE_WITH_TIMEOUT(merges->offeredCopies(), QStringList{garbage}, 30000);
    const int steps = form.document()->history()->index();
    // Cleared so that the count of one, and the first message, belong to this click and not to the
    // merge before it.
    m_dialogs->messages.clear();
    offer->findChild<QPushButton *>(QStringLiteral("MergeConflictCopy"))->click();
    QCOMPARE(m_dialogs->messages.size(), 1);
    QCOMPARE(m_dialogs->messages.constFirst().icon, QMessageBox::Critical);
    QVERIFY2(m_dialogs->messages.constFirst().text.contains(garbage),
             qPrintable(m_dialogs->messages.constFirst().text));
    QCOMPARE(form.document()->history()->index(), steps);
    QVERIFY(QFileInfo::exists(garbage));
    QVERIFY(QFile::remove(garbage));
    // With the file gone from the folder the offer has to withdraw by itself, which also leaves
    // the list empty for the next part.
    QTRY_VERIFY_WITH_TIMEOUT(merges->offeredCopies().isEmpty(), 30000);

    // One that is there at open is offered at once; answered No, it stays and is not offered again.
    QVERIFY(writeVersion(notebook, copy,
                         [](NotebookNode &root) { addItem(*root.child(1), QStringLiteral("Second copy")); }));
    // The earlier merge is still unsaved; with the flag cleared, the notebook can be opened again
    // without those edits being a matter for a question.
    form.document()->setModified(false);
    form.openNotebookFromCommandLine(notebook);
    // Compared without waiting, since a copy already there has to be offered by the time the open
    // returns.
    QCOMPARE(merges->offeredCopies(), QStringList{copy});
    m_dialogs->buttons.enqueue(QMessageBox::No);
    merges->mergeConflictCopy();
    QVERIFY(QFileInfo::exists(copy));
    QVERIFY(merges->offeredCopies().isEmpty());
}

void TstMergeWindow::importAgainMergesIntoTheEarlierImport()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QVERIFY(QDir().mkpath(home.filePath(QStringLiteral(".mozilla/firefox/p.default"))));
    QFile ini(home.filePath(QStringLiteral(".mozilla/firefox/profiles.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[Profile0]\nName=default\nIsRelative=1\nPath=p.default\n");
    ini.close();
    // An empty file is enough for the profile to be listed as a source, because the importer set
    // below builds its result without opening it.
    QFile places(home.filePath(QStringLiteral(".mozilla/firefox/p.default/places.sqlite")));
    QVERIFY(places.open(QIODevice::WriteOnly));
    places.close();

    TMainForm form;
    auto *bookmarks = form.findChild<BookmarkCommands *>();
    bookmarks->setProfileHome(home.path());
    int version = 1;
    // version is captured by reference, so setting it to 2 later changes what the next import
    // delivers. Three links and one folder are right for both versions.
    bookmarks->setImporter([&version](const BookmarkSource &, const BookmarkCancel *) {
        BookmarkImport result;
        result.ok = true;
        result.model = firefoxModel(version);
        result.links = 3;
        result.folders = 1;
        return result;
    });
    const auto importFirefox = [&](std::initializer_list<QMessageBox::StandardButton> answers) {
        // Plays the user in the import dialog: picks the Firefox source, whose row equals its
        // position in sources(), and presses OK. With another dialog or no such source it returns
        // Rejected, so no import takes place and the checks after it fail.
        m_dialogs->dialogs.enqueue([](QDialog *dialog) {
            auto *chooser = qobject_cast<ImportSourceDialog *>(dialog);
            if (!chooser)
                return int(QDialog::Rejected);
            const auto found = std::find_if(
                chooser->sources().begin(), chooser->sources().end(),
                [](const BookmarkSource &source) { return source.kind == BookmarkSource::Kind::Firefox; });
            if (found == chooser->sources().end())
                return int(QDialog::Rejected);
            chooser->findChild<QListWidget *>(QStringLiteral("SourceList"))
                ->setCurrentRow(int(found - chooser->sources().begin()));
            chooser->findChild<QPushButton *>(QStringLiteral("OKButton"))->click();
            return chooser->result();
        });
        for (QMessageBox::StandardButton answer : answers)
            m_dialogs->buttons.enqueue(answer);
        // Each import starts with no messages, so the first one is its question, if it asked one,
        // and the last one its summary.
        m_dialogs->messages.clear();
        windowactions::trigger(form, "ImportBookmarks1");
    };
    NotebookModel *model = form.notebook();
    QUndoStack *history = form.document()->history();

    importFirefox({});
    const int models = model->rowCount();
    QVERIFY(models >= 1);
    // The first import appends its model, so it is the last row. Later imports must leave the row
    // count alone, so the same row finds it again.
    const QModelIndex firefox = model->index(models - 1, 0);
    QCOMPARE(titles(*model->nodeFromIndex(firefox)), QStringList({"Toolbar", "Docs", "News", "Old"}));

    // The same profile unchanged: nothing added, no step.
    const int steps = history->index();
    importFirefox({});
    QCOMPARE(model->rowCount(), models);
    QCOMPARE(history->index(), steps);
    QVERIFY(m_dialogs->messages.constLast().text.contains(QLatin1String(": 0 added, 0 updated.")));

    // Changed in the browser: updated and added in place; what it removed is kept unless wanted gone.
    version = 2;
    // Measured against version 1: Docs has a new address, so one updated; New is one added; Old is
    // missing, so one is asked about. Answered No, Old stays and New comes after it.
    importFirefox({QMessageBox::No});
    QCOMPARE(model->rowCount(), models);
    QCOMPARE(history->index(), steps + 1);
    const Dialogs::MessageRequest &asked = m_dialogs->messages.constFirst();
    QVERIFY2(asked.text.contains(QLatin1String("since the last import: 1.")), qPrintable(asked.text));
    QCOMPARE(asked.details, QStringLiteral("Toolbar \u203a Old"));
    NotebookNode *ours = model->nodeFromIndex(model->index(models - 1, 0));
    QCOMPARE(titles(*ours), QStringList({"Toolbar", "Docs", "News", "Old", "New"}));
    QCOMPARE(itemTitled(*ours, QStringLiteral("Docs"))->line(LineAddress),
             QStringLiteral("docs.example/new"));
    QVERIFY(m_dialogs->messages.constLast().text.contains(QLatin1String(": 1 added, 1 updated.")));
    history->undo();
    // The node is looked up by row again after the undo instead of reusing the earlier pointer,
    // which may not outlive a change of history.
    QCOMPARE(titles(*model->nodeFromIndex(model->index(models - 1, 0))),
             QStringList({"Toolbar", "Docs", "News", "Old"}));
    history->redo();

    // Old was kept last time and is still missing from the browser, so the question comes again.
    // Answered Yes, only Old goes; the links the browser still has stay in order.
    importFirefox({QMessageBox::Yes});
    QCOMPARE(titles(*model->nodeFromIndex(model->index(models - 1, 0))),
             QStringList({"Toolbar", "Docs", "News", "New"}));
}

void TstMergeWindow::anotherProcessSaveMergedIntoUnsavedEdits_data()
{
    QTest::addColumn<bool>("fromOffer"); // merged when the change was seen, else at Save
    QTest::newRow("Save, then Merge") << false;
    QTest::newRow("the offer's Merge, then Save") << true;
}

void TstMergeWindow::anotherProcessSaveMergedIntoUnsavedEdits()
{
    QFETCH(bool, fromOffer);
    const QString notebook = writeNotebook(QStringLiteral("work.lqy"));
    const QString theirs = path(QStringLiteral("laptop.lqy"));
    QVERIFY(writeVersion(notebook, theirs, [](NotebookNode &root) {
        addItem(*root.child(1), QStringLiteral("Laptop's item"));
        setAddress(*itemTitled(root, QStringLiteral("Library")), QStringLiteral("library.laptop"));
    }));

    TMainForm form;
    // A short settle time makes the watcher report the other save soon. It is set, and the spy
    // attached, before the open, so the whole watch runs with both.
    form.recovery()->watcher()->setSettleInterval(20);
    QSignalSpy seen(form.recovery()->watcher(), &ExternalChangeWatcher::changedExternally);
    form.openNotebookFromCommandLine(notebook);
    // Window A's unsaved edits, of other nodes.
    const QModelIndex work = form.notebook()->index(0, 0);
    form.document()->addItem(
        work, {QStringLiteral("Desktop's item"), QStringLiteral("desktop.example"), QStringLiteral("Http")});
    form.document()->renameNode(form.notebook()->index(1, 0), QStringLiteral("Home, renamed"));

    // Process B saves its version over the same file.
    if (fromOffer)
        m_dialogs->buttons.enqueue(QMessageBox::Apply);
    QCOMPARE(QProcess::execute(SaveHelper, {QStringLiteral("save"), theirs, notebook}), 0);
    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 1, 30000);
    QCOMPARE(asked(Messages::mergeOfferQuestion(notebook)).size(), 1);

    // Queued only after the offer has been shown; any earlier, the offer would take this answer
    // and Save would have none.
    if (!fromOffer)
        m_dialogs->buttons.enqueue(QMessageBox::Apply);
    windowactions::trigger(form, "SaveItem");
    // Merged from the offer, the window already takes the other save into account and Save asks
    // nothing. Otherwise Save has to ask once, and the queued Apply merges before writing.
    QCOMPARE(asked(Messages::changedOnDiskQuestion(notebook)).size(), fromOffer ? 0 : 1);
    QVERIFY(!form.isModified());

    const NotebookLoadResult saved = load(notebook);
    QCOMPARE(saved.status, NotebookLoadResult::Status::Complete);
    NotebookNode &root = *saved.root;
    QVERIFY(itemTitled(root, QStringLiteral("Laptop's item")));
    QVERIFY(itemTitled(root, QStringLiteral("Desktop's item")));
    QVERIFY(itemTitled(root, QStringLiteral("Home, renamed")));
    // Only the other process changed this address, so its value is taken although the window still
    // held the old one.
    QCOMPARE(itemTitled(root, QStringLiteral("Library"))->line(LineAddress),
             QStringLiteral("library.laptop"));
    // The next merge builds on what was saved.
    QCOMPARE(bytesOf(form.recovery()->merges()->baseCopy().fileFor(notebook)), bytesOf(notebook));
}

// Creates the application object and runs the private slots as tests. The class with Q_OBJECT is
// defined in a source file, so its moc output has to be included after it.
QTEST_MAIN(TstMergeWindow)
#include "tst_mergewindow.moc"
