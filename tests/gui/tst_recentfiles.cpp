// Tests of the recent-files list: order, the ten entries and their texts, the settings, the window's use.
#include "MRUManager.h"
#include "NotebookIO.h"
#include "TMainForm.h"
#include "TestDialogs.h"
#include "WindowActions.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Returns the raw action texts from top to bottom, with the accelerator's ampersand and the tab
// before the name still in them, so the tests can check both.
QStringList captions(const QMenu &menu)
{
    QStringList list;
    for (const QAction *action : menu.actions())
        list.append(action->text());
    return list;
}

// The status tip carries the plain file name, without accelerator or doubled ampersands, in the
// same order as captions().
QStringList statusTips(const QMenu &menu)
{
    QStringList list;
    for (const QAction *action : menu.actions())
        list.append(action->statusTip());
    return list;
}

// Only a name such as /notebooks/file1.lqy; no file is created for it, so tests using it rely on
// the list accepting names without a file behind them.
QString fileName(int i)
{
    return QStringLiteral("/notebooks/file%1.lqy").arg(i);
}
} // namespace

// The tests run one after another in one process and share the settings directory. init() empties
// the settings and makes new dialogs before each test, and cleanup() deletes the dialogs after it,
// so no test depends on what an earlier one saved. Most work on an MRUManager with a bare QMenu;
// the last ones drive a whole TMainForm.
class TstRecentFiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void sameNameTwiceIsKeptOnceOnTop();
    void elevenNamesKeepTheLastTen();
    void namesDifferingInCaseAreDifferentFiles();
    void submenuActionEnabledExactlyWhileNotEmpty();
    void ampersandShownAsItself();
    void choosingAnEntryReportsItsName();
    void settingsRoundTrip();
    void windowLoadsTheListAtStart();
    void highlightedEntryShowsItsNameInTheStatusBar();
    void reOpenChosenFromTheMenuLoadsTheFile();

private:
    // Lives as long as the test object and deletes its directory with it, so the settings outlast
    // a single test but not the run.
    QTemporaryDir m_settingsDir;
    // Owned here: made in init(), deleted in cleanup() and null in between.
    TestDialogs *m_dialogs = nullptr;
};

void TstRecentFiles::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_settingsDir.isValid());
    // Must come before the first QSettings object is made, because setPath() does not affect
    // existing ones. Both formats are redirected, so the tests do not depend on which one is the
    // default.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settingsDir.path());
}

void TstRecentFiles::init()
{
    // Done before any window exists, since a window reads its list from these settings.
    // windowLoadsTheListAtStart() relies on finding them empty.
    QSettings().clear();
    m_dialogs = new TestDialogs;
}

void TstRecentFiles::cleanup()
{
    delete m_dialogs;
    m_dialogs = nullptr;
}

// Adding file 1 again moves it above file 2 instead of making a third entry. The digits belong to
// the positions, so file 1 gets &1 once more.
void TstRecentFiles::sameNameTwiceIsKeptOnceOnTop()
{
    QMenu menu;
    MRUManager manager(&menu);
    manager.add(fileName(1));
    manager.add(fileName(2));
    manager.add(fileName(1));
    QCOMPARE(manager.names(), QStringList({fileName(1), fileName(2)}));
    QCOMPARE(captions(menu),
             QStringList({QStringLiteral("&1\t") + fileName(1), QStringLiteral("&2\t") + fileName(2)}));
}

// The eleventh name pushes out the oldest, file 1, which leaves files 11 down to 2.
void TstRecentFiles::elevenNamesKeepTheLastTen()
{
    QMenu menu;
    MRUManager manager(&menu);
    for (int i = 1; i <= 11; ++i)
        manager.add(fileName(i));
    QStringList names;
    QStringList expectedCaptions;
    // One key for each position; the tenth takes the letter A, as the digits 1 to 9 are used up.
    const QString accelerators = QStringLiteral("123456789A");
    for (int i = 11; i >= 2; --i) {
        names.append(fileName(i));
        // Newest first: i = 11 takes at(0), which is 1, and i = 2 takes at(9), which is A.
        expectedCaptions.append(u'&' + accelerators.at(11 - i) + u'\t' + fileName(i));
    }
    QCOMPARE(manager.names(), names);
    QCOMPARE(captions(menu), expectedCaptions);
    QCOMPARE(captions(menu).last(), QStringLiteral("&A\t") + fileName(2));
    QCOMPARE(statusTips(menu), names);
}

