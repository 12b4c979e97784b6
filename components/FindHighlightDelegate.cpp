// FindHighlightDelegate: the item drawn by the style without its text, then the text with its matches marked.
#include "FindHighlightDelegate.h"

#include "NotebookFilterModel.h"
#include "Theme.h"

#include <QAbstractProxyModel>
#include <QApplication>
#include <QPainter>
#include <QTextLayout>

// Draws an item in two passes when a find filter matches its text: the style paints the row
// without text, then a text layout paints the text with the matches coloured. Painting starts from
// an initialised option, looks up the filter's words through the index's chain of models, and
// turns them into ranges of the option's text. Without a match the style draws the whole item. The
// drawing step is static and keeps no state, so other delegates can share it.
FindHighlightDelegate::FindHighlightDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{}

void FindHighlightDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    drawItem(painter, opt, index);
}

QStringList FindHighlightDelegate::findWords(const QModelIndex &index)
{
    // Walks from the outermost proxy towards the source and stops at the first filter model. The
    // walk ends with no words at a model that is not a proxy, or at once for an invalid index,
    // whose model is null.
    for (const QAbstractItemModel *model = index.model(); model;) {
        if (const auto *filter = qobject_cast<const NotebookFilterModel *>(model))
            return filter->findWords();
        const auto *proxy = qobject_cast<const QAbstractProxyModel *>(model);
        model = proxy ? proxy->sourceModel() : nullptr;
    }
    return {};
}

void FindHighlightDelegate::drawItem(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index)
{
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    const QStringList words = findWords(index);
    const QList<std::pair<int, int>> ranges =
        words.isEmpty() ? QList<std::pair<int, int>>() : NotebookFilterModel::matchRanges(option.text, words);
    if (ranges.isEmpty()) {
        style->drawControl(QStyle::CE_ItemViewItem, &option, painter, widget);
        return;
    }

    // Background, picture and focus frame as the style draws them; the text is ours.
    QStyleOptionViewItem bare = option;
    // Cleared in the copy only: option.text is still needed below for the text rectangle and the
    // layout.
    bare.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &bare, painter, widget);

    QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &option, widget);
    // The inset Qt's common style also puts beside item text, so a row's text does not shift
    // sideways when it begins to match.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    textRect.adjust(margin, 0, -margin, 0);

    QTextLayout layout(option.text, option.font, painter->device());
    QTextOption textOption(option.displayAlignment);
    // One line is laid out, so text too long for the row is cut off by the clip rectangle rather
    // than wrapped.
    textOption.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(textOption);
    // A marker pen's colours, from the palette, read on both a plain and a selected row.
    const QColor markerBackground = Theme::markerBackground(option.palette);
    const QColor markerText = Theme::markerText(option.palette);
    QList<QTextLayout::FormatRange> formats;
    for (const auto &[start, length] : ranges) {
        QTextLayout::FormatRange range;
        range.start = start;
        range.length = length;
        range.format.setBackground(markerBackground);
        range.format.setForeground(markerText);
        formats.append(range);
    }
    layout.setFormats(formats);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setLineWidth(textRect.width());
    layout.endLayout();
    if (!line.isValid())
        return;

    const bool enabled = option.state & QStyle::State_Enabled;
    const bool active = option.state & QStyle::State_Active;
    const QPalette::ColorGroup group = !enabled ? QPalette::Disabled
                                       : active ? QPalette::Normal
                                                : QPalette::Inactive;
    const QPalette::ColorRole role =
        option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text;

    painter->save();
    // Intersecting keeps the clip the view has already set; replacing it could let text spill
    // outside the area being repainted.
    painter->setClipRect(textRect, Qt::IntersectClip);
    painter->setPen(option.palette.color(group, role));
    // Centres the line vertically: a 14 pixel line in a 20 pixel rectangle starts 3 pixels below
    // its top.
    const qreal top = textRect.top() + (textRect.height() - line.height()) / 2.0;
    layout.draw(painter, QPointF(textRect.left(), top));
    painter->restore();
}
