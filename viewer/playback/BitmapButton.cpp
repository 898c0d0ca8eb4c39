/*
 * Turns key-coloured pixels transparent and draws a button from two such pictures. SetBitmaps keys
 * and stores both, enter and leave events keep the hover flag that IsShowingActive reads, and
 * paintEvent draws the chosen picture, faded when disabled, with the optional border on top.
 */
#include "playback/BitmapButton.h"

#include <QEnterEvent>
#include <QPainter>

QImage KeyedImage(const QImage& image, QColor key)
{
    // A null picture stays null, so a null normal picture keeps IsShowingActive always true.
    if (image.isNull())
        return image;
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb keyRgb = key.rgb() & 0xFFFFFF;
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            // Only the colour bits are compared, so a key-coloured pixel matches whatever its
            // alpha and becomes 0, fully transparent.
            if ((line[x] & 0xFFFFFF) == keyRgb)
                line[x] = 0;
        }
    }
    return out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

CBitmapButton::CBitmapButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover, true);
}

BOOL CBitmapButton::Create(const QString& caption, const QRect& rect, QWidget* parent, UINT id)
{
    setParent(parent);
    setText(caption);
    setGeometry(rect);
    m_id = id;
    setObjectName(QStringLiteral("button%1").arg(id));
    setVisible(true);
    return TRUE;
}

void CBitmapButton::SetBitmaps(const QImage& active, QColor activeKey, const QImage& normal, QColor normalKey)
{
    m_active = KeyedImage(active, activeKey);
    m_normal = KeyedImage(normal, normalKey);
    updateGeometry();
    update();
}

void CBitmapButton::DrawBorder(BOOL border, BOOL repaint)
{
    m_border = border != FALSE;
    if (repaint)
        update();
}

void CBitmapButton::SetTooltipText(const QString& text, BOOL activate)
{
    setToolTip(activate ? text : QString());
}

void CBitmapButton::DrawTransparent(BOOL repaint)
{
    m_transparent = true;
    setAttribute(Qt::WA_TranslucentBackground, true);
    if (repaint)
        update();
}

QSize CBitmapButton::sizeHint() const
{
    return m_active.isNull() ? QSize(0, 0) : m_active.size();
}

bool CBitmapButton::IsShowingActive() const
{
    // With no normal picture this holds even while disabled; otherwise hover or press counts only
    // on an enabled button.
    return m_normal.isNull() || ((m_hover || isDown()) && isEnabled());
}

void CBitmapButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!m_transparent)
        painter.fillRect(rect(), palette().window());
    const QImage& picture = IsShowingActive() ? m_active : m_normal;
    if (!isEnabled())
        painter.setOpacity(0.4);
    painter.drawImage(QPoint(0, 0), picture);
    if (m_border) {
        // The fade applies to the picture alone; the border is drawn at full opacity.
        painter.setOpacity(1.0);
        painter.setPen(palette().color(QPalette::Mid));
        // Shrunk by one so the one-pixel line stays inside the widget: a 20x10 button gets its
        // outline from (0,0) to (19,9).
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void CBitmapButton::enterEvent(QEnterEvent* event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CBitmapButton::leaveEvent(QEvent* event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}
