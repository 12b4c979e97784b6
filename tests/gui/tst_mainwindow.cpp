// Tests of the main window: components, menus, toolbar, hints, caption, placement, pictures, errors.
#include "EmptyTreeInvitation.h"
#include "ImageList.h"
#include "LinquaryApplication.h"
#include "NodeIconDelegate.h"
#include "NotebookIO.h"
#include "SpeedBar.h"
#include "SpeedBarCustomizeDialog.h"
#include "TMainForm.h"
#include "TestDialogs.h"
#include "TreeSelection.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>
#include <QWindow>

#include <stdexcept>

namespace {
// Exposes the delegate's option building: what the tree draws for a node.
class DelegateProbe : public NodeIconDelegate
{
public:
    using NodeIconDelegate::initStyleOption;
    using NodeIconDelegate::NodeIconDelegate;
};

// An object whose event handler fails, as a command's handler may.
class FailingObject : public QObject
{
public:
    // Text of the exception that event() throws. The test sets it before sending the event and
    // then looks for the same text in the error box.
    QString message;
    bool event(QEvent *event) override
    {
        // Just the plain user event fails; other types take the normal path below. So one object
        // can first raise an error and then show that later events are still handled.
        if (event->type() == QEvent::User)
            throw std::runtime_error(message.toStdString());
        return QObject::event(event);
    }
};

// Gives the names in the widget's own order, not in the order of "known". Comparing the result
// with "known" therefore checks presence and order together: an action added twice or moved makes
// it fail, while actions outside "known" are passed over.
QStringList actionNames(const QWidget *widget, const QStringList &known)
{
    QStringList names;
    for (const QAction *action : widget->actions()) {
        if (known.contains(action->objectName()))
            names.append(action->objectName());
    }
    return names;
}

// QImage counts two images as different when their formats differ, even if the pixels look alike.
// Bringing both sides to ARGB32 makes a comparison depend on colour and alpha alone.
QImage imageOf(const QPixmap &pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

// A site icon: a square of one colour, as PNG bytes.
QByteArray pngOf(QColor colour, int size = 16)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    // The buffer writes directly into "bytes", so after the save the array already holds the PNG
    // and needs no copying out.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A node holds its record as a shared constant, so the icon is not edited in place: the record is
// copied, the copy gets the icon, and a new shared record replaces the old one through the model.
// The other fields keep their values.
void giveIcon(NotebookModel *notebook, const QModelIndex &index, const QByteArray &icon)
{
    NodeRecord record = notebook->nodeFromIndex(index)->record();
    record.icon = icon;
    notebook->setNodeRecord(index, std::make_shared<const NodeRecord>(record));
}
} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the slot of the same name. A test that needs a window builds its own on
// the stack, so what tests have in common is the settings directory and the dialog object, and
// init() renews the contents of both before each row.
class TstMainWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void componentsHaveTheirNames_data();
    void componentsHaveTheirNames();
    void componentsAreStackedInOrder();
    void startState();
    void menuBarTitles();
    void menuCommands_data();
    void menuCommands();
    void menusAndToolbarShareCommands();
    void toolbarItems_data();
    void toolbarItems();
    void toolbarSections();
    void hintRule_data();
    void hintRule();
    void tooltipsArePlainAndCentred();
    void rightClickSelectsTheNode();
    void statusTipsFollowTheHintText();
    void highlightedMenuEntryShowsItsStatusTip();
    void newGivesOneSelectedModel();
    void emptyTreeInvites();
    void lastNotebookOpensAtStartWhenAsked();
    void captionShowsOnlyTheLastPath();
    void placementIsRestoredAfterAnAllowedClose();
    void placementIsNotSavedWhenTheCloseIsStopped();
    void imageListHasSixTransparentPictures();
    void nodesShowNormalAndSelectedPictures_data();
    void nodesShowNormalAndSelectedPictures();
    void itemsShowTheirSiteIcons();
    void siteIconsAreReadOncePerPicture();
    void siteIconsAreReadForShownRowsOnly();
    void showSiteIconsIsRemembered();
    void selectionIsHiddenWithoutFocus();
    void customizeWindowIsOnePerBar();
    void customizeWindowLeavesTheToolbarReachable();
    void addedItemsTakeTheirOwnMnemonics();
    void placeholderInAPathIsShown();
    void barsOfferNoMenuThatHidesThem();
    void customizeWindowShowsAndHidesItems();
    void errorBoxFullStopRule_data();
    void errorBoxFullStopRule();
    void errorEscapingAHandlerReachesTheErrorBox();

private:
    // Holds the settings files during the run. It belongs to the test object, so the directory is
    // removed when that object is destroyed at the end of main().
    QTemporaryDir m_settingsDir;
    // Set between init() and cleanup(), null otherwise. Tests queue answers in it and read back
    // the messages the program wanted to show.
    TestDialogs *m_dialogs = nullptr;
};

void TstMainWindow::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_settingsDir.isValid());
    // setPath() affects QSettings objects made afterwards, so it has to run before init() makes
    // its first one. Both formats are redirected, whichever of them the program asks for.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settingsDir.path());
}

void TstMainWindow::init()
{
    // Runs before each data row too, so each row sees a first start with no stored placement,
    // options or recent notebooks. Tests of remembered settings must therefore build all their
    // windows inside one function.
    QSettings().clear();
    // The object is handed to no window, yet the program's messages arrive in it: constructing it
    // is enough to take over the dialogs. It must exist before a test does anything that could ask
    // a question.
    m_dialogs = new TestDialogs;
}

void TstMainWindow::cleanup()
{
    // Qt Test calls cleanup() also after a failed check has left the test early, so the dialog
    // object is released here and not at the end of the tests.
    delete m_dialogs;
    m_dialogs = nullptr;
}

void TstMainWindow::componentsHaveTheirNames_data()
{
    // Column names must match the QFETCH names in the test, and the values of a row must follow
    // the order of the columns. A plain string literal streamed into a row is stored as a QString.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    // clang-format off
    QTest::newRow("menu")         << "MainMenu"  << "QMenuBar";
    QTest::newRow("toolbar")      << "Toolbar"   << "SpeedBar";
    QTest::newRow("comment pane") << "Memo1"     << "QPlainTextEdit";
    QTest::newRow("divider")      << "Divider"   << "QSplitter";
    QTest::newRow("tree")         << "TreeView"  << "QTreeView";
    QTest::newRow("status bar")   << "StatusBar" << "QStatusBar";
    QTest::newRow("image list")   << "Small"     << "ImageList";
    // clang-format on
}

void TstMainWindow::componentsHaveTheirNames()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    TMainForm form;
    // Looked up as a plain QObject, not as the expected class, so that a missing name and a wrong
    // class fail at different checks with different messages.
    QObject *component = form.findChild<QObject *>(name);
    QVERIFY2(component, qPrintable(name));
    // inherits() also accepts subclasses, so a component may be a specialised version of the
    // listed class. On failure the message names the class it really has.
    QVERIFY2(component->inherits(className.toLatin1().constData()), component->metaObject()->className());
}

