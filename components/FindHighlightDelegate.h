// FindHighlightDelegate: draws tree items with the parts of their text that match the find filter
// highlighted.
#pragma once

#include <QStyledItemDelegate>

class FindHighlightDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit FindHighlightDelegate(QObject *parent = nullptr);

    // Initialises the option (initStyleOption, so a subclass's pictures are kept) and draws it with drawItem.
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

    // The hook for other delegates: draws an item whose option is already initialised, as the
    // style's CE_ItemViewItem does, with the words of the find filter highlighted in its text. A
    // delegate that draws the item itself calls this instead of QStyle::drawControl.
    static void drawItem(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index);

    // The folded words of the find filter that the index's model (or a model it stands on) applies.
    static QStringList findWords(const QModelIndex &index);
};
