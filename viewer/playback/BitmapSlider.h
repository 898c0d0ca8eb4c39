#pragma once
// A slider drawn from pictures: a channel picture and an active picture of the same size; the
// part of the channel between the position and the far end shows the active picture. Vertical
// sliders run from the minimum at the top to the maximum at the bottom. The mouse drags the
// position, Up and Down move it by one; the parent gets WM_BITMAPSLIDER_MOVING while it is dragged
// and WM_BITMAPSLIDER_MOVED when a move ends, with the slider's id and the new position.

#include "platform/WinTypes.h"

#include <QColor>
#include <QImage>
#include <QWidget>

constexpr UINT WM_BITMAPSLIDER_MOVING = WM_USER + 9425;
constexpr UINT WM_BITMAPSLIDER_MOVED = WM_USER + 9426;

class CBitmapSlider : public QWidget
{
    Q_OBJECT
public:
    explicit CBitmapSlider(QWidget* parent = nullptr, UINT id = 0);

    UINT GetDlgCtrlID() const { return m_id; }
    void SetDlgCtrlID(UINT id) { m_id = id; }

    BOOL SetBitmapChannel(const QImage& channel, const QImage& active, BOOL transparent, QColor key);
    void SetRange(int minimum, int maximum, BOOL redraw = FALSE);
    int GetRangeMin() const { return m_min; }
    int GetRangeMax() const { return m_max; }
    void SetPos(int position);
    int GetPos() const { return m_pos; }
    void SetVertical(BOOL vertical);
    BOOL IsVertical() const { return m_vertical; }
    // A disabled slider ignores the mouse and the keys.
    void Enable(BOOL enable = TRUE);
    BOOL IsEnabled() const { return m_enabled; }

    // Up (toward the minimum) or Down (toward the maximum) by one, then the moved notification;
    // other keys do nothing. Returns TRUE when the key was one of the two.
    BOOL OnKeyDown(UINT vk);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int PositionAt(QPoint point) const;
    void Notify(UINT message);

    UINT m_id = 0;
    QImage m_channel;
    QImage m_active;
    int m_min = 0;
    int m_max = 100;
    int m_pos = 0;
    BOOL m_vertical = FALSE;
    BOOL m_enabled = TRUE;
    bool m_dragging = false;
};
