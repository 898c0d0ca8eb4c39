/*
 * A picture slider whose position is kept within its range. Mouse events and the Up and Down keys
 * map input to a position, set it through SetPos and tell the parent through Notify; paintEvent
 * draws the channel, then the active picture from the position on, whitened when disabled.
 */
#include "playback/BitmapSlider.h"

#include "platform/Message.h"
#include "platform/VirtualKeys.h"
#include "playback/BitmapButton.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

CBitmapSlider::CBitmapSlider(QWidget* parent, UINT id)
    : QWidget(parent)
    , m_id(id)
{
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_TranslucentBackground, true);
}

BOOL CBitmapSlider::SetBitmapChannel(
    const QImage& channel, const QImage& active, BOOL transparent, QColor key)
{
    // A null channel is refused, leaving both pictures as they were; a null active picture only
    // skips the fill.
    if (channel.isNull())
        return FALSE;
    m_channel = transparent ? KeyedImage(channel, key) : channel;
    m_active = transparent ? KeyedImage(active, key) : active;
    update();
    return TRUE;
}

void CBitmapSlider::SetRange(int minimum, int maximum, BOOL redraw)
{
    m_min = minimum;
    // A maximum below the minimum collapses the range: SetRange(10, 5) gives 10 to 10, and every
    // position becomes 10.
    m_max = std::max(minimum, maximum);
    m_pos = std::clamp(m_pos, m_min, m_max);
    if (redraw)
        update();
}

void CBitmapSlider::SetPos(int position)
{
    m_pos = std::clamp(position, m_min, m_max);
    update();
}

void CBitmapSlider::SetVertical(BOOL vertical)
{
    m_vertical = vertical;
    update();
}

void CBitmapSlider::Enable(BOOL enable)
{
    m_enabled = enable;
    // A drag cut short by disabling sends no moved notification.
    if (!enable)
        m_dragging = false;
    update();
}

BOOL CBitmapSlider::OnKeyDown(UINT vk)
{
    if (vk != VK_UP && vk != VK_DOWN)
        return FALSE;
    // The key is swallowed so it does not reach the base class.
    if (!m_enabled)
        return TRUE;
    // SetPos clamps, so Up at the minimum still sends the notification with the unchanged
    // position.
    SetPos(m_pos + (vk == VK_UP ? -1 : 1));
    Notify(WM_BITMAPSLIDER_MOVED);
    return TRUE;
}

void CBitmapSlider::Notify(UINT message)
{
    if (parentWidget())
        platform::SendMessageTo(parentWidget(), message, m_id, m_pos);
}

int CBitmapSlider::PositionAt(QPoint point) const
{
    const int length = m_vertical ? height() : width();
    const int along = m_vertical ? point.y() : point.x();
    // A widget of one pixel or less, or an empty range, would divide by zero below.
    if (length <= 1 || m_max == m_min)
        return m_min;
    // Width 101 with range 0 to 100: x 50 gives t 0.5 and position 50; points outside the widget
    // clamp to the ends.
    const double t = std::clamp(static_cast<double>(along) / (length - 1), 0.0, 1.0);
    return m_min + static_cast<int>(t * (m_max - m_min) + 0.5);
}

void CBitmapSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_channel.isNull())
        return;
    painter.drawImage(QPoint(0, 0), m_channel);
    if (m_active.isNull() || m_max == m_min)
        return;
    // The active picture fills from the position to the far end (the loud side is the top of a
    // vertical volume slider, position 0).
    const double t = static_cast<double>(m_pos - m_min) / (m_max - m_min);
    if (m_vertical) {
        // Height 100 at position 30 of 0 to 100: y is 30 and rows 30 to 99 show the active
        // picture.
        const int y = static_cast<int>(t * m_active.height() + 0.5);
        const QRect part(0, y, m_active.width(), m_active.height() - y);
        painter.drawImage(part.topLeft(), m_active, part);
    } else {
        const int x = static_cast<int>(t * m_active.width() + 0.5);
        const QRect part(0, 0, x, m_active.height());
        painter.drawImage(part.topLeft(), m_active, part);
    }
    if (!m_enabled) {
        // SourceAtop whitens only pixels already drawn, so the transparent surroundings stay
        // transparent.
        painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        painter.fillRect(rect(), QColor(255, 255, 255, 140));
    }
}

void CBitmapSlider::mousePressEvent(QMouseEvent* event)
{
    if (!m_enabled || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_dragging = true;
    SetPos(PositionAt(event->position().toPoint()));
    Notify(WM_BITMAPSLIDER_MOVING);
}

void CBitmapSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_enabled || !m_dragging)
        return;
    const int pos = PositionAt(event->position().toPoint());
    if (pos != m_pos) {
        SetPos(pos);
        Notify(WM_BITMAPSLIDER_MOVING);
    }
}

void CBitmapSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_enabled || !m_dragging || event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    SetPos(PositionAt(event->position().toPoint()));
    Notify(WM_BITMAPSLIDER_MOVED);
}

void CBitmapSlider::keyPressEvent(QKeyEvent* event)
{
    const platform::KeyStroke k = platform::TranslateKey(*event);
    if (!OnKeyDown(k.vk))
        QWidget::keyPressEvent(event);
}
