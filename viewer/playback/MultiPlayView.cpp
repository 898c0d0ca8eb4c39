#include "playback/MultiPlayView.h"

#include "catalogue/QuorvelDoc.h"
#include "platform/WindowMessages.h"
#include "platform/media/MediaSettings.h"

#include <QMouseEvent>
#include <QPainter>

CMultiPlayView::CMultiPlayView(platform::Document* document, QWidget* parent)
    : CMediaPlayView(document, parent)
{
    // A pane is hidden until the video view has placed it in its cell.
    setVisible(false);
    m_player->SetTearDownInBackground(true);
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

int CMultiPlayView::OpenForPane(std::optional<LONGLONG> start)
{
    if (IsOpening())
        return 0;
    CQuorvelDoc* doc = GetDocument();
    // Made here and handed to the worker only to open: up to 25 players on one recording, one
    // decoding thread each and no sound; what a pane lets go winds down without anyone waiting.
    auto player = std::make_unique<CGraphPlayer>(nullptr);
    player->SetBorderInset(m_player->GetBorderInset());
    player->SetCompactDecoding(true);
    player->SetTearDownInBackground(true);
    PaneJobs::OpenRequest request;
    request.path = doc ? doc->GetCurrentPath() : QString();
    request.start = start;
    request.paneIndex = m_paneIndex;
    request.paneCount = m_paneCount;
    request.area = rect(); // the pane is in its cell already
    request.waitLimitMs = platform::media::MediaSettings::WaitLimitMs();
    m_path = request.path;
    m_placed = start.has_value();
    m_viewState = PlayViewClosed;
    ForgetOriginal();
    m_jobs.Open(std::move(player), std::move(request),
        [this](std::unique_ptr<CGraphPlayer> opened, HRESULT hr) { OnOpenFinished(std::move(opened), hr); });
    return 0;
}

void CMultiPlayView::OnOpenFinished(std::unique_ptr<CGraphPlayer> player, HRESULT hr)
{
    // The pane's window from here on; a graph that failed to open goes now, on this thread.
    player->AttachToWindow(this, this, WM_GRAPHNOTIFY);
    if (FAILED(hr))
        player->ReleaseGraph();
    m_player = std::move(player);
    // A pane that could not open has no frame count or frame time to tell: the document keeps
    // what the video view published.
    CQuorvelDoc* doc = GetDocument();
    if (SUCCEEDED(hr) && doc) {
        if (m_paneIndex == 0 && !m_placed) {
            doc->SetCurrentFrame(0);
            doc->UpdateAllViews(this, 0, nullptr);
        }
        doc->SetFrameCount(m_player->GetFrameCount());
        doc->SetFrameTime(m_player->GetFrameTime());
    }
    m_viewState = PlayViewClosed;
    // The position may have moved while the pane opened: it goes where the others are.
    OnUpdate(nullptr, 0, nullptr);
    if (m_onOpened)
        m_onOpened(this, hr);
}

void CMultiPlayView::GiveUp()
{
    m_givenUp = true;
    m_onOpened = nullptr;
    m_jobs.Abandon();
    // Nobody waits for a picture this pane will not give.
    std::vector<std::function<void()>> waiters = std::move(m_originalWaiters);
    m_originalWaiters.clear();
    m_decodingFrame = -1;
    for (auto& waiter : waiters)
        waiter();
    hide();
    m_player->ReleaseGraph();
    deleteLater();
}

LONGLONG CMultiPlayView::TargetFrame() const
{
    CQuorvelDoc* doc = GetDocument();
    return GridPlan::PanePosition(
        doc ? doc->GetCurrentFrame() : 0, m_player->GetFrameCount(), m_paneCount, m_paneIndex);
}

// --- the full-size picture for the report ---------------------------------------------------

void CMultiPlayView::PrepareOriginal(std::function<void()> ready)
{
    LONGLONG frame = -1;
    const LONGLONG frameTime = m_player->GetFrameTime();
    if (m_givenUp || IsOpening() || m_path.isEmpty() || m_player->GetState() == PlayerClosed
        || !m_player->HasWindowlessControl() || frameTime <= 0 || FAILED(m_player->GetCurrentFrame(&frame))) {
        // Nothing to decode: the pane answers as it can.
        if (ready)
            ready();
        return;
    }
    if (frame == m_originalFrame && !m_original.isNull()) {
        if (ready)
            ready();
        return;
    }
    if (ready)
        m_originalWaiters.push_back(std::move(ready));
    if (m_decodingFrame == frame)
        return; // already under way
    m_decodingFrame = frame;
    // The middle of the frame: inside it whatever the rounding of its time stamp.
    const long long time = frame * frameTime + frameTime / 2;
    m_jobs.DecodeOriginal(
        m_path, time, [this, frame](QImage image) { OnOriginalDecoded(frame, std::move(image)); });
}

void CMultiPlayView::OnOriginalDecoded(LONGLONG frame, QImage image)
{
    if (m_decodingFrame == frame)
        m_decodingFrame = -1;
    LONGLONG shown = -1;
    if (!image.isNull() && SUCCEEDED(m_player->GetCurrentFrame(&shown)) && shown == frame) {
        m_originalFrame = frame;
        m_original = std::move(image);
    }
    // Those waiting hear once the latest decode is over, whatever it gave.
    if (m_decodingFrame < 0) {
        std::vector<std::function<void()>> waiters = std::move(m_originalWaiters);
        m_originalWaiters.clear();
        for (auto& waiter : waiters)
            waiter();
    }
}

bool CMultiPlayView::GetOriginal(QImage* image) const
{
    LONGLONG shown = -1;
    if (!image || m_original.isNull() || FAILED(m_player->GetCurrentFrame(&shown))
        || shown != m_originalFrame)
        return false;
    *image = m_original;
    return true;
}

void CMultiPlayView::ForgetOriginal()
{
    m_original = QImage();
    m_originalFrame = -1;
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
    // A pane still opening follows the position once it has opened.
    if (sender == this || !m_player || IsOpening())
        return;
    if (!GetDocument())
        return;
    const LONGLONG target = TargetFrame();
    // The original of another frame is of no use any more.
    if (target != m_originalFrame)
        ForgetOriginal();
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
