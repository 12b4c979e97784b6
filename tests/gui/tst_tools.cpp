// Tests of the Tools menu in the main window: its place, the link check and duplicates windows acting
// on the tree through one undo step each, the note in the status bar after the item editor, and the
// warning after a save that could not keep the file's owner.
#include "ArchiveReply.h"
#include "AtomicFile.h"
#include "DuplicatesWindow.h"
#include "EditingFixture.h"
#include "LinkCheckWindow.h"
#include "LoopbackHttpServer.h"
#include "OtherUser.h"
#include "SiteIconFetcher.h"
#include "TURL.h"
#include "ToolsCommands.h"

#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QMenuBar>
#include <QProgressDialog>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUndoStack>

#include <sys/stat.h>
#include <unistd.h>

class TstTools : public QObject
{
    Q_OBJECT

private:
    EditingFixture f;
    LoopbackHttpServer m_server;
    // Stays 0 until initTestCase has the server listening; address() gives usable addresses only
    // after that.
    quint16 m_port = 0;

    QUndoStack *history() const { return f.form->document()->history(); }
    QString address(const char *path) const
    {
        return QStringLiteral("127.0.0.1:%1%2").arg(m_port).arg(QLatin1String(path));
    }
    // Path parts are joined by a bare slash, as in "Work/Moved". An unknown path gives an empty
    // list, so a lost item shows up as a failed comparison and not as a null dereference.
    QStringList lines(const QString &path) const
    {
        const QModelIndex index = f.find(path);
        return index.isValid() ? *f.notebook()->nodeFromIndex(index)->detailList() : QStringList();
    }
    QModelIndex add(const QModelIndex &parent, const QString &title, const QString &address,
                    const QString &kind = QStringLiteral("Http"))
    {
        return f.form->AddItemNode(title, parent, QStringList{title, address, kind});
    }
    // Selects the rows of the link check window whose item path is one of paths.
    static void selectResults(LinkCheckWindow *window, const QStringList &paths)
    {
        auto *view = window->findChild<QTableView *>(QStringLiteral("Results"));
        // The loop below only adds rows to the selection, so rows from an earlier call must be
        // dropped first. It walks the view's own model, so a row the status filter hides cannot be
        // selected.
        view->clearSelection();
        for (int r = 0; r < view->model()->rowCount(); ++r)
            if (paths.contains(view->model()->index(r, LinkCheckTableModel::ItemColumn).data().toString()))
                view->selectionModel()->select(view->model()->index(r, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // A disabled button ignores click(), so the check makes that visible here. On failure QVERIFY
    // returns from this helper only, and the calling test carries on.
    static void click(QWidget *window, const char *button)
    {
        auto *b = window->findChild<QPushButton *>(QLatin1String(button));
        QVERIFY(b && b->isEnabled());
        b->click();
    }
    // Selects the duplicates window's item rows whose title is one of titles.
    static void selectDuplicates(QTreeWidget *tree, const QStringList &titles)
    {
        tree->clearSelection();
        // Top-level rows are the groups and their children the items; only children get selected,
        // and a title found in several groups is selected in each.
        for (int g = 0; g < tree->topLevelItemCount(); ++g)
            for (int i = 0; i < tree->topLevelItem(g)->childCount(); ++i)
                if (titles.contains(tree->topLevelItem(g)->child(i)->text(0)))
                    tree->topLevelItem(g)->child(i)->setSelected(true);
    }
    // Work(A, B, D), Home(C): A, B and C file one address once normalised, D another.
    void buildDuplicates()
    {
        const QModelIndex work = f.form->AddModel(QStringLiteral("Work"));
        add(work, QStringLiteral("A"), QStringLiteral("example.org/x"));
        // Differs from A in scheme, letter case, explicit default port, fragment and kind, yet
        // must land in the same group.
        add(work, QStringLiteral("B"), QStringLiteral("HTTP://Example.ORG:80/x#top"), QStringLiteral("Web"));
        add(work, QStringLiteral("D"), QStringLiteral("example.org/y"));
        const QModelIndex home = f.form->AddModel(QStringLiteral("Home"));
        add(home, QStringLiteral("C"), QStringLiteral("example.org/x"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        m_port = m_server.listen();
        QVERIFY(m_port);
        LoopbackHttpServer::Route route;
        m_server.setRoute("/ok", route);
        route.status = 404;
        m_server.setRoute("/missing", route);
        route.status = 301;
        route.location = "/ok";
        m_server.setRoute("/moved", route);
        route.status = 308;
        route.location = "/ok";
        m_server.setRoute("/moved-too", route);
        LoopbackHttpServer::Route icon;
        QImage picture(8, 8, QImage::Format_ARGB32);
        picture.fill(Qt::blue);
        QBuffer buffer(&icon.body);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        m_server.setRoute("/favicon.ico", icon);
    }
    void init() { f.setUp(); }
    void cleanup()
    {
        history()->clear();
        f.tearDown();
    }

    void menuPlace()
    {
        QStringList menus;
        for (QAction *action : f.form->menuBar()->actions())
            menus << action->text();
        QCOMPARE(menus, (QStringList{"&File", "Edit", "&View", "&Tools", "&Help"}));
        auto *tools = f.form->findChild<QMenu *>(QStringLiteral("Tools1"));
        QVERIFY(tools);
        QStringList names, texts;
        QSet<QChar> mnemonics;
        for (QAction *action : tools->actions()) {
            names << action->objectName();
            texts << action->text();
            const qsizetype amp = action->text().indexOf(QLatin1Char('&'));
            QVERIFY(amp >= 0);
            mnemonics.insert(action->text().at(amp + 1).toLower());
        }
        QCOMPARE(names, (QStringList{"CheckLinks1", "CheckLinksBelow1", "FetchSiteIcons1", "FindDuplicates1",
                                     "SaveSearch1", "ConvertTagLines1"}));
        QCOMPARE(texts, (QStringList{"Check &Links...", "Check Links &Below the Selection...",
                                     "Fetch Site &Icons...", "Find &Duplicates...",
                                     "Save Search as S&mart Folder...", "Convert \"&Tags:\" Lines"}));
        QCOMPARE(mnemonics.size(), texts.size());
    }

    // A check of the selected model against a loopback server: Use New Address on two moved items and
    // Delete Items on a missing one, each one step that undo takes back whole.
    void checkLinksActsOnTheTree()
    {
        const QModelIndex work = f.form->AddModel(QStringLiteral("Work"));
        add(work, QStringLiteral("Moved"), address("/moved"));
        // A kind of its own, the address with its scheme: the scheme stays http, and so does the kind.
        add(work, QStringLiteral("Own kind"), QStringLiteral("http://") + address("/moved-too"),
            QStringLiteral("Web"));
        add(work, QStringLiteral("Missing"), address("/missing"));
        const QModelIndex home = f.form->AddModel(QStringLiteral("Home"));
        add(home, QStringLiteral("Fine"), address("/ok"));
        f.form->selection()->select(f.find(QStringLiteral("Work")));

        f.trigger("CheckLinksBelow1");
        LinkCheckWindow *window = LinkCheckWindow::existing(f.notebook());
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("Check Links - Work"));
        QSignalSpy finished(&window->checker(), &LinkChecker::finished);
        QVERIFY(!window->isRunning() || finished.wait(20000));
        QCOMPARE(window->checker().results().size(), size_t(3));
        auto *filter = window->findChild<QComboBox *>(QStringLiteral("StatusFilter"));
        filter->setCurrentIndex(filter->findData(LinkCheckFilterModel::AllStatuses));

        f.form->document()->setModified(false);
        const int steps = history()->count();
        selectResults(window, {QStringLiteral("Work / Moved"), QStringLiteral("Work / Own kind")});
        click(window, "UseNewAddressButton");
        QCOMPARE(history()->count(), steps + 1);
        QVERIFY(f.form->isModified());
        QCOMPARE(lines(QStringLiteral("Work/Moved")), (QStringList{"Moved", address("/ok"), "Http"}));
        QCOMPARE(lines(QStringLiteral("Work/Own kind")),
                 (QStringList{"Own kind", QStringLiteral("http://") + address("/ok"), "Web"}));
        // Ctrl+Z in the results window undoes in the notebook.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(lines(QStringLiteral("Work/Moved")), (QStringList{"Moved", address("/moved"), "Http"}));
        QCOMPARE(lines(QStringLiteral("Work/Own kind")),
                 (QStringList{"Own kind", QStringLiteral("http://") + address("/moved-too"), "Web"}));
        QVERIFY(!f.form->isModified());

        selectResults(window, {QStringLiteral("Work / Missing")});
        click(window, "DeleteItemsButton");
        QCOMPARE(history()->count(), steps + 1);
        QCOMPARE(f.shape(), QStringLiteral("Work(Moved,Own kind),Home(Fine)"));
        history()->undo();
        QCOMPARE(f.shape(), QStringLiteral("Work(Moved,Own kind,Missing),Home(Fine)"));

        // A double click on a row selects its item in the tree.
        const QModelIndex missing = f.find(QStringLiteral("Work/Missing"));
        Q_EMIT window->selectNodeRequested(f.notebook()->nodeFromIndex(missing));
        QCOMPARE(f.form->selection()->current(), missing);

        // Check Links takes the whole notebook whatever is selected, in the same window.
        f.form->selection()->select(f.find(QStringLiteral("Work")));
        f.trigger("CheckLinks1");
        QCOMPARE(LinkCheckWindow::existing(f.notebook()), window);
        QCOMPARE(window->windowTitle(), QStringLiteral("Check Links - Whole Notebook"));
        QVERIFY(!window->isRunning() || finished.wait(20000));
        QCOMPARE(window->checker().results().size(), size_t(4));

        // Below the selection without one: the whole notebook too.
        f.form->selection()->select({});
        f.trigger("CheckLinksBelow1");
        QVERIFY(!window->isRunning() || finished.wait(20000));
        QCOMPARE(window->checker().results().size(), size_t(4));

        // A new notebook closes the results of the old one.
        f.form->document()->setModified(false);
        f.trigger("NewItem");
        QVERIFY(!window->isVisible());
    }

    // The checks' history goes into the items' records as one step that changes no item's date; a
    // broken item's archived copy is found on a loopback archive, Use Archived Copy sets it as one step
    // (the old address kept as a comment) that undo takes back, and Open Archived Copy opens it alone.
    void checkHistoryAndArchivedCopy()
    {
        const QModelIndex work = f.form->AddModel(QStringLiteral("Work"));
        const QModelIndex gone = add(work, QStringLiteral("Gone"), address("/missing"));
        add(work, QStringLiteral("Fine"), address("/ok"));
        const QString base = QStringLiteral("http://127.0.0.1:%1/archive").arg(m_port);
        QSettings().setValue(QStringLiteral("LinkCheck/ArchiveBase"), base);
        const NotebookNode *goneNode = f.notebook()->nodeFromIndex(gone);
        const QUrl asked = archiveAvailabilityUrl(QUrl(base), QStringLiteral("http://") + address("/missing"),
                                                  goneNode->record().added);
        const QString copy = QStringLiteral("http://127.0.0.1:%1/web/20200102030405/x").arg(m_port);
        LoopbackHttpServer::Route answer;
        answer.body =
            "{\"archived_snapshots\":{\"closest\":{\"available\":true,\"status\":\"200\",\"url\":\"" +
            copy.toLatin1() + "\",\"timestamp\":\"20200102030405\"}}}";
        m_server.setRoute(asked.path(QUrl::FullyEncoded).toLatin1() + '?' +
                              asked.query(QUrl::FullyEncoded).toLatin1(),
                          answer);
        const NodeRecord before = goneNode->record();
        f.form->document()->setModified(false);
        const int steps = history()->count();

        f.form->selection()->select(work);
        f.trigger("CheckLinksBelow1");
        LinkCheckWindow *window = LinkCheckWindow::existing(f.notebook());
        QVERIFY(window);
        QSignalSpy finished(&window->checker(), &LinkChecker::finished);
        QVERIFY(!window->isRunning() || finished.wait(20000));
        QTRY_COMPARE_WITH_TIMEOUT(history()->count(), steps + 1, 20000);
        QCOMPARE(history()->undoText(), QStringLiteral("Check Links"));
        QVERIFY(f.form->isModified());
        const CheckHistory failed = goneNode->record().check;
        QCOMPARE(failed.outcome, CheckHistory::Outcome::Failed);
        QCOMPARE(failed.code, quint16(404));
        QCOMPARE(failed.failuresInRow, 1u);
        QCOMPARE(goneNode->record().modified, before.modified);
        QCOMPARE(f.notebook()->nodeFromIndex(f.find(QStringLiteral("Work/Fine")))->record().check.outcome,
                 CheckHistory::Outcome::Ok);

        // The health column and its filter.
        auto *filter = window->findChild<QComboBox *>(QStringLiteral("StatusFilter"));
        filter->setCurrentIndex(
            filter->findData(LinkCheckFilterModel::HealthFilter - int(LinkHealth::Failing)));
        auto *view = window->findChild<QTableView *>(QStringLiteral("Results"));
        QCOMPARE(view->model()->rowCount(), 1);
        QCOMPARE(view->model()->index(0, LinkCheckTableModel::HealthColumn).data().toString(),
                 QStringLiteral("Failing"));
        filter->setCurrentIndex(filter->findData(LinkCheckFilterModel::AllStatuses));

        // Nothing is asked of the archive until the user chooses to.
        QVERIFY(window->archive().results().empty());
        selectResults(window, {QStringLiteral("Work / Gone")});
        QSignalSpy answered(&window->archive(), &WebArchive::finished);
        click(window, "FindArchivedCopyButton");
        QVERIFY(answered.wait(20000));
        QCOMPARE(window->archive().results().at(0).outcome, ArchiveResult::Outcome::Found);
        selectResults(window, {QStringLiteral("Work / Gone")});
        const QModelIndex row = view->selectionModel()->selectedRows().value(0);
        QCOMPARE(row.siblingAtColumn(LinkCheckTableModel::ArchiveColumn).data().toString(),
                 QStringLiteral("2020-01-02: ") + copy);

        QString opened;
        setShellOpener([&opened](const QString &file, const QString &, const QString &, int) {
            opened = file;
            return ShellOpenAccepted;
        });
        click(window, "OpenArchivedCopyButton");
        setShellOpener({});
        QCOMPARE(opened, copy);
        QCOMPARE(history()->count(), steps + 1);

        click(window, "UseArchivedCopyButton");
        QCOMPARE(history()->count(), steps + 2);
        const QString today =
            QDateTime::fromMSecsSinceEpoch(failed.firstFailure, Qt::UTC).date().toString(Qt::ISODate);
        QCOMPARE(lines(QStringLiteral("Work/Gone")),
                 (QStringList{
                     "Gone", copy.mid(7), "Http",
                     QStringLiteral("Original address: %1, dead since %2").arg(address("/missing"), today)}));
        QCOMPARE(goneNode->record().check, CheckHistory{});
        history()->undo();
        QCOMPARE(lines(QStringLiteral("Work/Gone")), (QStringList{"Gone", address("/missing"), "Http"}));
        QCOMPARE(goneNode->record().check, failed);
        // Archive This Page for several pages asks first, naming the count; No asks the archive nothing.
        selectResults(window, {QStringLiteral("Work / Gone"), QStringLiteral("Work / Fine")});
        f.dialogs->buttons.enqueue(QMessageBox::No);
        click(window, "ArchivePageButton");
        QCOMPARE(f.dialogs->messages.last().text, QStringLiteral("Ask the web archive to save 2 pages now?"));
        QCOMPARE(window->archive().results().size(), size_t(1));
        f.dialogs->buttons.enqueue(QMessageBox::Yes);
        click(window, "ArchivePageButton");
        QVERIFY(answered.wait(20000));
        QCOMPARE(window->archive().results().size(), size_t(2));
        QCOMPARE(window->archive().results().at(0).outcome, ArchiveResult::Outcome::Saved);
        QSettings().remove(QStringLiteral("LinkCheck"));
        window->close();
    }

    // Fetch Site Icons: the selected item's subtree or the whole notebook, one undo step for the icons
    // found, a summary naming the items without one; the progress dialog cancels the fetch.
    void fetchSiteIcons()
    {
        const QModelIndex work = f.form->AddModel(QStringLiteral("Work"));
        const QModelIndex page = add(work, QStringLiteral("Page"), address("/ok"));
        add(page, QStringLiteral("Below"), address("/ok"));
        add(work, QStringLiteral("Mail"), QStringLiteral("me@example.org"), QStringLiteral("Email"));
        const QModelIndex home = f.form->AddModel(QStringLiteral("Home"));
        add(home, QStringLiteral("Elsewhere"), address("/missing"));
        const auto icon = [this](const QString &path) {
            return f.notebook()->nodeFromIndex(f.find(path))->record().icon;
        };
        auto *tools = f.form->findChild<ToolsCommands *>();
        QVERIFY(tools);
        const int steps = history()->count();
        f.form->document()->setModified(false);

        // An item selected: it and the items below it.
        f.form->selection()->select(page);
        tools->fetchSiteIcons();
        QVERIFY(tools->siteIconFetcher());
        QVERIFY(f.form->findChild<QProgressDialog *>(QStringLiteral("SiteIconProgress")));
        QTRY_COMPARE_WITH_TIMEOUT(f.dialogs->messages.size(), 1, 30000);
        QCOMPARE(f.dialogs->messages.last().text, QStringLiteral("2 site icons fetched, 0 not found."));
        QCOMPARE(history()->count(), steps + 1);
        QVERIFY(f.form->isModified());
        QVERIFY(!icon(QStringLiteral("Work/Page")).isEmpty());
        QCOMPARE(icon(QStringLiteral("Work/Page/Below")).constData(),
                 icon(QStringLiteral("Work/Page")).constData());
        QVERIFY(icon(QStringLiteral("Home/Elsewhere")).isEmpty());
        history()->undo();
        QVERIFY(icon(QStringLiteral("Work/Page")).isEmpty());
        QVERIFY(!f.form->isModified());
        history()->redo();

        // A model selected: the whole notebook, where only Elsewhere lacks its icon (its page is not
        // found, the site's /favicon.ico is).
        f.form->selection()->select(work);
        tools->fetchSiteIcons();
        QTRY_COMPARE_WITH_TIMEOUT(f.dialogs->messages.size(), 2, 30000);
        QCOMPARE(f.dialogs->messages.last().text, QStringLiteral("1 site icon fetched, 0 not found."));
        QVERIFY(!icon(QStringLiteral("Home/Elsewhere")).isEmpty());

        // Nothing left to fetch: said so, nothing asked.
        const int requests = m_server.requestCount();
        tools->fetchSiteIcons();
        QCOMPARE(f.dialogs->messages.size(), 3);
        QVERIFY(f.dialogs->messages.last().text.contains(QStringLiteral("has its site icon already")));
        QCOMPARE(m_server.requestCount(), requests);

        // A failure names the item; Cancel stops what is under way, keeping what was found.
        add(home, QStringLiteral("Gone"), QStringLiteral("127.0.0.1:1/x"));
        LoopbackHttpServer slow;
        const quint16 slowPort = slow.listen();
        LoopbackHttpServer::Route silent;
        silent.neverAnswer = true;
        slow.setDefaultRoute(silent);
        add(home, QStringLiteral("Slow"), QStringLiteral("127.0.0.1:%1/x").arg(slowPort));
        f.form->selection()->select({});
        tools->fetchSiteIcons();
        QTRY_VERIFY_WITH_TIMEOUT(slow.requestCount() == 1, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(
            tools->siteIconFetcher()->results().front().outcome == SiteIconResult::Outcome::NotFound, 30000);
        auto *progress = f.form->findChild<QProgressDialog *>(QStringLiteral("SiteIconProgress"));
        QVERIFY(progress && progress->isVisible());
        auto *cancel = progress->findChild<QPushButton *>();
        QVERIFY(cancel);
        cancel->click();
        QCOMPARE(f.dialogs->messages.size(), 4);
        const QString summary = f.dialogs->messages.last().text;
        QVERIFY2(summary.startsWith(
                     QStringLiteral("0 site icons fetched, 1 not found, 1 not asked for (cancelled).\n"
                                    "Home / Gone: ")),
                 qPrintable(summary));
        QVERIFY(icon(QStringLiteral("Home/Gone")).isEmpty());
        QVERIFY(!tools->siteIconFetcher()->isRunning());
    }

    // Keep This, Delete Others and Delete Items: one step each; the window follows the tree.
    void duplicatesActOnTheTree()
    {
        buildDuplicates();
        f.trigger("FindDuplicates1");
        auto *window = f.form->findChild<DuplicatesWindow *>();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        auto *tree = window->findChild<QTreeWidget *>(QStringLiteral("DuplicatesTree"));
        QCOMPARE(tree->topLevelItemCount(), 1);
        QCOMPARE(tree->topLevelItem(0)->childCount(), 3);

        const int steps = history()->count();
        selectDuplicates(tree, {QStringLiteral("B")});
        click(window, "KeepButton");
        QCOMPARE(history()->count(), steps + 1);
        QCOMPARE(f.shape(), QStringLiteral("Work(B,D),Home"));
        QCOMPARE(f.form->selection()->current(), f.find(QStringLiteral("Work/B")));
        QTRY_COMPARE(tree->topLevelItemCount(), 0);
        history()->undo();
        QCOMPARE(f.shape(), QStringLiteral("Work(A,B,D),Home(C)"));
        QTRY_COMPARE(tree->topLevelItemCount(), 1);

        selectDuplicates(tree, {QStringLiteral("A"), QStringLiteral("C")});
        click(window, "DeleteButton");
        QCOMPARE(history()->count(), steps + 1);
        QCOMPARE(f.shape(), QStringLiteral("Work(B,D),Home"));
        history()->undo();
        QCOMPARE(f.shape(), QStringLiteral("Work(A,B,D),Home(C)"));

        // The menu again brings the same window.
        f.trigger("FindDuplicates1");
        QCOMPARE(f.form->findChildren<DuplicatesWindow *>().size(), 1);
    }

    // After Accept the status bar says where else the address is filed, each place once; nothing when
    // nowhere.
    void acceptNotesDuplicate()
    {
        buildDuplicates();
        auto *status = f.form->findChild<QStatusBar *>(QStringLiteral("StatusBar"));
        f.form->selection()->select(f.find(QStringLiteral("Home")));
        f.focusTree();
        f.answerEditor(QStringLiteral("New"), QStringLiteral("example.org/x"), QStringLiteral("Http"));
        f.trigger("Add1");
        QVERIFY(f.find(QStringLiteral("Home/New")).isValid());
        QCOMPARE(status->currentMessage(), QStringLiteral("Also filed under Work and Home"));

        f.form->selection()->select(f.find(QStringLiteral("Work/D")));
        f.focusTree();
        status->clearMessage();
        f.answerEditor(QStringLiteral("D"), QStringLiteral("example.org/z"), QStringLiteral("Http"));
        f.trigger("Edit1");
        QCOMPARE(lines(QStringLiteral("Work/D")).value(1), QStringLiteral("example.org/z"));
        // Filed nowhere else: the bar shows the item's new address, as for any selection.
        QCOMPARE(status->currentMessage(), QStringLiteral("example.org/z"));

        f.form->selection()->select(f.find(QStringLiteral("Work/D")));
        f.focusTree();
        f.answerEditor(QStringLiteral("D"), QStringLiteral("example.org/x"), QStringLiteral("Http"));
        f.trigger("Edit1");
        QCOMPARE(status->currentMessage(), QStringLiteral("Also filed under Work and Home"));
    }

    // A save that could not keep the old file's owner says so in a warning naming the file.
    void saveWarnsAboutOwner()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("theirs.lqy"));
        buildDuplicates();
        f.dialogs->fileNames.enqueue(path);
        f.trigger("SaveAs1");
        QCOMPARE(f.form->currentFile(), path);
        // The first save must be silent, so that the single message counted later can only come
        // from the second.
        QVERIFY(f.dialogs->messages.isEmpty());
        // A null result means the owner can be changed here. The skip comes after the plain save,
        // so that part is tested everywhere.
        if (const char *why = otheruser::unavailable())
            QSKIP(why);
        QVERIFY(otheruser::giveAway(path));
        f.form->document()->setModified(true);
        AtomicFile::setOwnerChangeRefused(true, true);
        f.trigger("SaveItem");
        // The switch is static and outlives this test, so it is reset before the checks, which
        // return early on failure.
        AtomicFile::setOwnerChangeRefused(false);
        QVERIFY(!f.form->isModified());
        QCOMPARE(f.dialogs->messages.size(), 1);
        const Dialogs::MessageRequest &box = f.dialogs->messages.constFirst();
        QCOMPARE(box.icon, QMessageBox::Warning);
        QVERIFY2(box.text.contains(QDir::toNativeSeparators(path)), qPrintable(box.text));
        QVERIFY2(box.text.contains(QLatin1String("nobody")), qPrintable(box.text));
    }
};

// Supplies a main() with the QApplication that the widgets need.
QTEST_MAIN(TstTools)
#include "tst_tools.moc"
