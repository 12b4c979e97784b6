// Tests of Connect: the guards, the type mapping, the kept scheme, the failure box, incomplete items,
// and a run through the default opener with a stand-in xdg-open on PATH.
#include "TMainForm.h"
#include "TURL.h"
#include "TestDialogs.h"
#include "TreeSelection.h"
#include "WindowActions.h"

#include <QAction>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QUndoStack>

// Drives the main form's Connect1 action and checks what reaches the opener. init() installs a
// fake opener that appends each address to m_requests and returns m_answer, so a typical test adds
// items under the one model, connects to them, then reads the requests, the captured message boxes
// and the state of URL1. A fresh form is built for every test and data row, which puts the scheme
// back to telnet. Tests of late answers or of the default opener replace the fake inside their own
// body. The form has to go before the dialogs it reports to, and cleanup() resets the opener last.
class TstConnect : public QObject
{
    Q_OBJECT

private:
    // Addresses handed to the fake opener, in call order. Its other arguments are not recorded.
    QStringList m_requests;
    // Read by the fake opener at the moment of each call, so a test can change the outcome between
    // two connects.
    int m_answer = ShellOpenAccepted;
    std::unique_ptr<TMainForm> m_form;
    // Created before the form and released after it, so boxes are captured for the form's whole
    // life.
    std::unique_ptr<TestDialogs> m_dialogs;
    // Parent of the items the tests add. A plain QModelIndex does not follow row moves, so a test
    // that inserts or removes rows ahead of this model must fetch it again.
    QModelIndex m_model;

    // The detail list is positional: title, address, type, then a line holding one blank. The
    // title goes in twice, as the node's name and as the first line.
    QModelIndex addItem(const QString &title, const QString &address, const QString &type)
    {
        return m_form->AddItemNode(title, m_model, QStringList{title, address, type, QStringLiteral(" ")});
    }
    // Connect works on the current item, so the selection has to come first. It stays on that item
    // afterwards.
    void connectTo(const QModelIndex &index)
    {
        m_form->selection()->select(index);
        m_form->findChild<QAction *>(QStringLiteral("Connect1"))->trigger();
    }
    // Looked up by name on each call because init() replaces the form, which would leave a stored
    // pointer dangling.
    TURL *url1() const { return m_form->findChild<TURL *>(QStringLiteral("URL1")); }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init()
    {
        // One test object serves all tests and data rows, so requests and answer from the row
        // before must be cleared here.
        m_requests.clear();
        m_answer = ShellOpenAccepted;
        // The lambda captures this and reads the members when called, not when installed.
        setShellOpener([this](const QString &file, const QString &, const QString &, int) {
            m_requests << file;
            return m_answer;
        });
        m_dialogs = std::make_unique<TestDialogs>();
        m_form = std::make_unique<TMainForm>();
        m_form->show();
        // The tree must really be visible, since Connect does nothing while it is hidden (see
        // guardsDoNothing).
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        m_model = m_form->AddModel(QStringLiteral("Linquary"));
    }
    void cleanup()
    {
        // The reverse of init(): anything the form still reports while closing finds the dialogs
        // and the opener in place.
        m_form.reset();
        m_dialogs.reset();
        setShellOpener({});
    }

    // The starting state on which the telnet rows of mapping and the last check of guardsDoNothing
    // rely.
    void launcherStartsWithTelnet()
    {
        QVERIFY(url1());
        QCOMPARE(url1()->URLType(), utTelnet);
        QVERIFY(url1()->URL().isEmpty());
        QVERIFY(m_form->connectURL().isEmpty());
    }