void TstMainWindow::componentsAreStackedInOrder()
{
    TMainForm form;
    form.show();
    // Geometry is read below, and the layouts have given the widgets their final places only once
    // the window is shown.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *divider = form.findChild<QSplitter *>(QStringLiteral("Divider"));
    QVERIFY(divider);
    QCOMPARE(divider->orientation(), Qt::Vertical);
    QCOMPARE(divider->widget(0)->objectName(), QStringLiteral("Memo1"));
    QCOMPARE(divider->widget(1)->objectName(), QStringLiteral("TreeView"));
    // Listed from top to bottom as they should appear. Handle 1 is the one between pane 0 and pane
    // 1; a splitter's handle 0 is hidden.
    const QList<QWidget *> stack = {form.menuBar(),
                                    form.findChild<QWidget *>(QStringLiteral("Toolbar")),
                                    form.findChild<QWidget *>(QStringLiteral("Memo1")),
                                    divider->handle(1),
                                    form.findChild<QWidget *>(QStringLiteral("TreeView")),
                                    form.findChild<QWidget *>(QStringLiteral("StatusBar"))};
    // Starts above the window, so that the menu bar passes with its top at 0. From then on each
    // top must be strictly greater than the one before.
    int previousTop = -1;
    for (QWidget *widget : stack) {
        QVERIFY(widget);
        // The widgets have different parents (Memo1 and TreeView sit inside the divider), so their
        // own y values cannot be compared. mapTo() brings them all into the form's coordinates.
        const int top = widget->mapTo(&form, QPoint(0, 0)).y();
        QVERIFY2(top > previousTop, qPrintable(widget->objectName()));
        QVERIFY2(widget->height() > 0, qPrintable(widget->objectName()));
        previousTop = top;
    }
    // The handle's drawn part; Qt widens a thin handle's grab area around it.
    QCOMPARE(divider->handle(1)->contentsRect().height(), 3);
}

// Depends on the settings being empty: a stored placement would change the sizes and the position
// checked here.
void TstMainWindow::startState()
{
    TMainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *memo = form.findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
    auto *status = form.findChild<QStatusBar *>(QStringLiteral("StatusBar"));
    auto *toolbar = form.findChild<QWidget *>(QStringLiteral("Toolbar"));
    QCOMPARE(form.notebook()->rowCount(), 0);
    QCOMPARE(form.currentFile(), QString());
    QVERIFY(!form.isModified());
    QCOMPARE(form.displayedCaption(), QStringLiteral("Linquary"));
    QCOMPARE(form.windowTitle(), QStringLiteral("Linquary"));
    QVERIFY(memo->isReadOnly());
    // An empty text document still has one block, so 1 is the count for no text.
    QCOMPARE(memo->document()->blockCount(), 1);
    QCOMPARE(memo->toPlainText(), QString());
    QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(memo->height(), 88);
    QCOMPARE(status->currentMessage(), QString());
    QVERIFY(status->font().bold());
    QCOMPARE(status->font().pixelSize(), 13);
    QCOMPARE(toolbar->height(), 65);
    QCOMPARE(form.treeView()->indentation(), 19);
    QVERIFY(form.treeView()->rootIsDecorated());
    // focusWidget() tells which child of the form holds the focus within the form, even if the
    // window is not the active one. Waiting for exposure is therefore enough here.
    QCOMPARE(form.focusWidget(), form.treeView());
    QCOMPARE(form.width(), 547);
    // The menu bar lies inside the form's height, so it is taken off first. Its height depends on
    // font and style, while the remaining 415 is fixed.
    QCOMPARE(form.height() - form.menuBar()->height(), 415);
    QCOMPARE(form.pos(), QPoint(260, 149));
    // With no settings there is no earlier notebook to offer, so the command starts disabled.
    QAction *reOpen = form.findChild<QAction *>(QStringLiteral("ReOpen1"));
    QVERIFY(reOpen);
    QVERIFY(!reOpen->isEnabled());
}

void TstMainWindow::menuBarTitles()
{
    TMainForm form;
    const QStringList menus = {QStringLiteral("mFile"), QStringLiteral("List1"), QStringLiteral("Help1")};
    QStringList titles;
    for (QAction *action : form.menuBar()->actions()) {
        // Only the three listed menus are compared, in menu bar order. Other menus, such as View1,
        // may stand between them without affecting the result.
        if (action->menu() && menus.contains(action->menu()->objectName()))
            titles.append(action->text());
    }
    QCOMPARE(titles, QStringList({QStringLiteral("&File"), QStringLiteral("Edit"), QStringLiteral("&Help")}));
}

void TstMainWindow::menuCommands_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QKeySequence>("shortcut");
    // An empty sequence equals the shortcut() of an action without a shortcut, so these rows also
    // check that no key was assigned.
    const QKeySequence none;
    // The desktop's own key for the command, or the usual one where the desktop has none.
    auto standard = [](QKeySequence::StandardKey key, QKeyCombination usual) {
        // The first binding is the primary one. Where keyBindings() returns an empty list, for
        // instance for SaveAs, the row expects the second argument instead, here Ctrl+Shift+S. The
        // emptiness test must come first because constFirst() needs an element.
        const QList<QKeySequence> keys = QKeySequence::keyBindings(key);
        return keys.isEmpty() ? QKeySequence(usual) : keys.constFirst();
    };
    const QKeySequence newKey = standard(QKeySequence::New, Qt::CTRL | Qt::Key_N);
    const QKeySequence openKey = standard(QKeySequence::Open, Qt::CTRL | Qt::Key_O);
    const QKeySequence saveKey = standard(QKeySequence::Save, Qt::CTRL | Qt::Key_S);
    const QKeySequence saveAsKey = standard(QKeySequence::SaveAs, Qt::CTRL | Qt::SHIFT | Qt::Key_S);
    const QKeySequence quitKey = standard(QKeySequence::Quit, Qt::CTRL | Qt::Key_Q);
    // clang-format off
    QTest::newRow("New")       << "mFile" << "NewItem"           << "&New"                  << newKey;
    QTest::newRow("Open")      << "mFile" << "OpenItem"          << "Open"                  << openKey;
    QTest::newRow("Re-Open")   << "mFile" << "ReOpen1"           << "Re-Open"               << none;
    QTest::newRow("Save")      << "mFile" << "SaveItem"          << "&Save"                 << saveKey;
    QTest::newRow("Save As")   << "mFile" << "SaveAs1"           << "&Save As"              << saveAsKey;
    // An empty caption marks a separator. menuCommands() then expects isSeparator() to be true and
    // does not compare the text.
    QTest::newRow("N3")        << "mFile" << "N3"                << ""                      << none;
    QTest::newRow("Connect")   << "mFile" << "Connect1"          << "&Connect"              << none;
    QTest::newRow("N2")        << "mFile" << "N2"                << ""                      << none;
    QTest::newRow("Customize") << "mFile" << "CustomizeToolbar1" << "&Customize Toolbar..." << none;
    QTest::newRow("N1")        << "mFile" << "N1"                << ""                      << none;
    QTest::newRow("Exit")      << "mFile" << "Exit1"             << "&Exit"                 << quitKey;
    QTest::newRow("Add")       << "List1" << "Add1"              << "&Add New Item"         << QKeySequence(Qt::CTRL | Qt::Key_A);
    QTest::newRow("Edit")      << "List1" << "Edit1"             << "&Edit"                 << QKeySequence(Qt::CTRL | Qt::Key_E);
    QTest::newRow("Delete")    << "List1" << "Delete1"           << "&Delete"               << QKeySequence(Qt::CTRL | Qt::Key_D);
    QTest::newRow("About")     << "Help1" << "About1"            << "&About..."             << none;
    // clang-format on
}

void TstMainWindow::menuCommands()
{
    QFETCH(QString, menu);
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QKeySequence, shortcut);
    TMainForm form;
    auto *owner = form.findChild<QMenu *>(menu);
    QVERIFY(owner);
    QAction *action = nullptr;
    // Searches the menu's own list and not the children of the form, so a command that exists but
    // is missing from this menu is reported as missing.
    for (QAction *candidate : owner->actions()) {
        if (candidate->objectName() == name)
            action = candidate;
    }
    QVERIFY2(action, qPrintable(name));
    // Checked in both directions: "N3" has an empty caption and must be a separator, "Open" has a
    // caption and must not be one.
    QCOMPARE(action->isSeparator(), caption.isEmpty());
    if (!caption.isEmpty())
        QCOMPARE(action->text(), caption);
    QCOMPARE(action->shortcut(), shortcut);
    QVERIFY(action->statusTip().isEmpty()); // menu entries carry no hints
}

