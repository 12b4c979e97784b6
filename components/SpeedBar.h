// SpeedBar: a toolbar of fixed-size buttons in named sections, with its customize window.
#pragma once

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QToolBar>

class QAction;
class QMimeData;
class QToolButton;
class SpeedBarCustomizeDialog;

// Buttons sit on a grid: BtnWidth by BtnHeight, Offset pixels from the bar's left and top edges,
// SectionGap pixels between sections, each showing its picture above a (possibly two-line)
// caption. Pictures are drawn grey until the mouse is over them. While the customize window is
// open, items are dragged off the bar to hide them and from the window onto the bar to show them.
class SpeedBar : public QToolBar
{
    Q_OBJECT
public:
    static constexpr int BtnWidth = 50;
    static constexpr int BtnHeight = 55;
    static constexpr int Offset = 3;
    static constexpr int BarHeight = 65;
    static constexpr int SectionGap = 20;
    // The MIME type of a dragged item; the data is the item's object name in UTF-8.
    static QString itemMimeType();

    explicit SpeedBar(const QString &title, QWidget *parent = nullptr);
    ~SpeedBar() override;
    Q_DISABLE_COPY_MOVE(SpeedBar)

    // Appends a section named name (the name the program knows it by) and shown as caption in the
    // customize window (the name when empty); returns its index.
    int addSection(const QString &name, const QString &caption = QString());
    // Appends an item to a section: a button for action named objectName, showing buttonCaption
    // ("\n" breaks it into two lines) and picture. caption is the name the customize window lists.
    // hint follows the rule "tooltip|status text" (see hintTooltip and hintStatus); it becomes the
    // action's tooltip and status tip.
    QToolButton *addItem(int section, QAction *action, const QString &objectName,
                         const QString &buttonCaption, const QString &caption, const QString &hint,
                         const QIcon &picture);

    int sectionCount() const { return static_cast<int>(m_sections.size()); }
    QString sectionName(int section) const;
    QString sectionCaption(int section) const;
    // Object names of a section's items, in order.
    QStringList sectionItems(int section) const;
    QString itemCaption(const QString &objectName) const;
    QString itemHint(const QString &objectName) const;
    QIcon itemPicture(const QString &objectName) const;
    QToolButton *itemButton(const QString &objectName) const;

    bool isItemVisible(const QString &objectName) const;
    // Shows or hides an item's button; its place on the bar stays reserved.
    void setItemVisible(const QString &objectName, bool visible);

    // Opens the customize window, or brings it up when it is open already. It opens where the bar
    // stays free: beside the window when the screen has room, else below the bar.
    void customize();
    SpeedBarCustomizeDialog *customizeDialog() const;
    bool isCustomizing() const;

    // A button picture: grey while the mouse is not over it, in colour under the mouse; the
    // disabled picture when given (else the style's).
    static QIcon makePicture(const QPixmap &picture, const QPixmap &disabledPicture = {});
    // The same from picture files, with their name@2x and name@3x drawings for high-density screens.
    static QIcon makePicture(const QString &fileName, const QString &disabledFileName = {});
    // The hint rule: the tooltip is the part before the first "|", the status text the part after
    // it; a hint without "|" is both.
    static QString hintTooltip(const QString &hint);
    static QString hintStatus(const QString &hint);

Q_SIGNALS:
    void itemVisibilityChanged(const QString &objectName, bool visible);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void placeCustomizeWindow();
    struct Item
    {
        QString objectName;
        QString caption;
        QString hint;
        QIcon picture;
        int section = 0;
        QToolButton *button = nullptr;
    };
    struct Section
    {
        QString name;
        QString caption;
        QList<int> items;
    };
    const Item *findItem(const QString &objectName) const;
    QString droppedItem(const QMimeData *mime) const;
    void layoutButtons();
    void startItemDrag(QToolButton *button);

    QWidget *m_panel = nullptr;
    QList<Item> m_items;
    QList<Section> m_sections;
    QPointer<SpeedBarCustomizeDialog> m_dialog;
    QPoint m_pressPos;
    QPointer<QToolButton> m_pressed;
};
