// SecretPanel: a panel whose text lines scroll upward through it, one pixel per tick, while active.
#pragma once

#include <QStringList>
#include <QTimer>
#include <QWidget>

class SecretPanel : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QStringList Lines READ lines WRITE setLines)
    Q_PROPERTY(bool Active READ isActive WRITE setActive)
    Q_PROPERTY(bool Cycled READ isCycled WRITE setCycled)
    Q_PROPERTY(int Interval READ interval WRITE setInterval)
    Q_PROPERTY(TextStyle TextStyle READ textStyle WRITE setTextStyle)
    Q_PROPERTY(Qt::Alignment Alignment READ alignment WRITE setAlignment)
public:
    enum TextStyle { Plain, Raised, Lowered };
    Q_ENUM(TextStyle)

    explicit SecretPanel(QWidget *parent = nullptr);

    QStringList lines() const { return m_lines; }
    void setLines(const QStringList &lines);

    // On: the column of lines starts again with line 1 at the top and moves upward.
    // Off: the movement stops and the panel is blank.
    bool isActive() const { return m_active; }
    void setActive(bool active);

    // After the last line has reached the top: start again (on) or stop there (off).
    bool isCycled() const { return m_cycled; }
    void setCycled(bool cycled) { m_cycled = cycled; }

    // Milliseconds between two steps of one pixel.
    int interval() const { return m_timer.interval(); }
    void setInterval(int milliseconds) { m_timer.setInterval(milliseconds); }

    TextStyle textStyle() const { return m_textStyle; }
    void setTextStyle(TextStyle style);
    // Horizontal placement of each line; centred by default.
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment);

    // How far, in pixels, the column has moved up since it last started from the top.
    int scrollOffset() const { return m_offset; }
    // Distance from one line to the next: the font's height, its leading and one pixel.
    int lineStep() const;
    // Moves the column up one pixel (what each tick does).
    void scrollStep();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QStringList m_lines;
    QTimer m_timer;
    bool m_active = false;
    bool m_cycled = true;
    int m_offset = 0;
    TextStyle m_textStyle = Raised;
    Qt::Alignment m_alignment = Qt::AlignHCenter;
};