void TstMainWindow::menusAndToolbarShareCommands()
{
    TMainForm form;
    // The menus list the commands in the table's order (other entries may sit between them).
    const QStringList file = {"NewItem",  "OpenItem", "ReOpen1",           "SaveItem", "SaveAs1", "N3",
                              "Connect1", "N2",       "CustomizeToolbar1", "N1",       "Exit1"};
    // The list serves both as the filter and as the expected result, so it is the order in the
    // menu that is being tested.
    QCOMPARE(actionNames(form.findChild<QMenu *>(QStringLiteral("mFile")), file), file);
    const QStringList edit = {"Add1", "Edit1", "Delete1"};
    QCOMPARE(actionNames(form.findChild<QMenu *>(QStringLiteral("List1")), edit), edit);
    // One action per command: the toolbar button triggers the menu's action.
    auto *button = form.findChild<QToolButton *>(QStringLiteral("OpenBtn"));
    QVERIFY(button);
    // Compares pointers, not texts: a second action with the same caption would fail here. Sharing
    // one action keeps the enabled state and the handler the same in the menu and on the bar.
    QCOMPARE(button->defaultAction(), form.findChild<QAction *>(QStringLiteral("OpenItem")));
    QCOMPARE(form.findChildren<QAction *>(QStringLiteral("OpenItem")).size(), 1);
}

void TstMainWindow::toolbarItems_data()
{
    QTest::addColumn<QString>("name");
    // Left edges relative to the bar. Buttons are 50 wide and start at 3, giving 3, 53, 103 and
    // 153; the second section begins after a gap of 20, at 153 + 50 + 20 = 223, and goes on with
    // 273 and 323.
    QTest::addColumn<int>("left");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("buttonCaption");
    QTest::addColumn<QString>("caption");
    // The picture's natural size. It differs from item to item, and the button must show it
    // unscaled.
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QString>("file");
    // clang-format off
    QTest::newRow("Exit")    << "ExitBtn"    << 3   << "Exit1"    << "Exit"         << "Exit"                 << QSize(32, 32) << "exit.png";
    QTest::newRow("Open")    << "OpenBtn"    << 53  << "OpenItem" << "Open"         << "Open"                 << QSize(32, 32) << "open.png";
    QTest::newRow("Save")    << "SaveBtn"    << 103 << "SaveItem" << "Save"         << "Save"                 << QSize(32, 32) << "save.png";
    QTest::newRow("Connect") << "BrowseBtn"  << 153 << "Connect1" << "Connect"      << "Connect"              << QSize(32, 32) << "browse.png";
    QTest::newRow("Delete")  << "SpeedItem1" << 223 << "Delete1"  << "Delete\nItem" << "Delete Notebook Item" << QSize(21, 16) << "delete.png";
    QTest::newRow("New")     << "SpeedItem2" << 273 << "Add1"     << "New\nItem"    << "Add Notebook Item"    << QSize(20, 20) << "new.png";
    QTest::newRow("Edit")    << "SpeedItem3" << 323 << "Edit1"    << "Edit\nItem"   << "Edit Notebook Item"   << QSize(16, 16) << "edit.png";
    // clang-format on
}

void TstMainWindow::toolbarItems()
{
    QFETCH(QString, name);
    QFETCH(int, left);
    QFETCH(QString, command);
    QFETCH(QString, buttonCaption);
    QFETCH(QString, caption);
    QFETCH(QSize, picture);
    QFETCH(QString, file);
    TMainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *bar = form.findChild<SpeedBar *>(QStringLiteral("Toolbar"));
    auto *button = bar->findChild<QToolButton *>(name);
    QVERIFY(button);
    // The position is taken relative to the bar, so the height of the menu bar above it does not
    // matter.
    QCOMPARE(button->mapTo(bar, QPoint(0, 0)), QPoint(left, 3));
    QCOMPARE(button->size(), QSize(50, 55));
    QCOMPARE(button->text(), buttonCaption);
    QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    QVERIFY(button->autoRaise());
    QCOMPARE(button->defaultAction()->objectName(), command);
    QCOMPARE(bar->itemCaption(name), caption);
    // The hint is the caption with a "|" after it and nothing behind that. By the hint rule the
    // tooltip is then the caption and the status text is empty, which the next two checks confirm.
    QCOMPARE(bar->itemHint(name), caption + u'|');
    QCOMPARE(button->toolTip(), caption);
    QVERIFY(button->statusTip().isEmpty());
    const QIcon icon = button->icon();
    // actualSize() may return less than it is asked for but not more, so a 21x16 picture asked for
    // at 32x32 reports 21x16.
    QCOMPARE(icon.actualSize(QSize(32, 32)), picture);
    // Grey until the mouse is over the button, in colour under it.
    const QImage normal = imageOf(icon.pixmap(picture, QIcon::Normal));
    // The active picture must equal the resource file pixel for pixel, which shows that the grey
    // one is derived and the coloured one left as it is.
    const QImage active = imageOf(icon.pixmap(picture, QIcon::Active));
    QVERIFY(normal.allGray());
    QCOMPARE(active, imageOf(QPixmap(QStringLiteral(":/toolbar/") + file)));
}

void TstMainWindow::toolbarSections()
{
    TMainForm form;
    auto *bar = form.findChild<SpeedBar *>(QStringLiteral("Toolbar"));
    QCOMPARE(bar->sectionCount(), 2);
    QCOMPARE(bar->sectionName(0), QStringLiteral("FileMenu"));
    QCOMPARE(bar->sectionName(1), QStringLiteral("EditMenu"));
    QCOMPARE(bar->sectionItems(0), QStringList({"ExitBtn", "OpenBtn", "SaveBtn", "BrowseBtn"}));
    QCOMPARE(bar->sectionItems(1), QStringList({"SpeedItem1", "SpeedItem2", "SpeedItem3"}));
    // QRect::right() is the last column inside the rectangle, hence the + 1. With the button at
    // 153 and 50 wide, right() is 202 and the first free column 203, so the next button at 223
    // leaves 20. The form is not shown in this test, so the bar must have placed its buttons
    // already.
    const int lastFile = bar->itemButton(QStringLiteral("BrowseBtn"))->geometry().right() + 1;
    QCOMPARE(bar->itemButton(QStringLiteral("SpeedItem1"))->x() - lastFile, 20);
    QVERIFY(!bar->isMovable());
    QVERIFY(!bar->isFloatable());
}

// The text before the first "|" is the tooltip and all the text after it the status text. Without
// a "|" the whole hint serves as both.
void TstMainWindow::hintRule_data()
{
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("tooltip");
    QTest::addColumn<QString>("status");
    // clang-format off
    QTest::newRow("toolbar hint")     << "Open|"  << "Open"  << "";
    QTest::newRow("both parts")       << "a|b"    << "a"     << "b";
    QTest::newRow("no bar")           << "plain"  << "plain" << "plain";
    QTest::newRow("first bar splits") << "a|b|c"  << "a"     << "b|c";
    QTest::newRow("status only")      << "|b"     << ""      << "b";
    // clang-format on
}

