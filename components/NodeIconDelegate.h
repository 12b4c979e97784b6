// NodeIconDelegate: draws each notebook node with its picture (normal or selected) from an image list,
// or an item with its site icon.
#pragma once

#include <QHash>
#include <QIcon>
#include <QPalette>
#include <QStyledItemDelegate>

class QAbstractItemView;
class ImageList;

class NodeIconDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // imageRole and selectedImageRole give each node's picture indexes into images.
    NodeIconDelegate(const ImageList *images, int imageRole, int selectedImageRole,
                     QObject *parent = nullptr);

    // Like a native tree whose selection is hidden while it has no focus: the view's selection
    // colours become its plain colours while the focus is elsewhere (the node keeps its selected
    // picture). An editor opened inside the view does not count as elsewhere.
    void hideSelectionWithoutFocus(QAbstractItemView *view);

    // The icon drawn for a node with these picture indexes: Normal and Selected modes.
    QIcon iconFor(int image, int selectedImage) const;

    // Items (itemRole true) whose iconRole gives picture bytes are drawn with that picture instead,
    // while shown; a picture that cannot be read leaves the node its own.
    void setSiteIconRoles(int iconRole, int itemRole);
    void setSiteIconsShown(bool shown) { m_siteIconsShown = shown; }
    bool siteIconsShown() const { return m_siteIconsShown; }
    // The picture read from bytes: each distinct picture is read once, when a row first shows it.
    QIcon siteIcon(const QByteArray &bytes) const;
    // How many pictures were read so far.
    int siteIconsRead() const { return m_siteIconsRead; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showSelection(QAbstractItemView *view, bool shown);

    const ImageList *m_images;
    int m_imageRole;
    int m_selectedImageRole;
    QAbstractItemView *m_view = nullptr;
    QPalette m_focusedPalette;
    bool m_selectionHidden = false;
    mutable QHash<quint32, QIcon> m_icons;

    int m_siteIconRole = -1;
    int m_itemRole = -1;
    bool m_siteIconsShown = true;
    // By the bytes' buffer, which nodes sharing one picture share, held so it is not reused; then by
    // content, for equal pictures in buffers of their own.
    struct SiteIcon
    {
        QByteArray bytes;
        QIcon icon;
    };
    mutable QHash<const char *, SiteIcon> m_siteIconsByBuffer;
    mutable QHash<QByteArray, QIcon> m_siteIconsByContent;
    mutable int m_siteIconsRead = 0;
};