    // The type is compared exactly, so case and blanks count. Email and Telnet get a prefix
    // without slashes, the other known types one with "//".
    void mapping_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Http") << "Http"
                              << "http://abc";
        QTest::newRow("Ftp") << "Ftp"
                             << "ftp://abc";
        QTest::newRow("Email") << "Email"
                               << "mailto:abc";
        QTest::newRow("Gopher") << "Gopher"
                                << "gopher://abc";
        QTest::newRow("Telnet") << "Telnet"
                                << "telnet:abc";
        QTest::newRow("Https") << "Https"
                               << "https://abc";
        // Nothing else matches: the first Connect keeps the telnet scheme it starts with.
        QTest::newRow("lower case") << "http"
                                    << "telnet:abc";
        QTest::newRow("upper case") << "HTTP"
                                    << "telnet:abc";
        QTest::newRow("trailing blank") << "Http "
                                        << "telnet:abc";
        QTest::newRow("empty") << ""
                               << "telnet:abc";
        QTest::newRow("File") << "File"
                              << "telnet:abc";
    }
    void mapping()
    {
        QFETCH(QString, type);
        QFETCH(QString, expected);
        connectTo(addItem(QStringLiteral("Item"), QStringLiteral("abc"), type));
        QCOMPARE(m_requests, QStringList{expected});
        // The prefix exists only in the request; the form and the launcher keep the bare address.
        QCOMPARE(m_form->connectURL(), QStringLiteral("abc"));
        QCOMPARE(url1()->URL(), QStringLiteral("abc"));
        QVERIFY(m_dialogs->messages.isEmpty());
    }

    void schemeKeptAcrossConnects()
    {
        const QModelIndex http =
            addItem(QStringLiteral("Web"), QStringLiteral("example.org"), QStringLiteral("Http"));
        const QModelIndex other =
            addItem(QStringLiteral("Other"), QStringLiteral("host"), QStringLiteral("News"));
        const QModelIndex mail =
            addItem(QStringLiteral("Mail"), QStringLiteral("a@b"), QStringLiteral("Email"));
        connectTo(http);
        connectTo(other);
        connectTo(mail);
        connectTo(other);
        QCOMPARE(m_requests, (QStringList{"http://example.org", "http://host", "mailto:a@b", "mailto:host"}));
    }

    // An address that already begins with a scheme the launcher knows gets no second prefix.
    void addressNamingItsScheme_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Https typed whole") << "Https"
                                           << "https://example.org"
                                           << "https://example.org";
        // The address wins over the type: an https address under Http is not turned into http.
        QTest::newRow("Http holding https") << "Http"
                                            << "https://example.org/a"
                                            << "https://example.org/a";
        // Case is ignored when the scheme is recognised, but the address is passed on exactly as
        // typed.
        QTest::newRow("upper-case scheme") << "Http"
                                           << "HTTP://Example.org"
                                           << "HTTP://Example.org";
        QTest::newRow("Email with mailto") << "Email"
                                           << "mailto:a@b"
                                           << "mailto:a@b";
        // A known scheme need not be followed by "//".
        QTest::newRow("news") << "Http"
                              << "news:comp.lang.c"
                              << "news:comp.lang.c";
        QTest::newRow("telnet") << "Telnet"
                                << "telnet://host"
                                << "telnet://host";
        // A kind Connect has no scheme for, with the address naming its own (as imports and drops
        // keep them): opened as it stands rather than under the last connection's scheme.
        QTest::newRow("file link of kind File") << "File"
                                                << "file:///home/u/a%20b.html"
                                                << "file:///home/u/a%20b.html";
        QTest::newRow("irc link of kind Irc") << "Irc"
                                              << "irc://irc.example.org/#c"
                                              << "irc://irc.example.org/#c";
        // For an unknown type, "//" after the name is enough to count as a scheme, even for a name
        // Connect has no entry for.
        QTest::newRow("unknown kind, any scheme with //") << "Gemini"
                                                          << "gemini://example.org/"
                                                          << "gemini://example.org/";
        // Without "//" the name itself has to be a known scheme; otherwise "word:" could just as
        // well be a host with a port, as in hostAndPortTakeTheLastScheme.
        QTest::newRow("unknown kind, well-known scheme without //") << "Chat"
                                                                    << "xmpp:someone@example.org"
                                                                    << "xmpp:someone@example.org";
        // Not a scheme of the launcher's, or not at the start: the prefix still goes in front.
        QTest::newRow("unknown scheme") << "Http"
                                        << "irc://host"
                                        << "http://irc://host";
        // Only the beginning of the address is looked at, so a scheme inside a query does not
        // count.
        QTest::newRow("scheme inside") << "Http"
                                       << "example.org/?u=https://x"
                                       << "http://example.org/?u=https://x";
        // One slash is not enough for https, so the whole prefix is added in front of what was
        // typed.
        QTest::newRow("half a scheme") << "Https"
                                       << "https:/example.org"
                                       << "https://https:/example.org";
    }
    void addressNamingItsScheme()
    {
        QFETCH(QString, type);
        QFETCH(QString, address);
        QFETCH(QString, expected);
        connectTo(addItem(QStringLiteral("Item"), address, type));
        QCOMPARE(m_requests, QStringList{expected});
        // The stored address is not touched.
        QCOMPARE(m_form->connectURL(), address);
        QVERIFY(m_dialogs->messages.isEmpty());
    }

    // "word:" in front of a port is a host, not a scheme: an item of a kind Connect does not know
    // takes the last connection's scheme, as any such address does.
    void hostAndPortTakeTheLastScheme()
    {
        // Sets the scheme the next two connects inherit. Without this step they would go out under
        // the initial telnet.
        connectTo(addItem(QStringLiteral("Web"), QStringLiteral("example.org"), QStringLiteral("Http")));
        connectTo(
            addItem(QStringLiteral("Wiki"), QStringLiteral("intranet:8080/wiki"), QStringLiteral("Wiki")));
        connectTo(addItem(QStringLiteral("Printer"), QStringLiteral("myhost:631"), QStringLiteral("Cups")));
        QCOMPARE(m_requests, (QStringList{QStringLiteral("http://example.org"),
                                          QStringLiteral("http://intranet:8080/wiki"),
                                          QStringLiteral("http://myhost:631")}));
    }

    // The requests column counts calls to the opener, which tells a refusal by the opener from a
    // failure found before it is asked.
    void failureShowsBox_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("requests");
        QTest::addColumn<QString>("details");
        QTest::newRow("opener refuses")
            << "abc" << ShellOpenNoAssociation << 1
            << "Address: http://abc\nThe desktop has no program for this address.";
        QTest::newRow("no opener") << "abc" << ShellOpenNotFound << 1
                                   << "Address: http://abc\nThe desktop's opener could not be started.";
        // The opener would accept here, so the box can only come from Connect's own check of the
        // address, and no request is made.
        QTest::newRow("empty address") << "" << ShellOpenAccepted << 0 << "The item has no address.";
    }
    void failureShowsBox()
    {
        QFETCH(QString, address);
        QFETCH(int, answer);
        QFETCH(int, requests);
        m_answer = answer;
        const QModelIndex item = addItem(QStringLiteral("Item"), address, QStringLiteral("Http"));
        // Selected before the modified flag is read, so that a change caused by selecting alone
        // could not be blamed on Connect.
        m_form->selection()->select(item);
        const bool modified = m_form->isModified();
        connectTo(item);
        QCOMPARE(m_requests.size(), requests);
        QCOMPARE(m_dialogs->messages.size(), 1);
        const Dialogs::MessageRequest &box = m_dialogs->messages.constFirst();
        QCOMPARE(box.text, QStringLiteral("No Browser  ... !!"));
        QCOMPARE(box.caption, QStringLiteral("Error"));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QFETCH(QString, details);
        QCOMPARE(box.details, details);
        // The notebook is left as it was.
        QCOMPARE(m_form->isModified(), modified);
        QCOMPARE(m_form->selection()->current(), item);
        // The address and the Http scheme are taken over even when opening fails, including the
        // empty address for which the opener is never asked.
        QCOMPARE(m_form->connectURL(), address);
        QCOMPARE(url1()->URLType(), utHttp);
    }

    // Situations in which Connect must stay silent: no request, no box and no change to the
    // launcher.
    void guardsDoNothing_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::newRow("model selected") << "model";
        QTest::newRow("nothing selected") << "none";
        QTest::newRow("item without a detail list") << "nolist";
        QTest::newRow("tree hidden") << "hidden";
    }
    void guardsDoNothing()
    {
        QFETCH(QString, situation);
        const QModelIndex item =
            addItem(QStringLiteral("Item"), QStringLiteral("abc"), QStringLiteral("Http"));
        if (situation == u"model") {
            m_form->selection()->select(m_model);
        } else if (situation == u"none") {
            // An invalid index clears the selection.
            m_form->selection()->select({});
        } else if (situation == u"nolist") {
            // No detail list at all (nullopt) is a silent guard. An empty list is a different case
            // and brings up a box, as incompleteItemNamesIt shows.
            m_form->selection()->select(m_form->AddItemNode(QStringLiteral("Folder"), m_model, std::nullopt));
        } else {
            m_form->selection()->select(item);
            m_form->treeView()->hide();
        }
        // Not connectTo(), which would select an item and so undo the situation just set up.
        windowactions::trigger(*m_form, "Connect1");
        QVERIFY(m_requests.isEmpty());
        QVERIFY(m_dialogs->messages.isEmpty());
        QVERIFY(m_form->connectURL().isEmpty());
        // In the hidden case an Http item is selected, so telnet here proves that its type was not
        // even taken over.
        QCOMPARE(url1()->URLType(), utTelnet);
    }

    // Connect needs the second line (address) and the third (type), and the box names the first of
    // these that is absent. With no lines at all it is still the address that is reported, not the
    // title.
    void incompleteItemNamesIt_data()
    {
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QString>("missing");
        QTest::newRow("no lines") << QStringList{} << "address";
        QTest::newRow("title only") << QStringList{"Broken"} << "address";
        QTest::newRow("no type") << QStringList{"Broken", "abc"} << "address type";
    }
    void incompleteItemNamesIt()
    {
        QFETCH(QStringList, list);
        QFETCH(QString, missing);
        connectTo(m_form->AddItemNode(QStringLiteral("Broken"), m_model, list));
        QVERIFY(m_requests.isEmpty());
        QCOMPARE(m_dialogs->messages.size(), 1);
        const Dialogs::MessageRequest &box = m_dialogs->messages.constFirst();
        QCOMPARE(box.caption, QStringLiteral("Linquary"));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QVERIFY2(box.text.contains(QStringLiteral("\"Broken\"")), qPrintable(box.text));
        // The colon is part of the match, so that "address" is not satisfied by a message about
        // "address type".
        QVERIFY2(box.text.contains(QStringLiteral(" has no ") + missing + QLatin1Char(':')),
                 qPrintable(box.text));
    }

    // Connect notes when it opened an item, and only then; that alone never asks to save.
    void openingNotesTheTimeWithoutAChange()
    {
        const QModelIndex item =
            addItem(QStringLiteral("Item"), QStringLiteral("abc"), QStringLiteral("Http"));
        const QModelIndex refused =
            addItem(QStringLiteral("Refused"), QStringLiteral("def"), QStringLiteral("Http"));
        // Adding the items changed the notebook. The flag is reset so that only Connect could set
        // it again before close().
        m_form->document()->setModified(false);
        const int steps = m_form->document()->history()->count();
        const NotebookNode *node = m_form->notebook()->nodeFromIndex(item);
        // Opening must move only the opened time; the modified time and the undo history stay as
        // they were.
        const qint64 changed = node->record().modified;
        const qint64 before = recordNow();
        connectTo(item);
        QCOMPARE(m_requests.size(), 1);
        // Polled rather than read once, so the test does not depend on the time being noted before
        // Connect returns.
        QTRY_VERIFY(node->record().opened >= before);
        QVERIFY(node->record().opened <= recordNow());
        QCOMPARE(node->record().modified, changed);
        m_answer = ShellOpenNoAssociation;
        connectTo(refused);
        QCOMPARE(m_form->notebook()->nodeFromIndex(refused)->record().opened, 0);
        // Drops the box of the refused item, so that the last check sees only what close() might
        // ask.
        m_dialogs->messages.clear();
        QVERIFY(!m_form->isModified());
        QCOMPARE(m_form->document()->history()->count(), steps);
        // A question about saving would turn up among the captured messages.
        QVERIFY(m_form->close());
        QVERIFY(m_dialogs->messages.isEmpty());
    }

    // Two items connected before the opener answered for the first: each answer notes its own item.
    void answersInAnyOrderNoteTheirOwnItems()
    {
        // Holds the callbacks unanswered, so the test decides when and in which order the answers
        // arrive.
        QList<ShellOpenDone> pending;
        // The returned value only says that the request was taken; the real outcome comes later
        // through done.
        setAsyncShellOpener([&](const QString &, const QString &, const QString &, int, ShellOpenDone done) {
            pending.append(std::move(done));
            return ShellOpenAccepted;
        });
        const NotebookModel *notebook = m_form->notebook();
        const QModelIndex first =
            addItem(QStringLiteral("First"), QStringLiteral("one.example"), QStringLiteral("Http"));
        const QModelIndex second =
            addItem(QStringLiteral("Second"), QStringLiteral("two.example"), QStringLiteral("Ftp"));
        connectTo(first);
        connectTo(second);
        QCOMPARE(pending.size(), 2);
        // Answered in reverse order: a note made on the item connected last or first, rather than
        // on the callback's own, would fail one of the checks below.
        pending.at(1)(ShellOpenAccepted);
        QVERIFY(notebook->nodeFromIndex(second)->record().opened > 0);
        QCOMPARE(notebook->nodeFromIndex(first)->record().opened, 0);
        pending.at(0)(ShellOpenAccepted);
        QVERIFY(notebook->nodeFromIndex(first)->record().opened > 0);
        QVERIFY(m_dialogs->messages.isEmpty());
    }

    // An opener that refuses only after Connect has returned: the box comes when the refusal does.
    void refusalKnownLaterShowsBox()
    {
        ShellOpenDone pending;
        setAsyncShellOpener([&](const QString &, const QString &, const QString &, int, ShellOpenDone done) {
            pending = std::move(done);
            return ShellOpenAccepted;
        });
        const QModelIndex item =
            addItem(QStringLiteral("Item"), QStringLiteral("abc"), QStringLiteral("Http"));
        const NotebookNode *node = m_form->notebook()->nodeFromIndex(item);
        connectTo(item);
        // Accepting the request is not yet success, so neither a box nor a time may appear before
        // the callback runs.
        QVERIFY(m_dialogs->messages.isEmpty());
        QVERIFY(pending);
        pending(ShellOpenNoAssociation);
        QCOMPARE(m_dialogs->messages.size(), 1);
        QCOMPARE(m_dialogs->messages.constFirst().text, QStringLiteral("No Browser  ... !!"));
        // Not opened: no time noted. Opened in the end: noted then, on the item that was connected.
        QCOMPARE(node->record().opened, 0);
        // Emptied so that the check after the second connect proves a new callback was handed
        // over.
        pending = {};
        connectTo(item);
        // Moves the selection away before the answer, so a note made on the current item would
        // land on the model instead.
        m_form->selection()->select(m_model);
        QVERIFY(pending);
        QCOMPARE(node->record().opened, 0);
        pending(ShellOpenAccepted);
        QVERIFY(node->record().opened > 0);
        QVERIFY(m_form->notebook()->nodeFromIndex(m_model)->record().opened == 0);
    }

    // The whole road: Connect, the default opener, a stand-in xdg-open first on PATH.
    void connectThroughDefaultOpener()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile script(dir.filePath(QStringLiteral("xdg-open")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // Writes the number of arguments and the first one to a file beside the script. A count of
        // 1 proves that blanks, quotes and & did not split the address or reach a shell.
        script.write("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"$(dirname \"$0\")/args\"\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Takes out the fake from init(), so that the default opener runs.
        setShellOpener({});
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(dir.path()) + ":/usr/bin:/bin");
        // Set up before connecting, or a quick finish could be missed.
        QSignalSpy finished(url1(), &TURL::launchFinished);
        connectTo(addItem(QStringLiteral("Example"), QStringLiteral("example.org/a b?c=1&d='2'"),
                          QStringLiteral("Http")));
        // Put back before waiting, so later tests see the real PATH even if the wait fails. The
        // launch must have looked up the program by now.
        qputenv("PATH", oldPath);

        // The file is read only after the launch has finished, so the script has had time to write
        // it.
        QTRY_COMPARE(finished.count(), 1);
        QVERIFY(m_dialogs->messages.isEmpty());
        QFile args(dir.filePath(QStringLiteral("args")));
        QVERIFY(args.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(args.readAll()), QStringLiteral("1\nhttp://example.org/a b?c=1&d='2'\n"));
    }
};

// Widgets need a QApplication, which this macro creates.
QTEST_MAIN(TstConnect)
#include "tst_connect.moc"