void TstMainWindow::hintRule()
{
    QFETCH(QString, hint);
    QFETCH(QString, tooltip);
    QFETCH(QString, status);
    // The rule is tested twice: first on the two static functions alone, then through a real
    // button, to show that addItem() applies the same rule.
    QCOMPARE(SpeedBar::hintTooltip(hint), tooltip);
    QCOMPARE(SpeedBar::hintStatus(hint), status);

    // An item with that hint: its button's tooltip, and the status bar's text under the mouse.
    TMainForm form;
    auto *bar = form.findChild<SpeedBar *>(QStringLiteral("Toolbar"));
    auto *command = new QAction(QStringLiteral("Probe"), &form);
    // Added to section 1, the edit section. The action is a child of the form, so it goes away
    // with it.
    QToolButton *button = bar->addItem(1, command, QStringLiteral("ProbeBtn"), QStringLiteral("Probe"),
                                       QStringLiteral("Probe"), hint, QIcon());
    if (!tooltip.isEmpty()) // an action without a tooltip falls back to its text
        QCOMPARE(button->toolTip(), tooltip);
    // Qt sends this event when the mouse enters a widget. Sending it by hand needs no pointer
    // movement, and the event carries the button's real status tip on to the form's status bar.
    QStatusTipEvent tip(button->statusTip());
    QApplication::sendEvent(button, &tip);
    QCOMPARE(form.findChild<QStatusBar *>(QStringLiteral("StatusBar"))->currentMessage(), status);
}

void TstMainWindow::tooltipsArePlainAndCentred()
{
    TMainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QToolButton *button = form.findChild<QToolButton *>(QStringLiteral("OpenBtn"));
    QToolTip::showText(button->mapToGlobal(QPoint(10, 10)), button->toolTip(), button);
    QLabel *tip = nullptr;
    // Qt's tooltip window is a private class, so it can be found only by class name among the
    // top-level widgets; it derives from QLabel, which makes the cast valid. The search is
    // repeated until the tip is visible, since it need not be there at once.
    QTRY_VERIFY((tip = [] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->inherits("QTipLabel") && widget->isVisible())
                return qobject_cast<QLabel *>(widget);
        }
        return static_cast<QLabel *>(nullptr);
    }()));
    // The text must be the bare caption with no markup around it. Centring therefore has to come
    // from the label's alignment, checked next.
    QCOMPARE(tip->text(), QStringLiteral("Open"));
    QVERIFY(tip->alignment() & Qt::AlignHCenter);
    QToolTip::hideText();
}

void TstMainWindow::rightClickSelectsTheNode()
{
    TMainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QModelIndex first = form.AddModel(QStringLiteral("First"));
    const QModelIndex second = form.AddModel(QStringLiteral("Second"));
    // Makes the first node current, so the click on the second has a change to bring about.
    form.selection()->select(first);
    QTreeView *tree = form.treeView();
    // The tree has its own indexes, different from the notebook's. visualRect() needs one of the
    // view's, hence toView(), while selection()->current() gives a notebook index again.
    const QRect rect = tree->visualRect(form.selection()->toView(second));
    // visualRect() is in viewport coordinates, and an item view takes its mouse events there, so
    // the click goes to the viewport and not to the tree itself.
    QTest::mouseClick(tree->viewport(), Qt::RightButton, Qt::NoModifier, rect.center());
    QCOMPARE(form.selection()->current(), second);
}

void TstMainWindow::statusTipsFollowTheHintText()
{
    TMainForm form;
    auto *status = form.findChild<QStatusBar *>(QStringLiteral("StatusBar"));
    auto *button = form.findChild<QToolButton *>(QStringLiteral("OpenBtn"));
    // Goes through the button, as a real hint would, so that the form's own handling of the event
    // is what is tested.
    auto send = [&](const QString &text) {
        QStatusTipEvent tip(text);
        QApplication::sendEvent(button, &tip);
    };
    // A file name is shown whole, a "|" in it included.
    send(QStringLiteral("/home/me/a|b.lqy"));
    QCOMPARE(status->currentMessage(), QStringLiteral("/home/me/a|b.lqy"));
    // The status bar still shows the text of the last hint, so an empty one is a change and clears
    // it. The address further down is kept because no hint put it there.
    send(QString());
    QCOMPARE(status->currentMessage(), QString());
    // Something else wrote the status bar (the selected item's address): a toolbar button's empty
    // status text is no change of the hint, so the address stays.
    status->showMessage(QStringLiteral("www.example.org"));
    send(QString());
    QCOMPARE(status->currentMessage(), QStringLiteral("www.example.org"));
    // A hint with text replaces whatever is shown, also a message written directly with
    // showMessage().
    send(QStringLiteral("direct"));
    QCOMPARE(status->currentMessage(), QStringLiteral("direct"));
}

void TstMainWindow::highlightedMenuEntryShowsItsStatusTip()
{
    TMainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *status = form.findChild<QStatusBar *>(QStringLiteral("StatusBar"));
    auto *menu = form.findChild<QMenu *>(QStringLiteral("mFile"));
    // The entry gets a status tip of its own, since the built-in menu commands have none.
    auto *entry = new QAction(QStringLiteral("1 probe.lqy"), menu);
    entry->setStatusTip(QStringLiteral("/tmp/probe.lqy"));
    menu->addAction(entry);
    // Opened from the menu bar, as the user opens it.
    form.menuBar()->setActiveAction(menu->menuAction());
    // Waits for the popup, because highlighting an entry has its normal effect only while the menu
    // is open.
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    menu->setActiveAction(entry);
    // Checked without waiting: the text must already be there when setActiveAction() returns.
    QCOMPARE(status->currentMessage(), QStringLiteral("/tmp/probe.lqy"));
    // NewItem has no status tip, so moving to it must remove the path of the entry left behind.
    menu->setActiveAction(form.findChild<QAction *>(QStringLiteral("NewItem")));
    QCOMPARE(status->currentMessage(), QString());
    menu->setActiveAction(entry);
    QCOMPARE(status->currentMessage(), QStringLiteral("/tmp/probe.lqy"));
    menu->hide();
    // The text may be cleared only after the menu has closed, so this check waits where the
    // earlier ones do not.
    QTRY_COMPARE(status->currentMessage(), QString());
}

void TstMainWindow::newGivesOneSelectedModel()
{
    TMainForm form;
    // Gives the window a file caption first. Otherwise the plain caption expected below would
    // prove nothing, as it is also the caption at start.
    form.ShowFileInCaption(QStringLiteral("/tmp/old.lqy"));
    QAction *newItem = form.findChild<QAction *>(QStringLiteral("NewItem"));
    // Run twice on purpose: the second run must replace the first model and not add another, so
    // the row count stays 1.
    newItem->trigger();
    newItem->trigger();
    NotebookModel *model = form.notebook();
    QCOMPARE(model->rowCount(), 1);
    const QModelIndex first = model->index(0, 0);
    QCOMPARE(first.data().toString(), QStringLiteral("Linquary"));
    QCOMPARE(form.selection()->current(), first);
    QCOMPARE(form.displayedCaption(), QStringLiteral("Linquary"));
    QCOMPARE(form.windowTitle(), QStringLiteral("Linquary"));
    QCOMPARE(form.currentFile(), QString());
}

void TstMainWindow::emptyTreeInvites()
{
    // A first start: no settings, an empty tree, and in it the ways in.
    TMainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *invitation =
        form.treeView()->findChild<EmptyTreeInvitation *>(QStringLiteral("EmptyTreeInvitation"));
    QVERIFY(invitation);
    QVERIFY(invitation->isVisible());
    QVERIFY(form.treeView()->viewport()->rect().contains(invitation->geometry().center()));
    const QString text = invitation->label()->text();
    // Each piece joins the end of the link target to the visible text, so it checks that the
    // number belongs to the right command: 0 is New, 1 is Open, 2 is the import.
    for (const char *shown :
         {"command:0\">New</a>", "command:1\">Open</a>", "command:2\">Import Bookmarks...</a>"})
        QVERIFY2(text.contains(QLatin1String(shown)), qPrintable(text));
    QVERIFY(!invitation->openLastCheck()->isChecked());

    // "New" in it gives what File > New gives; then it is gone.
    Q_EMIT invitation->label()->linkActivated(QStringLiteral("command:0"));
    // A second window runs the menu command itself, so the expected text comes from the program
    // and is not repeated here.
    TMainForm other;
    other.findChild<QAction *>(QStringLiteral("NewItem"))->trigger();
    QCOMPARE(form.notebook()->rowCount(), 1);
    QCOMPARE(form.notebook()->index(0, 0).data().toString(), other.notebook()->index(0, 0).data().toString());
    QCOMPARE(form.selection()->current(), form.notebook()->index(0, 0));
    QVERIFY(!invitation->isVisible());
    // Back when the last node goes; links that name nothing do nothing.
    form.document()->deleteNode(form.notebook()->index(0, 0));
    QVERIFY(invitation->isVisible());
    // The invitation offers commands 0 to 2, so 9 is out of range. No notebook has been opened
    // since the settings were cleared, so there is no recent entry 0 either. The row count shows
    // that neither link ran anything.
    Q_EMIT invitation->label()->linkActivated(QStringLiteral("command:9"));
    Q_EMIT invitation->label()->linkActivated(QStringLiteral("recent:0"));
    QCOMPARE(form.notebook()->rowCount(), 0);
}

