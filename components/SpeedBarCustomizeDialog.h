// SpeedBarCustomizeDialog: the modeless window that lists a speed bar's sections and items for dragging.
#pragma once

#include <QDialog>
#include <QListWidget>

class QLabel;
class SpeedBar;

// The item list: drags an item's name to the bar, and takes back items dragged off the bar.
class SpeedBarItemList : public QListWidget
{
    Q_OBJECT
public:
    explicit SpeedBarItemList(SpeedBar *bar, QWidget *parent = nullptr);

    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QList<QListWidgetItem *> &items) const override;
    Qt::DropActions supportedDropActions() const override;

protected:
    // The entry stays in the list whatever the bar does with the drop.
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    SpeedBar *m_bar;
};

class SpeedBarCustomizeDialog : public QDialog
{
    Q_OBJECT
public:
    // Object name of each list entry's item is kept in this role.
    static constexpr int ItemNameRole = Qt::UserRole + 1;

    SpeedBarCustomizeDialog(SpeedBar *bar, QWidget *parent = nullptr);

    QListWidget *sectionList() const { return m_sections; }
    SpeedBarItemList *itemList() const { return m_items; }
    // Shows the items of one section in the item list.
    void showSection(int section);

private:
    void refreshItem(const QString &objectName, bool visible);

    SpeedBar *m_bar;
    QListWidget *m_sections = nullptr;
    SpeedBarItemList *m_items = nullptr;
};
