// ImageList: a list of equally sized pictures cut from one bitmap strip, with a transparent colour.
#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QSize>

class ImageList : public QObject
{
    Q_OBJECT
public:
    explicit ImageList(QSize imageSize, QObject *parent = nullptr);
    Q_DISABLE_COPY_MOVE(ImageList)

    // Replaces the pictures by the strip in fileName cut from left to right, every pixel of
    // maskColor transparent. False (and the list empty) when the file cannot be read.
    bool loadStrip(const QString &fileName, const QColor &maskColor);

    QSize imageSize() const { return m_size; }
    int count() const { return static_cast<int>(m_images.size()); }
    // The picture at index; a null pixmap for an index outside the list.
    QPixmap pixmap(int index) const;
    // The picture at index drawn for every scale the strip comes in, 1x first; empty outside the list.
    QList<QPixmap> drawings(int index) const;

private:
    QSize m_size;
    QList<QPixmap> m_images;
    QList<QList<QPixmap>> m_drawings;
};
