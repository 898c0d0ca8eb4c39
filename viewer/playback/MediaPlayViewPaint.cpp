// The video view's painting (the video, or the placeholder when nothing is open) and what it does
// when it is moved, resized or the screens change.

#include "catalogue/QuorvelDoc.h"
#include "playback/MediaPlayView.h"
#include "playback/PlaybackBitmaps.h"

#include <QPainter>

// --- painting and window changes -----------------------------------------------------------

void CMediaPlayView::RepaintAll()
{
    if (m_multi)
        RepaintPanes();
    else
        repaint();
}

void CMediaPlayView::paintEvent(QPaintEvent*)
{
    if (m_multi) {
        // The panes paint themselves.
        return;
    }
    QPainter painter(this);
    OnPaint(painter);
}

void CMediaPlayView::OnPaint(QPainter& painter)
{
    // Back from a grid, its last picture stays until the player has its own.
    if (!m_gridPicture.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawPixmap(rect(), m_gridPicture);
        return;
    }
    CQuorvelDoc* doc = GetDocument();
    if (doc && doc->GetCurrentIndex() >= 0 && m_player && m_player->GetState() != PlayerClosed
        && m_player->HasWindowlessControl()) {
        // A stepped frame fills the video rectangle as the player's picture does.
        if (SteppedFrameOnShow()) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            painter.drawImage(rect(), m_stepImage);
            return;
        }
        m_player->PaintVideo(&painter);
        return;
    }
    PaintPlaceholder(painter);
}

void CMediaPlayView::PaintPlaceholder(QPainter& painter)
{
    const int w = width();
    const int h = height();
    painter.fillRect(rect(), QColor(255, 255, 255));
    const QImage back = LoadPlaybackBitmap(IDB_TITLE_STRIP_BACK);
    if (!back.isNull())
        painter.drawImage(QRect(0, 0, w, back.height()), back);
    const QImage strip = LoadPlaybackBitmap(IDB_TITLE_STRIP);
    if (!strip.isNull())
        painter.drawImage(QPoint(0, 0), strip);
    const QImage logo = LoadPlaybackBitmap(IDB_PRODUCT_LOGO);
    if (!logo.isNull())
        painter.drawImage(QPoint((w - logo.width()) / 2, (h - logo.height()) / 2), logo);
}

void CMediaPlayView::OnSize()
{
    if (m_multi) {
        PlacePanes();
        return;
    }
    if (m_player && m_player->PlaceVideo(nullptr) == E_ACCESSDENIED)
        RedrawNow();
}

void CMediaPlayView::OnMove()
{
    repaint();
}

void CMediaPlayView::OnDisplayChange()
{
    if (m_player)
        m_player->NotifyDisplayChange();
}

void CMediaPlayView::resizeEvent(QResizeEvent* event)
{
    QuorvelView::resizeEvent(event);
    OnSize();
}

void CMediaPlayView::moveEvent(QMoveEvent* event)
{
    QuorvelView::moveEvent(event);
    OnMove();
}
