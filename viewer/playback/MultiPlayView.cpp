#include "playback/MultiPlayView.h"

#include "catalogue/QuorvelDoc.h"

#include <QMouseEvent>
#include <QPainter>

CMultiPlayView::CMultiPlayView(platform::Document* document, QWidget* parent)
    : CMediaPlayView(document, parent)
{
    // A pane is hidden until the video view has placed it in its cell.
    setVisible(false);
}

CMultiPlayView::~CMultiPlayView() = default;

QRect CMultiPlayView::CellRect(QSize client, int n, int index)
{
    if (n <= 0)
        return {};
    const int w = client.width() + 1;
    const int h = client.height() + 1;
    const int j = index / n;
    const int k = index % n;
    const int left = (w / n) * k;
    const int top = (h / n) * j;
    const int right = k == n - 1 ? w : (w / n) * (k + 1);
    const int bottom = j == n - 1 ? h : (h / n) * (j + 1);
    return QRect(left, top, right - left, bottom - top);
}

GridPlan::Bounds CMultiPlayView::OwnBounds() const
{
    return GridPlan::PaneBounds(m_player->GetFrameCount(), m_paneCount, m_paneIndex);
}

BOOL CMultiPlayView::IsPlayerRunning() const
{
    return m_player && m_player->GetState() == PlayerRunning ? TRUE : FALSE;
}

int CMultiPlayView::OpenForPane()
{
    CQuorvelDoc* doc = GetDocument();
    const HRESULT hr = m_player->OpenMedia(doc ? doc->GetCurrentPath() : QString());
    // A pane that could not open has no frame count or frame time to tell: the document keeps
    // what the video view published.
    if (SUCCEEDED(hr) && doc) {
        if (m_paneIndex == 0) {
            doc->SetCurrentFrame(0);
            doc->UpdateAllViews(this, 0, nullptr);
        }
        doc->SetFrameCount(m_player->GetFrameCount());
        doc->SetFrameTime(m_player->GetFrameTime());
    }
    m_player->SeekToFrame(OwnBounds().lower);
    m_viewState = PlayViewClosed;
    return 0;
}

HRESULT CMultiPlayView::StepPane()
{
    LONGLONG f = 0;
    m_player->GetCurrentFrame(&f);
    const GridPlan::PaneStep step
        = GridPlan::StepPane(f, m_rate, m_player->GetFrameCount(), m_paneCount, m_paneIndex);
    HRESULT hr = m_player->SeekToFrame(step.frame);
    if (SUCCEEDED(hr) && step.result == GridPlan::PaneResult::StartBound)
        hr = kStartBound;
    else if (SUCCEEDED(hr) && step.result == GridPlan::PaneResult::EndBound)
        hr = kEndBound;
    if (hr >= 0)
        m_viewState = PlayViewPlaying;
    return hr;
}

HRESULT CMultiPlayView::PausePane()
{
    const HRESULT hr = m_player->Pause();
    if (SUCCEEDED(hr))
        m_viewState = PlayViewPaused;
    return hr;
}

HRESULT CMultiPlayView::StopPane()
{
    const HRESULT hr = m_player->SeekToFrame(OwnBounds().lower);
    if (m_paneIndex == 0) {
        if (CQuorvelDoc* doc = GetDocument()) {
            doc->SetCurrentFrame(0);
            doc->UpdateAllViews(this, 0, nullptr);
        }
    }
    if (SUCCEEDED(hr))
        m_viewState = PlayViewStopped;
    return hr;
}

void CMultiPlayView::OnUpdate(platform::View* sender, LPARAM, QObject*)
{
    if (sender == this || !m_player)
        return;
    CQuorvelDoc* doc = GetDocument();
    if (!doc)
        return;
    const LONGLONG target
        = GridPlan::PanePosition(doc->GetCurrentFrame(), m_player->GetFrameCount(), m_paneCount, m_paneIndex);
    // Every tick of grid play publishes pane 0's frame, which the panes already show: a paused
    // pane already on its frame is not sent there again.
    LONGLONG current = -1;
    if (m_player->GetState() == PlayerPaused && SUCCEEDED(m_player->GetCurrentFrame(&current))
        && current == target)
        return;
    m_player->SeekToFrame(target);
}

void CMultiPlayView::OnFilterGraphEvent(long eventCode, platform::media::LONG_PTR, platform::media::LONG_PTR)
{
    switch (eventCode) {
    case platform::media::EC_USERABORT:
        StopPane();
        break;
    case platform::media::EC_OLE_EVENT:
        update();
        break;
    default:
        // The end of the file means nothing to a pane: the grid moves by steps only.
        break;
    }
}

void CMultiPlayView::OnPaint(QPainter& painter)
{
    if (m_player->GetState() != PlayerClosed && m_player->HasWindowlessControl()) {
        const QRect all = rect();
        painter.fillRect(all, Qt::white);
        const QColor frame = m_selected ? QColor(kSelectedColour) : QColor(Qt::white);
        const int t = kFrameWidth;
        painter.fillRect(QRect(all.left(), all.top(), all.width(), t), frame);
        painter.fillRect(QRect(all.left(), all.bottom() - t + 1, all.width(), t), frame);
        painter.fillRect(QRect(all.left(), all.top(), t, all.height()), frame);
        painter.fillRect(QRect(all.right() - t + 1, all.top(), t, all.height()), frame);
    }
    m_player->PaintVideo(&painter);
}

void CMultiPlayView::OnLButtonDown()
{
    if (IsPlayerRunning())
        return;
    m_selected = m_selected ? FALSE : TRUE;
    update();
}

void CMultiPlayView::OnLButtonDblClk()
{
    // The press before the double click toggled the selection already: toggled back, it ends as
    // it was.
    if (!IsPlayerRunning()) {
        m_selected = m_selected ? FALSE : TRUE;
        update();
    }
    OnViewOriginalImage();
}

void CMultiPlayView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        OnLButtonDown();
    CMediaPlayView::mousePressEvent(event);
}

void CMultiPlayView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        OnLButtonDblClk();
        event->accept();
        return;
    }
    CMediaPlayView::mouseDoubleClickEvent(event);
}
