// Tests of the link check window against a loopback server: the table and its filter, progress and
// Cancel, the signals of the actions, stale rows and the saved report.
#include "EditingFixture.h"
#include "LinkCheckWindow.h"
#include "LoopbackHttpServer.h"
#include "NotebookModel.h"
#include "OpenFileLimitForTest.h"
#include "TestDialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

// Runs the link check window over a small notebook whose web addresses lead to a server on the
// loopback interface, so the outcome of a check is known beforehand. The server and its routes are
// set up once; the notebook and the test dialogs are made afresh before each test, because tests
// add, change and delete items. Many tests let runWindow() finish a check and then read the table,
// the buttons and the signals. The cancelling test and the large one start their own check and act
// while it runs; the large one also uses its own fixture and server.
class TstLinkCheckWindow : public QObject
{
    Q_OBJECT

private:
    LoopbackHttpServer m_server;
    // Filled by initTestCase(); zero means that the server is not listening. The item addresses
    // contain it, so it must be known before init() builds the notebook.
    quint16 m_port = 0;
    std::unique_ptr<NotebookModel> m_model;
    std::unique_ptr<TestDialogs> m_dialogs;
    // Plain indexes into m_model, not persistent ones: init() takes them anew, and after a test
    // removes rows they must not be used again.
    QModelIndex m_work, m_ok, m_missing, m_moved, m_mail, m_below;