void TstMainWindow::lastNotebookOpensAtStartWhenAsked()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("last.lqy"));
    // The file is written through NotebookIO with no window involved, so no recent entry or
    // setting exists yet. The root itself is not shown: its child "Kept" becomes the first top
    // row.
    NotebookNode root;
    root.appendChild(std::make_unique<NotebookNode>(QStringLiteral("Kept")));
    QVERIFY(NotebookIO().WriteNotebook(root, path));
    {
        // The window is closed and destroyed at the end of the block. What the next window knows
        // about the notebook can come only from the settings.
        TMainForm first;
        first.openNotebookFromCommandLine(path);
        QCOMPARE(first.currentFile(), path);
        QVERIFY(first.close());
    }
    {
        // Off by default: the start stays empty, the notebook is offered among the recent ones.
        TMainForm second;
        // Opening the last notebook is a separate call, not part of building the window, so each
        // window in this test has to make it.
        second.openLastNotebookAtStart();
        QCOMPARE(second.notebook()->rowCount(), 0);
        auto *invitation = second.treeView()->findChild<EmptyTreeInvitation *>();
        QVERIFY(invitation->label()->text().contains(QStringLiteral("recent:0\">%1</a>").arg(path)));
        // This window is destroyed without a call of close(), so the choice must reach the
        // settings without the saving that belongs to a close.
        invitation->openLastCheck()->setChecked(true);
    }
    TMainForm third;
    third.openLastNotebookAtStart();
    QCOMPARE(third.currentFile(), path);
    QCOMPARE(third.notebook()->index(0, 0).data().toString(), QStringLiteral("Kept"));
    // A last notebook that is gone leaves the start empty, with no question.
    QVERIFY(QFile::remove(path));
    // The option is still on and the path still remembered; the missing file alone makes the
    // difference from the third window.
    TMainForm fourth;
    fourth.openLastNotebookAtStart();
    QCOMPARE(fourth.notebook()->rowCount(), 0);
}

void TstMainWindow::captionShowsOnlyTheLastPath()
{
    TMainForm form;
    form.ShowFileInCaption(QStringLiteral("/home/me/first.lqy"));
    QCOMPARE(form.displayedCaption(), QStringLiteral("Linquary - [/home/me/first.lqy]"));
    // The new path must replace the old one within the brackets and not be added behind it.
    form.ShowFileInCaption(QStringLiteral("/home/me/second notebook.lqy"));
    QCOMPARE(form.displayedCaption(), QStringLiteral("Linquary - [/home/me/second notebook.lqy]"));
    QCOMPARE(form.windowTitle(), form.displayedCaption());
}

void TstMainWindow::placementIsRestoredAfterAnAllowedClose()
{
    {
        TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto *divider = form.findChild<QSplitter *>(QStringLiteral("Divider"));
        const QList<int> sizes = divider->sizes();
        // The total is kept, so the splitter has no reason to scale the values. If the panes were
        // 88 and 250, they become 131 and 338 - 131 = 207.
        divider->setSizes({131, sizes.at(0) + sizes.at(1) - 131});
        // Resizing comes after moving the divider, and the stored height is still expected to be
        // 131. So the comment pane must keep its height while the tree takes up the difference.
        form.setGeometry(QRect(40, 50, 500, 430));
        QVERIFY(form.close());
        // A new QSettings object sees values written through another one in the same process, so
        // nothing has to be flushed to disk first.
        QSettings settings;
        QVERIFY(settings.contains(QStringLiteral("FormPlace/Geometry")));
        QCOMPARE(settings.value(QStringLiteral("FormStorage/Memo1.Height")).toInt(), 131);
        QVERIFY(settings.value(QStringLiteral("FormStorage/Memo1.Width")).toInt() > 0);
    }
    TMainForm again;
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    // geometry() leaves out the window frame, just as setGeometry() does, so the same rectangle
    // can be compared whatever frame the desktop draws.
    QCOMPARE(again.geometry(), QRect(40, 50, 500, 430));
    QCOMPARE(again.findChild<QPlainTextEdit *>(QStringLiteral("Memo1"))->height(), 131);
}

void TstMainWindow::placementIsNotSavedWhenTheCloseIsStopped()
{
    TMainForm form;
    form.show();
    // Waits for activation, not just exposure, because setFocus() below gives real keyboard focus
    // only in the active window.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.findChild<QAction *>(QStringLiteral("NewItem"))->trigger();
    form.treeView()->setFocus();
    // Add marks the notebook changed before its dialog opens, also when the dialog is cancelled.
    form.findChild<QAction *>(QStringLiteral("Add1"))->trigger();
    QVERIFY(form.isModified());
    // Drops whatever was recorded so far, so that the count below covers the close prompt alone.
    m_dialogs->messages.clear();
    // Answers are taken from the queue as questions come, so this one has to be in place before
    // close() is called.
    m_dialogs->buttons.enqueue(QMessageBox::Cancel); // the close prompt is cancelled
    QVERIFY(!form.close());
    QCOMPARE(m_dialogs->messages.size(), 1);
    QVERIFY(form.isVisible());
    QSettings settings;
    // init() emptied the settings, so a key found here could only have been written by this
    // window. Both groups are checked, the window's placement and the pane sizes.
    QVERIFY(!settings.contains(QStringLiteral("FormPlace/Geometry")));
    QVERIFY(!settings.contains(QStringLiteral("FormStorage/Memo1.Height")));
}

void TstMainWindow::imageListHasSixTransparentPictures()
{
    TMainForm form;
    auto *small = form.findChild<ImageList *>(QStringLiteral("Small"));
    QCOMPARE(small->count(), 6);
    for (int i = 0; i < 6; ++i) {
        const QImage image = imageOf(small->pixmap(i));
        QCOMPARE(image.size(), QSize(16, 16));
        // The olive background is transparent; the corners are background in every picture.
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(image.pixel(15, 15)), 0);
        // Counts the pixels that are not fully transparent. The count is compared both ways: it
        // must be 0 for the empty picture and above 0 for the others.
        int opaque = 0;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                if (qAlpha(image.pixel(x, y)) != 0) {
                    ++opaque;
                    // No visible pixel may still have the background colour. QColor ignores the
                    // alpha of the pixel here, so a half-transparent olive edge would fail too.
                    QVERIFY(QColor(image.pixel(x, y)) != QColor(128, 128, 0));
                }
            }
        }
        // Index 4 is the empty picture; every other one shows something.
        QCOMPARE(opaque == 0, i == 4);
    }
}

void TstMainWindow::nodesShowNormalAndSelectedPictures_data()
{
    QTest::addColumn<bool>("model");
    QTest::addColumn<int>("normal");
    QTest::addColumn<int>("selected");
    // The numbers are positions in the image list. A model looks the same selected or not (3 and
    // 3), while a loaded item changes from picture 0 to picture 1.
    QTest::newRow("model: globe") << true << 3 << 3;
    QTest::newRow("loaded item: closed, open folder") << false << 0 << 1;
}

