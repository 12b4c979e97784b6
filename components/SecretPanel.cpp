// SecretPanel: timer-driven upward scrolling of text lines, drawn raised or lowered.
#include "SecretPanel.h"

#include <QEvent>
#include <QPainter>

SecretPanel::SecretPanel(QWidget *parent)
    : QWidget(parent)
{
    m_timer.setInterval(50);
    connect(&m_timer, &QTimer::timeout, this, &SecretPanel::scrollStep);
}

void SecretPanel::setLines(const QStringList &lines)
{
    m_lines = lines;
    m_offset = 0;
    update();
}

void SecretPanel::setActive(bool active)
{
    m_active = active;
    m_offset = 0;
    if (active)
        m_timer.start();
    else
        m_timer.stop();
    update();
}

void SecretPanel::setTextStyle(TextStyle style)
{
    m_textStyle = style;
    update();
}

void SecretPanel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

int SecretPanel::lineStep() const
{
    return fontMetrics().height() + fontMetrics().leading() + 1;
}

void SecretPanel::scrollStep()
{
    if (!m_active)
        return;
    // The column has run through once when its last line reaches the top of the panel.
    const int end = std::max(0, int(m_lines.size()) - 1) * lineStep();
    if (m_offset >= end) {
        if (!m_cycled) {
            m_timer.stop();
            return;
        }
        m_offset = 0;
    } else {
        ++m_offset;
    }
    update();
}

void SecretPanel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        update();
    QWidget::changeEvent(event);
}

void SecretPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    if (!m_active)
        return;
    painter.setFont(font());
    const int step = lineStep();
    const int height = fontMetrics().height();
    const QRect area = rect();
    const Qt::Alignment horizontal = m_alignment & Qt::AlignHorizontal_Mask;
    // The highlight goes up and to the left of raised text, down and to the right of lowered text.
    const QColor shade = palette().color(QPalette::Light);
    const int shift = m_textStyle == Raised ? -1 : 1;
    const QColor ink = palette().color(QPalette::WindowText);
    // Only the lines that fall inside the panel are drawn.
    const int first = std::max(0, m_offset / step);
    for (int i = first; i < m_lines.size(); ++i) {
        const int top = area.top() + i * step - m_offset;
        if (top > area.bottom())
            break;
        const QRect lineRect(area.left(), top, area.width(), height);
        const int flags = int(horizontal | Qt::AlignTop) | Qt::TextSingleLine;
        if (m_textStyle != Plain) {
            painter.setPen(shade);
            painter.drawText(lineRect.translated(shift, shift), flags, m_lines.at(i));
        }
        painter.setPen(ink);
        painter.drawText(lineRect, flags, m_lines.at(i));
    }
}