    QString url(const char *path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(QLatin1String(path));
    }
    // The list is in the order title, address, kind; staleRows() changes the last two through
    // LineAddress and LineType. The index returned can serve as the parent of a further item.
    QModelIndex item(const QModelIndex &parent, const QString &title, const QString &address,
                     const QString &kind = QStringLiteral("Http"))
    {
        return m_model->addItemNode(title, parent, QStringList{title, address, kind});
    }
    // Reads the view's own model, so rows that the filter hides are missing and the texts come in
    // the order of the model's rows.
    static QStringList column(const QTableView *view, int column)
    {
        QStringList texts;
        for (int r = 0; r < view->model()->rowCount(); ++r)
            texts << view->model()->index(r, column).data().toString();
        return texts;
    }
    // The old selection goes first, so the buttons react to the named row alone. A path that is
    // not in the filtered table leaves nothing selected. The Rows flag widens the selection to the
    // full row, which selectedRows() needs in order to report it.
    static void selectRowOf(QTableView *view, const QString &path)
    {
        view->clearSelection();
        for (int r = 0; r < view->model()->rowCount(); ++r)
            if (view->model()->index(r, LinkCheckTableModel::ItemColumn).data().toString() == path)
                view->selectionModel()->select(view->model()->index(r, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // An invalid root, the default, checks the whole notebook. A check that does not end within 20
    // seconds gives a warning instead of a failure here, because QVERIFY returns without a value
    // and cannot stand in a function that returns one; the comparisons of the calling test then
    // fail.
    std::unique_ptr<LinkCheckWindow> runWindow(const QModelIndex &root = {})
    {
        auto window = std::make_unique<LinkCheckWindow>(m_model.get(), root);
        LinkChecker::Options options;
        options.timeoutMs = 2000;
        window->setOptions(options);
        window->show();
        // The spy is connected before start(), so that no finished signal can slip by before
        // wait() listens for it.
        QSignalSpy finished(&window->checker(), &LinkChecker::finished);
        window->start();
        if (!finished.wait(20000))
            qWarning("the check did not finish");
        return window;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Keeps the paths from QStandardPaths apart from the user's real settings and data.
        QStandardPaths::setTestModeEnabled(true);
        m_port = m_server.listen();
        QVERIFY(m_port);
        LoopbackHttpServer::Route route;
        m_server.setRoute("/ok", route);
        route.status = 404;
        m_server.setRoute("/missing", route);
        route.status = 301;
        route.location = "https://127.0.0.1:1/new";
        m_server.setRoute("/moved", route);
        route.location = "/ok";
        m_server.setRoute("/moved-here", route);
        // A new object, so that neither the status 301 nor the location set above carries over.
        LoopbackHttpServer::Route silent;
        silent.neverAnswer = true;
        m_server.setRoute("/silent", silent);
    }
    // Builds the folder Work with five items, one of them below another. The expected rows follow
    // the order of the tree: Fine, Lost, Lost / Below, Moved, Mail.
    void init()
    {
        m_dialogs = std::make_unique<TestDialogs>();
        m_model = std::make_unique<NotebookModel>();
        m_work = m_model->addModel(QStringLiteral("Work"));
        m_ok = item(m_work, QStringLiteral("Fine"), url("/ok"));
        m_missing = item(m_work, QStringLiteral("Lost"), url("/missing"));
        m_below = item(m_missing, QStringLiteral("Below"), url("/missing"));
        // Written without a scheme on purpose: actions() checks that the new address is offered in
        // the same form.
        m_moved =
            item(m_work, QStringLiteral("Moved"), QStringLiteral("127.0.0.1:%1/moved-here").arg(m_port));
        // A mail address is not requested from the server. It still counts as one of the five
        // items and ends as "Not checked".
        m_mail =
            item(m_work, QStringLiteral("Mail"), QStringLiteral("me@example.org"), QStringLiteral("Email"));
    }
    // The windows are local to the tests and already gone here, so none of them outlives the model
    // it points to. Resetting an empty pointer does nothing, which matters after
    // saveDuringLargeCheck(), where the dialogs are released early.
    void cleanup()
    {
        m_model.reset();
        m_dialogs.reset();
    }

    void tableAndFilter()
    {
        auto window = runWindow();
        auto *view = window->findChild<QTableView *>(QStringLiteral("Results"));
        auto *filter = window->findChild<QComboBox *>(QStringLiteral("StatusFilter"));
        QVERIFY(view && filter);
        // Done: the problems are shown.
        QCOMPARE(filter->currentText(), QStringLiteral("Problems only"));
        // Fine is left out because it is OK, and Mail because an item that was not checked is no
        // problem.
        QCOMPARE(column(view, LinkCheckTableModel::ItemColumn),
                 (QStringList{"Work / Lost", "Work / Lost / Below", "Work / Moved"}));
        QCOMPARE(column(view, LinkCheckTableModel::StatusColumn),
                 (QStringList{"Not found", "Not found", "Moved"}));
        // A moved row shows the redirect's code apart from the final one.
        QCOMPARE(column(view, LinkCheckTableModel::CodeColumn),
                 (QStringList{"404", "404", QStringLiteral("301 \u2192 200")}));
        QCOMPARE(window->windowTitle(), QStringLiteral("Check Links - Whole Notebook"));
        // Counted as the command line counts.
        QCOMPARE(window->findChild<QLabel *>(QStringLiteral("Summary"))->text(),
                 QStringLiteral("5 items checked: 2 broken, 1 moved"));
        QCOMPARE(column(view, LinkCheckTableModel::FinalColumn).last(), url("/ok"));

        filter->setCurrentIndex(filter->findText(QStringLiteral("All")));
        QCOMPARE(view->model()->rowCount(), 5);
        QCOMPARE(column(view, LinkCheckTableModel::StatusColumn).last(), QStringLiteral("Not checked"));
        filter->setCurrentIndex(filter->findText(QStringLiteral("OK")));
        QCOMPARE(column(view, LinkCheckTableModel::ItemColumn), QStringList{"Work / Fine"});
        auto *progress = window->findChild<QProgressBar *>(QStringLiteral("Progress"));
        // The mail item counts as done although nothing was requested for it; otherwise the bar
        // would stop at 4 of 5.
        QCOMPARE(progress->value(), 5);
        QCOMPARE(progress->maximum(), 5);
        QVERIFY(!window->findChild<QPushButton *>(QStringLiteral("CancelButton"))->isEnabled());
    }

    void subtree()
    {
        auto window = runWindow(m_missing);
        // The root counts as well: Lost itself and Below.
        QCOMPARE(window->checker().results().size(), size_t(2));
        QCOMPARE(window->windowTitle(), QStringLiteral("Check Links - Work / Lost"));
    }

    // Nothing is connected to the window's signals but the spies, so the notebook stays as it was
    // and the same rows can be used from step to step.
    void actions()
    {
        auto window = runWindow();
        auto *view = window->findChild<QTableView *>(QStringLiteral("Results"));
        auto *useNew = window->findChild<QPushButton *>(QStringLiteral("UseNewAddressButton"));
        auto *remove = window->findChild<QPushButton *>(QStringLiteral("DeleteItemsButton"));
        QSignalSpy changes(window.get(), &LinkCheckWindow::useNewAddressRequested);
        QSignalSpy deletions(window.get(), &LinkCheckWindow::deleteItemsRequested);
        QSignalSpy selections(window.get(), &LinkCheckWindow::selectNodeRequested);

        selectRowOf(view, QStringLiteral("Work / Lost"));
        // A page that was not found has no new address to take over, but its item can be deleted.
        QVERIFY(!useNew->isEnabled());
        QVERIFY(remove->isEnabled());
        // The item below a deleted one goes with it: only the upper one is named.
        view->selectAll();
        QTest::mouseClick(remove, Qt::LeftButton);
        QCOMPARE(deletions.count(), 1);
        // Three rows are selected, Lost, Below and Moved, and two nodes are named.
        const auto nodes = deletions.at(0).at(0).value<QList<NotebookNode *>>();
        QCOMPARE(nodes,
                 (QList<NotebookNode *>{m_model->nodeFromIndex(m_missing), m_model->nodeFromIndex(m_moved)}));

        selectRowOf(view, QStringLiteral("Work / Moved"));
        QVERIFY(useNew->isEnabled());
        QTest::mouseClick(useNew, Qt::LeftButton);
        QCOMPARE(changes.count(), 1);
        const auto list = changes.at(0).at(0).value<QList<LinkAddressChange>>();
        QCOMPARE(list.size(), 1);
        QCOMPARE(list[0].node, m_model->nodeFromIndex(m_moved));
        // Written as the old one was, without its scheme; the kind follows the scheme.
        QCOMPARE(list[0].address, QStringLiteral("127.0.0.1:%1/ok").arg(m_port));
        QCOMPARE(list[0].kind, QStringLiteral("Http"));

        const QModelIndex row = view->selectionModel()->selectedRows().constFirst();
        const QRect rect = view->visualRect(row);
        // The single click comes first, as with a real mouse; the count of 1 below shows that it
        // does not select the node by itself. The rectangle is in viewport coordinates, so the
        // clicks go to the viewport and not to the view.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, rect.center());
        QCOMPARE(selections.count(), 1);
        QCOMPARE(selections.at(0).at(0).value<NotebookNode *>(), m_model->nodeFromIndex(m_moved));

        // Return on a row does what the double click does.
        selectRowOf(view, QStringLiteral("Work / Lost"));
        // Keys act on the current index, and selecting through the selection model does not move
        // it.
        view->setCurrentIndex(view->selectionModel()->selectedRows().constFirst());
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(selections.count(), 2);
        QCOMPARE(selections.at(1).at(0).value<NotebookNode *>(), m_model->nodeFromIndex(m_missing));
    }

    // Each letter of Alt reaches one control; the window fits a screen of 700 points across and
    // opens within the available area.
    void lettersAndSize()
    {
        auto window = runWindow();
        // Collects the texts under their Alt key, so a list of two or more is a clash and the
        // failure message can name the texts involved. Labels count when they have a buddy, since
        // only then does their letter move the focus.
        QMap<QString, QStringList> letters;
        for (const QLabel *label : window->findChildren<QLabel *>())
            if (label->buddy())
                letters[QKeySequence::mnemonic(label->text()).toString()] << label->text();
        for (const QPushButton *button : window->findChildren<QPushButton *>())
            if (!QKeySequence::mnemonic(button->text()).isEmpty())
                letters[QKeySequence::mnemonic(button->text()).toString()] << button->text();
        for (auto it = letters.cbegin(); it != letters.cend(); ++it)
            QVERIFY2(it.value().size() == 1, qPrintable(it.value().join(QStringLiteral(", "))));
        QVERIFY2(window->minimumSizeHint().width() <= 700,
                 qPrintable(QString::number(window->minimumSizeHint().width())));
        QVERIFY2(window->screen()->availableGeometry().contains(window->frameGeometry()),
                 qPrintable(QStringLiteral("%1 x %2")
                                .arg(window->frameGeometry().width())
                                .arg(window->frameGeometry().height())));
    }

    // The window's own connections as the main window would make them, and stale rows afterwards.
    void staleRows()
    {
        auto window = runWindow();
        auto *view = window->findChild<QTableView *>(QStringLiteral("Results"));
        auto *useNew = window->findChild<QPushButton *>(QStringLiteral("UseNewAddressButton"));
        auto *remove = window->findChild<QPushButton *>(QStringLiteral("DeleteItemsButton"));
        connect(window.get(), &LinkCheckWindow::useNewAddressRequested, this,
                [this](const QList<LinkAddressChange> &c) {
                    // The change goes through the model and not straight into the node; the row in
                    // the window must then turn stale without a new check.
                    for (const LinkAddressChange &change : c) {
                        const QModelIndex index = m_model->indexFromNode(change.node);
                        QStringList list = *change.node->detailList();
                        list[LineAddress] = change.address;
                        list[LineType] = change.kind;
                        m_model->setDetailList(index, list);
                    }
                });
        connect(window.get(), &LinkCheckWindow::deleteItemsRequested, this,
                [this](const QList<NotebookNode *> &nodes) {
                    // The list names upper nodes alone, as actions() checks, so no later entry
                    // lies below a node already removed.
                    for (NotebookNode *node : nodes)
                        m_model->removeNode(m_model->indexFromNode(node));
                });
        selectRowOf(view, QStringLiteral("Work / Moved"));
        QTest::mouseClick(useNew, Qt::LeftButton);
        QCOMPARE(m_model->nodeFromIndex(m_moved)->line(LineAddress),
                 QStringLiteral("127.0.0.1:%1/ok").arg(m_port));
        QCOMPARE(column(view, LinkCheckTableModel::StatusColumn).last(),
                 QStringLiteral("Moved (item changed since)"));
        // A stale row offers no action.
        QVERIFY(!useNew->isEnabled());
        QVERIFY(!remove->isEnabled());

        selectRowOf(view, QStringLiteral("Work / Lost"));
        QTest::mouseClick(remove, Qt::LeftButton);
        // Below was not named in the signal, yet its row turns stale too, since it went with its
        // parent.
        QCOMPARE(column(view, LinkCheckTableModel::StatusColumn).mid(0, 2),
                 (QStringList{"Not found (item deleted since)", "Not found (item deleted since)"}));
        QVERIFY(!remove->isEnabled());
    }

    void cancelWhileRunning()
    {
        // Added after Mail, so it is the sixth item and the last result, which back() reads below.
        item(m_work, QStringLiteral("Silent"), url("/silent"));
        // Not through runWindow(), which would wait for the check to finish.
        LinkCheckWindow window(m_model.get());
        window.show();
        window.start();
        auto *cancel = window.findChild<QPushButton *>(QStringLiteral("CancelButton"));
        QVERIFY(cancel->isEnabled());
        QVERIFY(window.isRunning());
        // The window answers while the check runs; only the silent item is left.
        QTRY_COMPARE_WITH_TIMEOUT(window.checker().doneCount(), 5, 20000);
        QTest::mouseClick(cancel, Qt::LeftButton);
        QVERIFY(!window.isRunning());
        QVERIFY(!cancel->isEnabled());
        // Mail has this status as well, but it was done; the summary therefore counts 1 item as
        // not checked, not 2.
        QCOMPARE(window.checker().results().back().status, LinkStatus::NotChecked);
        QCOMPARE(window.findChild<QLabel *>(QStringLiteral("Summary"))->text(),
                 QStringLiteral("Cancelled, 1 item not checked: 2 broken, 1 moved"));

        // Closing the window ends a check under way.
        window.start();
        // The silent item keeps this second check from ending by itself before close() is called.
        QVERIFY(window.isRunning());
        window.close();
        QVERIFY(!window.isRunning());
    }

    // existing() finds the window of a notebook while it lives and gives null before and after;
    // the inner block ends its life.
    void oneWindowPerNotebook()
    {
        QVERIFY(!LinkCheckWindow::existing(m_model.get()));
        {
            LinkCheckWindow window(m_model.get());
            QCOMPARE(LinkCheckWindow::existing(m_model.get()), &window);
        }
        QVERIFY(!LinkCheckWindow::existing(m_model.get()));
    }

    // A check of 1,200 hosts from the Tools menu under a soft limit of 256 open files: a Save while it
    // runs succeeds, and no result is a false network error.
    void saveDuringLargeCheck()
    {
        // The fixture brings its own dialogs, so the ones from init() are released first.
        m_dialogs.reset();
        EditingFixture f;
        f.setUp();
        LoopbackHttpServer server;
        server.startThread();
        // Listens on all interfaces, because the items use many different 127.0.x.y addresses and
        // not just 127.0.0.1.
        const quint16 port = server.listen(QStringLiteral("0.0.0.0"));
        QVERIFY(port);
        server.setDelay(5);
        const QModelIndex many = f.form->AddModel(QStringLiteral("Many"));
        for (int i = 0; i < 1200; ++i) {
            const QString title = QStringLiteral("Host %1").arg(i, 4, 10, QLatin1Char('0'));
            f.form->AddItemNode(
                title, many,
                QStringList{
                    title,
                    QStringLiteral("http://127.0.%1.%2:%3/page").arg(1 + i / 250).arg(1 + i % 250).arg(port),
                    QStringLiteral("Http")});
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("many.lqy"));
        // The answer is queued before the action, because the file dialog asks for it while
        // trigger() runs.
        f.dialogs->fileNames.enqueue(path);
        f.trigger("SaveAs1");
        QCOMPARE(f.form->currentFile(), path);

        OpenFileLimitForTest limit;
        QVERIFY(limit.isKnown());
        // A soft limit already below 256 is kept, so the call lowers the limit or leaves it but
        // does not raise it.
        QVERIFY(limit.setSoft(std::min<rlim_t>(limit.saved().rlim_cur, 256)));

        f.trigger("CheckLinks1");
        LinkCheckWindow *window = LinkCheckWindow::existing(f.notebook());
        QVERIFY(window);
        // At 300 more hosts are done than files may be open at once, and up to 900 are still to
        // come, so the Save falls into a busy check.
        QTRY_VERIFY_WITH_TIMEOUT(window->checker().doneCount() >= 300, 30000);
        // Gives Save something to write; the flag must be cleared afterwards.
        f.form->document()->setModified(true);
        f.trigger("SaveItem");
        QVERIFY(!f.form->isModified());
        QVERIFY2(f.dialogs->messages.isEmpty(), qPrintable(f.dialogs->messages.value(0).text));
        QTRY_VERIFY_WITH_TIMEOUT(!window->isRunning(), 60000);
        int ok = 0;
        for (const LinkCheckResult &r : window->checker().results())
            ok += r.status == LinkStatus::Ok ? 1 : 0;
        // One false network error would already make this 1199 or less.
        QCOMPARE(ok, 1200);
        f.tearDown();
    }

    // The ending of the file name decides the format. The 2 in the JSON start is the number of
    // broken links, as in the summary of tableAndFilter().
    void saveReport_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("start");
        QTest::newRow("csv") << "links.csv" << QByteArray("path,address,");
        QTest::newRow("json") << "links.json" << QByteArray("{\"broken\":2,");
    }
    void saveReport()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, start);
        auto window = runWindow();
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        m_dialogs->fileNames.enqueue(path);
        QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("SaveReportButton")),
                          Qt::LeftButton);
        QCOMPARE(m_dialogs->fileRequests.size(), 1);
        QVERIFY(m_dialogs->fileRequests[0].save);
        QFile report(path);
        QVERIFY(report.open(QIODevice::ReadOnly));
        QVERIFY(report.readAll().startsWith(start));
        // A report that was saved raises no message, so the count of 1 below belongs to the failed
        // attempt alone.
        QVERIFY(m_dialogs->messages.isEmpty());

        // A folder that is not there: the message names the file.
        m_dialogs->fileNames.enqueue(dir.filePath(QStringLiteral("none/") + name));
        QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("SaveReportButton")),
                          Qt::LeftButton);
        QCOMPARE(m_dialogs->messages.size(), 1);
        QVERIFY(m_dialogs->messages[0].text.contains(name));
    }
};

QTEST_MAIN(TstLinkCheckWindow)
#include "tst_linkcheckwindow.moc"