void TstMainWindow::nodesShowNormalAndSelectedPictures()
{
    QFETCH(bool, model);
    QFETCH(int, normal);
    QFETCH(int, selected);
    TMainForm form;
    auto *small = form.findChild<ImageList *>(QStringLiteral("Small"));
    // The checks below use a probe of the same class, so it must first be certain that the tree
    // really draws with this delegate.
    QVERIFY(qobject_cast<NodeIconDelegate *>(form.treeView()->itemDelegate()));
    const QModelIndex top = form.AddModel(QStringLiteral("Links"));
    const QModelIndex node =
        model ? top
              : form.AddItemNode(QStringLiteral("Item"), top, QStringList{"Item", "example.org", "Http"});
    // Built with the form's own image list and the notebook's roles. The probe can then be asked
    // directly what it would draw, with no painting and no shown window.
    DelegateProbe probe(small, NotebookModel::ImageIndexRole, NotebookModel::SelectedImageIndexRole);
    QStyleOptionViewItem option;
    probe.initStyleOption(&option, node);
    QVERIFY(option.features & QStyleOptionViewItem::HasDecoration);
    // One icon carries both pictures, under the modes Normal and Selected, and the style picks one
    // by the state of the row. Each mode must give its own entry of the image list.
    QCOMPARE(imageOf(option.icon.pixmap(QSize(16, 16), QIcon::Normal)), imageOf(small->pixmap(normal)));
    QCOMPARE(imageOf(option.icon.pixmap(QSize(16, 16), QIcon::Selected)), imageOf(small->pixmap(selected)));
}

void TstMainWindow::itemsShowTheirSiteIcons()
{
    TMainForm form;
    auto *small = form.findChild<ImageList *>(QStringLiteral("Small"));
    const QModelIndex top = form.AddModel(QStringLiteral("Links"));
    const QModelIndex withIcon =
        form.AddItemNode(QStringLiteral("A"), top, QStringList{"A", "a.example", "Http"});
    const QModelIndex without =
        form.AddItemNode(QStringLiteral("B"), top, QStringList{"B", "b.example", "Http"});
    const QModelIndex unreadable =
        form.AddItemNode(QStringLiteral("C"), top, QStringList{"C", "c.example", "Http"});
    NotebookModel *notebook = form.notebook();
    // Made at 32x32 although the tree draws 16x16, so the comparison with the 16x16 square also
    // covers the scaling down.
    const QByteArray red = pngOf(Qt::red, 32);
    giveIcon(notebook, withIcon, red);
    // The model gets a picture as well, to show that having one is not enough: a top node must
    // keep its globe.
    giveIcon(notebook, top, red);
    // Not empty, and it starts like a PNG, but it cannot be decoded. This tests the case where
    // reading fails, apart from the case where there is no picture.
    giveIcon(notebook, unreadable, QByteArray("\x89PNG not a picture"));
    DelegateProbe probe(small, NotebookModel::ImageIndexRole, NotebookModel::SelectedImageIndexRole);
    // Names the role that holds the picture's bytes and the role that tells an item from a model.
    // The delegate needs both to decide whether a site icon applies.
    probe.setSiteIconRoles(NotebookModel::IconRole, NotebookModel::HasParentRole);
    const auto drawn = [&probe](const QModelIndex &index, QIcon::Mode mode = QIcon::Normal) {
        QStyleOptionViewItem option;
        probe.initStyleOption(&option, index);
        return imageOf(option.icon.pixmap(QSize(16, 16), mode));
    };
    QImage redSquare(16, 16, QImage::Format_ARGB32);
    redSquare.fill(Qt::red);
    QCOMPARE(drawn(withIcon), redSquare);
    // A selected row must show the site icon in its own colour, not tinted with the highlight. One
    // pixel in the middle is enough for that.
    QCOMPARE(drawn(withIcon, QIcon::Selected).pixelColor(8, 8), QColor(Qt::red));
    // Models keep their globes, items without a picture (or with one that cannot be read) their folders.
    QCOMPARE(drawn(top), imageOf(small->pixmap(ImageGlobe)));
    QCOMPARE(drawn(without), imageOf(small->pixmap(ImageClosedFolder)));
    QCOMPARE(drawn(unreadable), imageOf(small->pixmap(ImageClosedFolder)));
    // The same node now falls back to its folder although its record still holds the picture: the
    // switch changes the drawing, not the data.
    probe.setSiteIconsShown(false);
    QCOMPARE(drawn(withIcon), imageOf(small->pixmap(ImageClosedFolder)));
}

void TstMainWindow::siteIconsAreReadOncePerPicture()
{
    // 10,000 nodes sharing 500 pictures, and 500 more whose equal bytes are copies of their own.
    NodeIconDelegate delegate(nullptr, NotebookModel::ImageIndexRole, NotebookModel::SelectedImageIndexRole);
    std::vector<QByteArray> pictures;
    // The colours differ because i * 7919 + 1 grows with i, from 1 at i = 0 to 3,951,582 at i =
    // 499. That fits into the 24 colour bits, so no two of them fall together.
    for (int i = 0; i < 500; ++i)
        pictures.push_back(
            pngOf(QColor::fromRgb(0xff000000u | quint32(i * 7919 + 1)))); // 500 distinct colours
    for (int round = 0; round < 2; ++round) {
        for (int node = 0; node < 10'000; ++node) {
            // Copying a QByteArray shares its data, so nodes 0, 500, 1000 and so on hand over the
            // very same bytes, as nodes with a common picture would.
            const QByteArray shared = pictures[size_t(node % 500)];
            QVERIFY(!delegate.siteIcon(shared).isNull());
        }
    }
    for (const QByteArray &picture : pictures) {
        // Built from pointer and length, so the bytes are copied to a new address. The delegate
        // must recognise the picture by its content, not by where it lies.
        const QByteArray copy(picture.constData(), picture.size());
        QCOMPARE(delegate.siteIcon(copy).pixmap(16, 16).toImage().pixelColor(4, 4),
                 delegate.siteIcon(picture).pixmap(16, 16).toImage().pixelColor(4, 4));
    }
    // No bytes give a null icon, and this call must not count as a reading: the total below stays
    // at the number of pictures.
    QVERIFY(delegate.siteIcon(QByteArray()).isNull());
    // About 21,000 requests went in, from two rounds of 10,000 and two more for each of the 500
    // pictures, but each distinct picture may be decoded just once.
    QCOMPARE(delegate.siteIconsRead(), 500);
}

void TstMainWindow::siteIconsAreReadForShownRowsOnly()
{
    TMainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QModelIndex top = form.AddModel(QStringLiteral("Links"));
    for (int i = 0; i < 2000; ++i) {
        // Padded to four digits, for example "Item 0007", so that sorting by text and by number
        // gives the same order.
        const QString title = QStringLiteral("Item %1").arg(i, 4, 10, QLatin1Char('0'));
        // Each item has a colour of its own, so its picture is distinct and decoding it adds one
        // to the count. With shared pictures a small count would not show that hidden rows are
        // skipped.
        giveIcon(form.notebook(), form.AddItemNode(title, top, QStringList{title, "x.example", "Http"}),
                 pngOf(QColor::fromRgb(0xff000000u | quint32(i))));
    }
    form.selection()->expand(top);
    auto *delegate = qobject_cast<NodeIconDelegate *>(form.treeView()->itemDelegate());
    QVERIFY(delegate);
    // The icons are read when rows are painted, which happens some time after the expansion, so
    // the test waits for the first reading before it looks at the total.
    QTRY_VERIFY_WITH_TIMEOUT(delegate->siteIconsRead() > 0, 10000);
    // The limit is far above the rows that fit into the window and far below the 2000 items, so it
    // does not depend on the exact row height.
    QVERIFY2(delegate->siteIconsRead() < 200, qPrintable(QString::number(delegate->siteIconsRead())));
}