void TstRecentFiles::namesDifferingInCaseAreDifferentFiles()
{
    QMenu menu;
    MRUManager manager(&menu);
    manager.add(QStringLiteral("/x/A.lqy"));
    manager.add(fileName(1));
    manager.add(QStringLiteral("/x/a.lqy"));
    QCOMPARE(manager.names(),
             QStringList({QStringLiteral("/x/a.lqy"), fileName(1), QStringLiteral("/x/A.lqy")}));
    // The same file spelled another way is still one entry, moved to the top.
    manager.add(QStringLiteral("/x/./A.lqy"));
    // The entry is kept in its cleaned spelling, without the "./", and the size stays at 3 because
    // it matched /x/A.lqy and not /x/a.lqy.
    QCOMPARE(manager.names().first(), QStringLiteral("/x/A.lqy"));
    QCOMPARE(manager.names().size(), 3);
    manager.remove(QStringLiteral("/x/a.lqy"));
    QCOMPARE(manager.names(), QStringList({QStringLiteral("/x/A.lqy"), fileName(1)}));
}

void TstRecentFiles::submenuActionEnabledExactlyWhileNotEmpty()
{
    QMenu menu;
    // Switched on by hand first, so the next check shows that constructing the manager on an empty
    // list disables it.
    menu.menuAction()->setEnabled(true);
    MRUManager manager(&menu);
    QVERIFY(!menu.menuAction()->isEnabled());
    manager.add(fileName(1));
    QVERIFY(menu.menuAction()->isEnabled());
    manager.remove(fileName(1));
    QVERIFY(!menu.menuAction()->isEnabled());
    manager.add(fileName(2));
    manager.clear();
    QVERIFY(!menu.menuAction()->isEnabled());
    QVERIFY(menu.actions().isEmpty());
}

// In a menu text a single & marks the accelerator, so one in the name must be doubled to be seen.
// The status tip is expected with the name unchanged.
void TstRecentFiles::ampersandShownAsItself()
{
    QMenu menu;
    MRUManager manager(&menu);
    manager.add(QStringLiteral("/r&d/plans.lqy"));
    QCOMPARE(captions(menu), QStringList{QStringLiteral("&1\t/r&&d/plans.lqy")});
    QCOMPARE(statusTips(menu), QStringList{QStringLiteral("/r&d/plans.lqy")});
}

void TstRecentFiles::choosingAnEntryReportsItsName()
{
    QMenu menu;
    MRUManager manager(&menu);
    manager.add(fileName(1), 0);
    manager.add(fileName(2), 7);
    QSignalSpy spy(&manager, &MRUManager::click);
    // File 2 was added last and stands at index 0, so index 1 is file 1 with the caption digit 2.
    // The signal carries the name, the caption and the number given to add(), in that order.
    menu.actions().at(1)->trigger();
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), fileName(1));
    QCOMPARE(spy.at(0).at(1).toString(), QStringLiteral("&2\t") + fileName(1));
    QCOMPARE(spy.at(0).at(2).toInt(), 0);
    menu.actions().at(0)->trigger();
    QCOMPARE(spy.at(1).at(2).toInt(), 7);
    // Choosing an entry leaves the order alone.
    QCOMPARE(manager.names(), QStringList({fileName(2), fileName(1)}));
}

// The first manager is gone before the second loads, so names, order and numbers can only have
// come from the settings.
void TstRecentFiles::settingsRoundTrip()
{
    {
        QMenu menu;
        MRUManager manager(&menu);
        for (int i = 1; i <= 3; ++i)
            manager.add(fileName(i), i);
        QSettings settings;
        manager.save(settings);
    }
    QMenu menu;
    MRUManager manager(&menu);
    QSettings settings;
    manager.load(settings);
    QCOMPARE(manager.names(), QStringList({fileName(3), fileName(2), fileName(1)}));
    QCOMPARE(manager.entries().at(0).userData, 3);
    QVERIFY(menu.menuAction()->isEnabled());

    // A shorter list replaces a longer one entirely.
    manager.remove(fileName(1));
    manager.remove(fileName(2));
    manager.save(settings);
    // Without a menu the manager still loads and holds its names. Had save() left the old second
    // and third entries behind, they would show up here.
    MRUManager reloaded(nullptr);
    reloaded.load(settings);
    QCOMPARE(reloaded.names(), QStringList{fileName(3)});
}

