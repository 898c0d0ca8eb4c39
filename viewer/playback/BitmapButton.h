#pragma once
// A button drawn from pictures: one shown while the mouse is over it or it is pressed, one shown
// otherwise (a button given only the first shows it always). The key colour of each picture is
// transparent, so the button is painted over its parent's background. It has no border and no
// focus frame; a disabled button shows its normal picture faded. It acts when the mouse is
// released over it after a press on it.

#include "platform/WinTypes.h"

#include <QAbstractButton>
#include <QColor>
#include <QImage>

class CBitmapButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit CBitmapButton(QWidget* parent = nullptr);

    // Creates the button as a child of parent with the given id and rectangle.
    BOOL Create(const QString& caption, const QRect& rect, QWidget* parent, UINT id);
    UINT GetDlgCtrlID() const { return m_id; }

    // active: under the mouse or pressed; normal: otherwise (null: active is used always).
    void SetBitmaps(const QImage& active, QColor activeKey, const QImage& normal, QColor normalKey);
    void DrawBorder(BOOL border, BOOL repaint);
    void SetTooltipText(const QString& text, BOOL activate);
    void DrawTransparent(BOOL repaint);

    // The size of the first picture.
    QSize sizeHint() const override;
    // True while the picture for the mouse is shown.
    bool IsShowingActive() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    UINT m_id = 0;
    QImage m_active;
    QImage m_normal;
    bool m_hover = false;
    bool m_border = false;
    bool m_transparent = false;
};

// A picture with every pixel of the key colour made transparent.
QImage KeyedImage(const QImage& image, QColor key);