void TstMainWindow::showSiteIconsIsRemembered()
{
    {
        TMainForm form;
        auto *view = form.findChild<QMenu *>(QStringLiteral("View1"));
        QVERIFY(view);
        QCOMPARE(view->title(), QStringLiteral("&View"));
        auto *action = form.findChild<QAction *>(QStringLiteral("ShowSiteIcons1"));
        QVERIFY(action);
        QVERIFY(view->actions().contains(action));
        QCOMPARE(action->text(), QStringLiteral("Show &Site Icons"));
        QVERIFY(action->isCheckable());
        // With empty settings the icons are on, so the trigger below switches them off.
        QVERIFY(action->isChecked());
        auto *delegate = qobject_cast<NodeIconDelegate *>(form.treeView()->itemDelegate());
        QVERIFY(delegate->siteIconsShown());
        action->trigger();
        QVERIFY(!action->isChecked());
        QVERIFY(!delegate->siteIconsShown());
    }
    {
        TMainForm form;
        auto *action = form.findChild<QAction *>(QStringLiteral("ShowSiteIcons1"));
        QVERIFY(!action->isChecked());
        // The stored choice must reach the delegate too, not just the check mark in the menu.
        QVERIFY(!qobject_cast<NodeIconDelegate *>(form.treeView()->itemDelegate())->siteIconsShown());
        // Switches back on, so the last window also tests that "on" is stored over an earlier
        // "off" and not merely taken as the default.
        action->trigger();
    }
    // The temporary form lives until the end of the full expression, long enough for the action
    // found in it to be read.
    QVERIFY(TMainForm().findChild<QAction *>(QStringLiteral("ShowSiteIcons1"))->isChecked());
}

void TstMainWindow::selectionIsHiddenWithoutFocus()
{
    TMainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QTreeView *tree = form.treeView();
    // Remembered before the focus moves away, so that the last check can ask for exactly this
    // colour again.
    const QColor highlight = tree->palette().color(QPalette::Active, QPalette::Highlight);
    tree->setFocus();
    QTRY_VERIFY(tree->hasFocus());
    form.findChild<QPlainTextEdit *>(QStringLiteral("Memo1"))->setFocus();
    QTRY_VERIFY(!tree->hasFocus());
    // Hidden means that the highlight has the colour of the background. The selection itself stays
    // as it is, and just its colour is taken away.
    QCOMPARE(tree->palette().color(QPalette::Active, QPalette::Highlight),
             tree->palette().color(QPalette::Active, QPalette::Base));
    tree->setFocus();
    QTRY_COMPARE(tree->palette().color(QPalette::Active, QPalette::Highlight), highlight);
}

void TstMainWindow::customizeWindowLeavesTheToolbarReachable()
{
    // The items are dragged onto the bar, so the window must not cover it.
    TMainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.findChild<QAction *>(QStringLiteral("CustomizeToolbar1"))->trigger();
    auto *bar = form.findChild<SpeedBar *>(QStringLiteral("Toolbar"));
    QWidget *window = bar->customizeDialog();
    QVERIFY(window);
    QTRY_VERIFY(window->isVisible());
    // Worked out in screen coordinates, because the frame geometry of a separate window is given
    // in those.
    const QRect barRect(bar->mapToGlobal(QPoint(0, 0)), bar->size());
    QVERIFY2(!window->frameGeometry().intersects(barRect),
             qPrintable(QStringLiteral("window %1,%2 %3x%4 over the bar at %5,%6 %7x%8")
                            .arg(window->frameGeometry().x())
                            .arg(window->frameGeometry().y())
                            .arg(window->frameGeometry().width())
                            .arg(window->frameGeometry().height())
                            .arg(barRect.x())
                            .arg(barRect.y())
                            .arg(barRect.width())
                            .arg(barRect.height())));
    // Keeping clear of the bar must not push the window off the screen, so some part of it has to
    // lie in the usable area.
    QVERIFY(window->screen()->availableGeometry().intersects(window->frameGeometry()));
    window->close();
}

void TstMainWindow::addedItemsTakeTheirOwnMnemonics()
{
    // The original items keep their letters (both Saves share S); every other item takes a letter that
    // no other item of its menu uses, so Alt and the letter runs it.
    const QStringList originalItems{"NewItem", "OpenItem", "ReOpen1",           "SaveItem",
                                    "SaveAs1", "Connect1", "CustomizeToolbar1", "Exit1",
                                    "Add1",    "Edit1",    "Delete1",           "About1"};
    TMainForm form;
    for (QAction *menuAction : form.menuBar()->actions()) {
        QMenu *menu = menuAction->menu();
        QVERIFY(menu);
        // Maps a key such as "Alt+N" to the names of the entries that use it. Entries without a
        // mnemonic, such as "Open", are gathered under the empty string.
        QMap<QString, QStringList> byLetter;
        for (QAction *action : menu->actions())
            if (!action->isSeparator())
                byLetter[QKeySequence::mnemonic(action->text()).toString()] << action->objectName();
        // Needs a second pass, because an entry may clash with one further down, and the map is
        // complete only after the first.
        for (QAction *action : menu->actions()) {
            if (action->isSeparator() || originalItems.contains(action->objectName()))
                continue;
            const QString letter = QKeySequence::mnemonic(action->text()).toString();
            QVERIFY2(!letter.isEmpty(), qPrintable(action->objectName()));
            // A list of one means that the entry is alone with its letter. The two original Saves
            // may share Alt+S, but an added item with S would make the list three long and fail.
            QVERIFY2(byLetter.value(letter).size() == 1,
                     qPrintable(QStringLiteral("%1 shares %2 with %3")
                                    .arg(action->objectName(), letter, byLetter.value(letter).join(u','))));
        }
    }
}

void TstMainWindow::placeholderInAPathIsShown()
{
    // "[*]" is Qt's mark of unsaved changes in a title; in a path it is text and stays.
    TMainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QString path = QStringLiteral("/tmp/notes[*]/work.lqy");
    form.ShowFileInCaption(path);
    QCOMPARE(form.displayedCaption(), QStringLiteral("Linquary - [%1]").arg(path));
    // Reads the title that the native window received, after Qt has dealt with its placeholder.
    // The handle exists only because the form has been shown.
    QCOMPARE(form.windowHandle()->title(), QStringLiteral("Linquary - [%1]").arg(path));
}

void TstMainWindow::barsOfferNoMenuThatHidesThem()
{
    // Qt's own menu on the bars lists them to be hidden, the toolbar with them.
    TMainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    for (const char *name : {"FindBar", "MainMenu", "Toolbar"}) {
        auto *bar = form.findChild<QWidget *>(QLatin1String(name));
        QVERIFY2(bar, name);
        QWidget *popup = nullptr;
        // A context menu run with exec() would hold up sendEvent() until it closes. The timer
        // fires inside that loop, notes the popup and closes it, so the test can go on and report.
        // Without a menu it fires in processEvents() below.
        QTimer::singleShot(0, [&popup] {
            popup = QApplication::activePopupWidget();
            if (popup)
                popup->close();
        });
        // Close to the right end, where the toolbar is bare: its last button ends at 323 + 50 =
        // 373, in a window 547 wide. The event therefore concerns the bar and not a button.
        const QPoint point(bar->width() - 5, bar->height() / 2);
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, bar->mapToGlobal(point));
        QApplication::sendEvent(bar, &event);
        QCoreApplication::processEvents();
        // The pointer now serves just as a sign that a popup was seen; the popup itself is closed
        // by then.
        QVERIFY2(!popup, name);
    }
    QVERIFY(form.findChild<QWidget *>(QStringLiteral("Toolbar"))->isVisible());
}