void TstRecentFiles::windowLoadsTheListAtStart()
{
    {
        TMainForm form;
        // With empty settings the action must be disabled. This window is destroyed before the
        // list below is written, so it cannot overwrite it.
        QVERIFY(!form.findChild<QAction *>(QStringLiteral("ReOpen1"))->isEnabled());
    }
    {
        QMenu menu;
        MRUManager manager(&menu);
        // File 2 goes in first so that file 1 ends up on top, as the captions below expect.
        manager.add(fileName(2));
        manager.add(fileName(1));
        QSettings settings;
        manager.save(settings);
    }
    TMainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(form.findChild<QAction *>(QStringLiteral("ReOpen1"))->isEnabled());
    auto *menu = form.findChild<QMenu *>(QStringLiteral("ReOpenMenu"));
    QCOMPARE(captions(*menu),
             QStringList({QStringLiteral("&1\t") + fileName(1), QStringLiteral("&2\t") + fileName(2)}));
}

void TstRecentFiles::highlightedEntryShowsItsNameInTheStatusBar()
{
    TMainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *manager = form.findChild<MRUManager *>(QStringLiteral("RUManager"));
    QVERIFY(manager);
    manager->add(fileName(1));
    auto *fileMenu = form.findChild<QMenu *>(QStringLiteral("mFile"));
    auto *reOpen = form.findChild<QMenu *>(QStringLiteral("ReOpenMenu"));
    // Through the menus as the keyboard goes: File, then Re-Open, then its entry.
    form.menuBar()->setActiveAction(fileMenu->menuAction());
    QTRY_VERIFY(fileMenu->isVisible());
    fileMenu->setActiveAction(reOpen->menuAction());
    // The Right key opens the submenu of the active action. Menus may appear with a delay, hence
    // the QTRY checks, which poll until the condition holds.
    QTest::keyClick(fileMenu, Qt::Key_Right);
    QTRY_VERIFY(reOpen->isVisible());
    // Making the entry active without triggering it sends its status tip to the window, so the
    // message is the bare file name and no file is opened.
    reOpen->setActiveAction(reOpen->actions().constFirst());
    QTRY_COMPARE(form.statusBar()->currentMessage(), fileName(1));
    fileMenu->close();
    form.menuBar()->setActiveAction(nullptr);
}

void TstRecentFiles::reOpenChosenFromTheMenuLoadsTheFile()
{
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("first.lqy"));
    const QString second = dir.filePath(QStringLiteral("second.lqy"));
    for (const QString &file : {first, second}) {
        NotebookNode root;
        // The node is named after its file, "first" or "second", so the notebook's first row later
        // tells which of the two was loaded.
        root.appendChild(std::make_unique<NotebookNode>(QFileInfo(file).baseName()));
        QVERIFY(NotebookIO().WriteNotebook(root, file));
    }
    TMainForm form;
    m_dialogs->fileNames = QQueue<std::optional<QString>>();
    // Both answers are queued before OpenItem is triggered twice. The second file is opened last
    // and heads the list, which puts the first at index 1.
    m_dialogs->fileNames.enqueue(first);
    m_dialogs->fileNames.enqueue(second);
    windowactions::trigger(form, "OpenItem");
    windowactions::trigger(form, "OpenItem");
    auto *reOpen = form.findChild<QMenu *>(QStringLiteral("ReOpenMenu"));
    reOpen->actions().at(1)->trigger();
    QCOMPARE(form.currentFile(), first);
    QCOMPARE(form.notebook()->index(0, 0).data().toString(), QStringLiteral("first"));
    QCOMPARE(form.displayedCaption(), QStringLiteral("Linquary - [%1]").arg(first));
    auto *manager = form.findChild<MRUManager *>(QStringLiteral("RUManager"));
    // Re-opening the first file leaves it in second place: choosing from the menu does not move an
    // entry to the top.
    QCOMPARE(manager->names(), QStringList({second, first}));
}

QTEST_MAIN(TstRecentFiles)
#include "tst_recentfiles.moc"