void TstMainWindow::customizeWindowIsOnePerBar()
{
    TMainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QAction *customize = form.findChild<QAction *>(QStringLiteral("CustomizeToolbar1"));
    customize->trigger();
    auto *bar = form.findChild<SpeedBar *>(QStringLiteral("Toolbar"));
    SpeedBarCustomizeDialog *dialog = bar->customizeDialog();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    // The window must not block the form, because items are dragged between it and the toolbar.
    QVERIFY(!dialog->isModal());
    // Hidden and asked for again: the same dialog must come back, not a second one beside it.
    dialog->hide();
    customize->trigger();
    QCOMPARE(bar->customizeDialog(), dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(form.findChildren<SpeedBarCustomizeDialog *>().size(), 1);

    QListWidget *sections = dialog->sectionList();
    QCOMPARE(sections->count(), 2);
    // Listed by captions a reader understands; the bar knows them by the names above.
    QCOMPARE(sections->item(0)->text(), QStringLiteral("File Menu"));
    QCOMPARE(sections->item(1)->text(), QStringLiteral("Edit Menu"));
    // Choosing a section fills the item list, so the row has to be set before the captions are
    // read.
    sections->setCurrentRow(1);
    QStringList captions;
    for (int row = 0; row < dialog->itemList()->count(); ++row)
        captions.append(dialog->itemList()->item(row)->text());
    // These are the full captions and not the two-line texts on the buttons, in the order of the
    // bar's section.
    QCOMPARE(captions, QStringList({"Delete Notebook Item", "Add Notebook Item", "Edit Notebook Item"}));
}

void TstMainWindow::customizeWindowShowsAndHidesItems()
{
    TMainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *bar = form.findChild<SpeedBar *>(QStringLiteral("Toolbar"));
    QToolButton *button = bar->itemButton(QStringLiteral("SpeedItem2"));
    // Taken before the item is hidden, as the place it has to return to.
    const QPoint place = button->pos();

    // What the item list drags onto the bar.
    auto dropOnBar = [&](const QString &name) {
        // Lives on the stack through both events, which refer to it by pointer and do not own it.
        QMimeData mime;
        mime.setData(SpeedBar::itemMimeType(), name.toUtf8());
        const QPointF at(bar->width() / 2.0, bar->height() / 2.0);
        // The events are sent directly, in the order a real drag brings them, since a real drag
        // would need the desktop's own drag loop.
        QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &enter);
        QDropEvent drop(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &drop);
        // Both have to be accepted: a bar that welcomed the drag but refused the drop would still
        // count as refusing the item.
        return enter.isAccepted() && drop.isAccepted();
    };

    bar->setItemVisible(QStringLiteral("SpeedItem2"), false);
    // Without the customize window the bar takes no items.
    QVERIFY(!dropOnBar(QStringLiteral("SpeedItem2")));
    QVERIFY(!bar->isItemVisible(QStringLiteral("SpeedItem2")));

    form.findChild<QAction *>(QStringLiteral("CustomizeToolbar1"))->trigger();
    SpeedBarCustomizeDialog *dialog = bar->customizeDialog();
    dialog->sectionList()->setCurrentRow(1);
    // Row 1 of the edit section is "Add Notebook Item", the caption of SpeedItem2, which was
    // hidden above.
    QListWidgetItem *entry = dialog->itemList()->item(1);
    QVERIFY(entry->font().italic()); // listed as off the bar
    // mimeData() returns a new object that belongs to the caller, hence the unique_ptr. Using the
    // list's own data checks that what it sends is what the bar understands.
    std::unique_ptr<QMimeData> dragged(dialog->itemList()->mimeData({entry}));
    QCOMPARE(QString::fromUtf8(dragged->data(SpeedBar::itemMimeType())), QStringLiteral("SpeedItem2"));
    QVERIFY(dropOnBar(QString::fromUtf8(dragged->data(SpeedBar::itemMimeType()))));
    QVERIFY(bar->isItemVisible(QStringLiteral("SpeedItem2")));
    QCOMPARE(button->pos(), place); // back in its own place
    // The entry is fetched again instead of using the earlier pointer, so the check also holds if
    // the list was refilled after the drop.
    QVERIFY(!dialog->itemList()->item(1)->font().italic());
    // The customize window is still open here, so this refusal comes from the unknown name and not
    // from the mode.
    QVERIFY(!dropOnBar(QStringLiteral("NoSuchItem")));

    // While customizing, a click on a button is no command.
    QSignalSpy exits(form.findChild<QAction *>(QStringLiteral("Exit1")), &QAction::triggered);
    // Exit makes a plain test: if the click ran the command, the signal would be counted and the
    // form would close.
    QTest::mouseClick(bar->itemButton(QStringLiteral("ExitBtn")), Qt::LeftButton);
    QCOMPARE(exits.count(), 0);
    QVERIFY(form.isVisible());
    dialog->close();
    // With the dialog closed the buttons must work as commands again, so the same kind of click
    // now counts once.
    QSignalSpy saves(form.findChild<QAction *>(QStringLiteral("SaveItem")), &QAction::triggered);
    QTest::mouseClick(bar->itemButton(QStringLiteral("SaveBtn")), Qt::LeftButton);
    QCOMPARE(saves.count(), 1);
}

void TstMainWindow::errorBoxFullStopRule_data()
{
    // A full stop is added after a last letter or digit, as in "9" to "9.". Texts that end in
    // another sign, such as "!", ")" or a full stop, stay as they are, and an empty text has no
    // last character to go by.
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    // clang-format off
    QTest::newRow("letter")      << "abc"   << "abc.";
    QTest::newRow("exclamation") << "done!" << "done!";
    QTest::newRow("parenthesis") << "(x)"   << "(x)";
    QTest::newRow("digit")       << "9"     << "9.";
    QTest::newRow("full stop")   << "end."  << "end.";
    QTest::newRow("empty")       << ""      << "";
    // clang-format on
}

void TstMainWindow::errorBoxFullStopRule()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    // Called without a parent window, so the box must also work when no form exists.
    TMainForm::showErrorBox(nullptr, message);
    // The dialog object is new for each row, so exactly one message means that this call showed
    // one box.
    QCOMPARE(m_dialogs->messages.size(), 1);
    const Dialogs::MessageRequest &request = m_dialogs->messages.constFirst();
    QCOMPARE(request.caption, QStringLiteral("Linquary"));
    QCOMPARE(request.icon, QMessageBox::Critical);
    QCOMPARE(request.text, shown);
}

void TstMainWindow::errorEscapingAHandlerReachesTheErrorBox()
{
    FailingObject failing;
    failing.message = QStringLiteral("Cannot read /tmp/x.lqy");
    QEvent event(QEvent::User);
    // The exception must be caught while the event is being delivered. If it left sendEvent(), it
    // would end this test; instead the event comes back as not handled.
    QVERIFY(!QApplication::sendEvent(&failing, &event));
    QCOMPARE(m_dialogs->messages.size(), 1);
    // The full stop is not part of the thrown text. The error box adds it after the final letter,
    // so the error took the same way as other messages.
    QCOMPARE(m_dialogs->messages.constFirst().text, QStringLiteral("Cannot read /tmp/x.lqy."));
    // The program goes on: events are delivered again.
    QEvent other(QEvent::Type(QEvent::User + 1));
    // This type is one above QEvent::User, so the object does not throw, and the count of messages
    // stays at 1.
    QApplication::sendEvent(&failing, &other);
    QCOMPARE(m_dialogs->messages.size(), 1);
}

// Written out instead of using QTEST_MAIN, which would create a plain QApplication.
int main(int argc, char *argv[])
{
    // The program's own application object, so its error handling is the one under test.
    LinquaryApplication app(argc, argv);
    // Created after the application and so destroyed before it, which keeps its members within the
    // application's lifetime.
    TstMainWindow test;
    // Tells Qt Test where the source lies, as QTEST_MAIN would do, so that it can find files
    // relative to it.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow.moc"
