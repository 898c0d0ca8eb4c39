// The video view's layout changes and the grid's share of the view: building and removing the
// panes, their cells, and the loops that play, pause, stop and move every pane.

#include "catalogue/QuorvelDoc.h"
#include "links/ViewLinks.h"
#include "platform/MessageBox.h"
#include "playback/GridPlan.h"
#include "playback/MediaPlayView.h"
#include "playback/MultiPlayView.h"
#include "playback/PlayControlView.h"
#include "skin/ProgressViewer.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace
{

int GridSide(int paneCount)
{
    return paneCount > 0 ? static_cast<int>(std::sqrt(static_cast<double>(paneCount))) : 0;
}

} // namespace

PlayViewState CMediaPlayView::StillState() const
{
    // A layout change pauses what is open; with nothing open there is nothing to pause.
    return m_player->GetState() == PlayerClosed ? PlayViewClosed : PlayViewPaused;
}

// --- layout --------------------------------------------------------------------------------

void CMediaPlayView::SetLayout(BOOL multi, int paneCount, BOOL showProgress)
{
    ChangeLayout(multi, paneCount, showProgress, SingleView::Show);
}

void CMediaPlayView::ChangeLayout(BOOL multi, int paneCount, BOOL showProgress, SingleView single)
{
    IMainFrame* frame = GetMainFrame(this);
    CProgressViewer* progress = frame && showProgress ? frame->GetProgressViewer() : nullptr;
    CQuorvelDoc* doc = GetDocument();

    m_multi = multi;
    m_paneCount = paneCount;
    LONGLONG start = 0;

    KillFrameTimer();
    // Back from a grid, the single view shows the grid's last picture until its player is back. A
    // player that rests (behind a grid, or still opening again after one) opens again in the
    // single layout, from where that layout starts; an open under way is not wanted any more.
    const bool letGo = single == SingleView::LetGo;
    const bool reopen = !multi && !letGo && m_player->IsSuspended();
    QPixmap gridPicture = m_gridPicture;
    if (reopen && !m_panes.empty() && !isHidden())
        gridPicture = grab();
    AbandonSingleViewOpen();
    // A popup left up for panes still opening is this layout change's now, or goes.
    if (m_gridProgress && !progress) {
        if (CProgressViewer* shown = frame ? frame->GetProgressViewer() : nullptr)
            shown->ShowWindow(SW_HIDE);
    }
    m_gridProgress = false;
    // Hidden while the panes change, so that nothing half-built is painted.
    const bool wasHidden = isHidden();
    setVisible(false);
    if (progress) {
        progress->SetProgress(0);
        progress->ShowWindow(SW_SHOW);
    }
    const BOOL hadGrid = m_panes.empty() ? FALSE : TRUE;
    if (hadGrid) {
        start = RemovePanes(multi, showProgress);
    } else if (!letGo) {
        // A graph that ran on its own comes to rest a frame on: the grid starts where the
        // picture stood, as a pause would have published it.
        const bool ranNatively = m_player->GetState() == PlayerRunning;
        m_player->Pause();
        if (ranNatively)
            PublishPausedFrame();
        m_viewState = StillState();
    }
    if (progress)
        progress->SetProgress(20);
    m_panes.clear();

    if (multi) {
        // Behind the grid the view's own player keeps its place, state and frame count but lets
        // its graph go before the panes open: no decoding threads, no sound and no frames beside
        // theirs.
        m_player->Suspend();
        CreatePanes(start, hadGrid, showProgress);
    } else {
        if (!letGo)
            m_player->PlaceVideo(nullptr);
        if (progress)
            progress->SetProgress(40);
        if (doc)
            doc->SetCurrentFrame(start);
        if (progress)
            progress->SetProgress(60);
        // The player that rested behind the grid opens again on a worker, at this frame; one that
        // never rested (the single layout chosen again) goes there now; one that is let go stays
        // as it is.
        if (reopen)
            ReopenSingleView(start, std::move(gridPicture));
        else if (!letGo)
            m_player->SeekToFrame(start);
        if (progress)
            progress->SetProgress(80);
        m_viewState = StillState();
    }

    if (CPlayControlView* bar = frame ? frame->GetPlayControlView() : nullptr)
        bar->EnableTransportButtons(multi);
    if (doc)
        doc->UpdateAllViews(this, 0, nullptr);
    // The panes open on workers: the popup stays and moves on as they arrive (OnPaneOpened).
    m_gridProgress = progress && multi && m_openingPanes > 0;
    if (progress && !m_gridProgress) {
        progress->SetProgress(100);
        progress->ShowWindow(SW_HIDE);
    }
    if (!wasHidden)
        setVisible(true);
}

void CMediaPlayView::OnPaneOpened(CMultiPlayView* pane, HRESULT hr)
{
    // Placed now: a resize while it opened left it alone.
    pane->setGeometry(CMultiPlayView::CellRect(size(), GridSide(m_paneCount), pane->GetPaneIndex()));
    pane->GetPlayer()->PlaceVideo(nullptr);
    pane->show();
    if (m_openingPanes > 0)
        --m_openingPanes;
    if (FAILED(hr))
        ++m_failedPanes;
    if (m_openingPanes == 0 && m_failedPanes > 0) {
        // Once for the grid, after the panes that did open are shown; from the event loop, so
        // that nothing of this pane's or this grid's is on the stack while the box is up.
        m_failedPanes = 0;
        QMetaObject::invokeMethod(
            this, [this] { platform::ShowAppMessage(this, UnplayableMediaMessage()); }, Qt::QueuedConnection);
    }
    if (!m_gridProgress)
        return;
    IMainFrame* frame = GetMainFrame(this);
    CProgressViewer* progress = frame ? frame->GetProgressViewer() : nullptr;
    if (!progress)
        return;
    const int count = std::max(1, static_cast<int>(m_panes.size()));
    progress->SetProgress((count - m_openingPanes) * 60 / count + 20);
    if (m_openingPanes == 0) {
        m_gridProgress = false;
        progress->SetProgress(100);
        progress->ShowWindow(SW_HIDE);
    }
}

// --- the grid ------------------------------------------------------------------------------

HRESULT CMediaPlayView::StepPanes()
{
    // The grid moves as one: while some panes still open (a grid just built, say by continuous
    // play), the ticks wait for them.
    if (m_openingPanes > 0)
        return kStepPending;
    HRESULT last = S_OK;
    GridPlan::Tick tick;
    // The array is read again before every pane: nothing below may rebuild the grid, but a pane
    // must never be reached through a stale count.
    for (size_t i = 0; i < m_panes.size(); ++i) {
        CMultiPlayView* pane = m_panes[i];
        const HRESULT r = pane->StepPane();
        last = r;
        const bool bound = r == CMultiPlayView::kStartBound || r == CMultiPlayView::kEndBound;
        using Outcome = GridPlan::Tick::Outcome;
        if (!tick.Record(r >= 0 ? Outcome::Moved : bound ? Outcome::ReachedBound : Outcome::SeekFailed))
            continue;
        PausePlayback();
        if (i == 0) {
            LONGLONG frame = 0;
            CGraphPlayer* player = pane->GetPlayer();
            player->GetCurrentFrame(&frame);
            PublishFrame(GridPlan::PublishedFrame(
                frame, r == CMultiPlayView::kEndBound, player->GetFrameCount(), m_paneCount));
        }
    }
    if (tick.AdvanceAfterwards())
        AdvanceClip();
    return last;
}

HRESULT CMediaPlayView::PausePanes()
{
    HRESULT last = S_OK;
    for (size_t i = 0; i < m_panes.size(); ++i)
        last = m_panes[i]->PausePane();
    return last;
}

HRESULT CMediaPlayView::StopPanes()
{
    HRESULT last = S_OK;
    for (size_t i = 0; i < m_panes.size(); ++i)
        last = m_panes[i]->StopPane();
    return last;
}

HRESULT CMediaPlayView::SeekPanesToStart()
{
    HRESULT last = S_OK;
    const LONGLONG count = m_player->GetFrameCount();
    for (size_t i = 0; i < m_panes.size(); ++i) {
        CMultiPlayView* pane = m_panes[i];
        last = pane->SeekChecked(GridPlan::PaneBounds(count, m_paneCount, pane->GetPaneIndex()).lower);
    }
    return last;
}

HRESULT CMediaPlayView::SeekPanesToEnd()
{
    HRESULT last = S_OK;
    const LONGLONG count = m_player->GetFrameCount();
    for (size_t i = 0; i < m_panes.size(); ++i) {
        CMultiPlayView* pane = m_panes[i];
        last = pane->SeekChecked(GridPlan::PaneBounds(count, m_paneCount, pane->GetPaneIndex()).upper);
    }
    return last;
}

LONGLONG CMediaPlayView::RemovePanes(BOOL multi, BOOL showProgress)
{
    IMainFrame* frame = GetMainFrame(this);
    CProgressViewer* progress = frame && showProgress ? frame->GetProgressViewer() : nullptr;

    CQuorvelDoc* doc = GetDocument();
    LONGLONG start = 0;
    if (!m_panes.empty()) {
        LONGLONG frame0 = 0;
        if (m_panes.front()->IsOpening()) {
            // Pane 0 is on its way to the document's position.
            start = doc ? doc->GetCurrentFrame() : 0;
        } else if (SUCCEEDED(m_panes.front()->GetPlayer()->GetCurrentFrame(&frame0))) {
            start = frame0;
        }
    }
    start = GridPlan::GridStart(start, m_player->GetFrameCount(), m_paneCount);

    const std::vector<CMultiPlayView*> old = std::move(m_panes);
    m_panes.clear();
    m_openingPanes = 0;
    m_failedPanes = 0;
    const int oldCount = static_cast<int>(old.size());
    for (int i = 0; i < oldCount; ++i) {
        CMultiPlayView* pane = old[static_cast<size_t>(i)];
        // The pane leaves the document and lets its graph go now; the widget itself goes once
        // control is back in the event loop (the layout change may have come from this very
        // pane's menu), or, while it still opens, once its worker is done with it.
        if (doc)
            doc->RemoveView(pane);
        pane->GiveUp();
        if (multi && progress)
            progress->SetProgress(i * 20 / oldCount);
    }
    return start;
}

void CMediaPlayView::CreatePanes(LONGLONG start, BOOL hadGrid, BOOL showProgress)
{
    IMainFrame* frame = GetMainFrame(this);
    CProgressViewer* progress = frame && showProgress ? frame->GetProgressViewer() : nullptr;
    CQuorvelDoc* doc = GetDocument();
    const int b = m_paneCount;
    const int n = GridSide(b);

    // Where the grid starts: a rebuilt grid keeps pane 0's frame; a grid built over the single
    // layout starts at the frame the player shows; with nothing open the panes stay where their
    // open left them.
    bool place = false;
    LONGLONG s = start;
    if (hadGrid) {
        place = true;
    } else if (m_player->GetState() != PlayerClosed) {
        LONGLONG current = 0;
        m_player->GetCurrentFrame(&current);
        s = GridPlan::GridStart(current, m_player->GetFrameCount(), b);
        place = true;
    }

    if (place && doc)
        doc->SetCurrentFrame(s);
    // Every pane opens on a worker of its own, all at once; each shows itself once it has its
    // frame (OnPaneOpened). The user-interface thread never waits on one of them.
    for (int j = 0; j < n; ++j) {
        for (int k = 0; k < n; ++k) {
            const int i = j * n + k;
            auto* pane = new CMultiPlayView(doc, this);
            pane->SetPaneIndex(i);
            pane->SetPaneCount(b);
            pane->SetRateValue(m_rate);
            pane->GetPlayer()->SetBorderInset(TRUE);
            // In its cell before it opens: the pane's pipeline scales its frames to the cell from
            // the first one on.
            pane->setGeometry(CMultiPlayView::CellRect(size(), n, i));
            pane->SetOpenedHandler([this](CMultiPlayView* opened, HRESULT hr) { OnPaneOpened(opened, hr); });
            m_panes.push_back(pane);
            ++m_openingPanes;
            pane->OpenForPane(place ? std::optional<LONGLONG>(s) : std::nullopt);
        }
    }
    if (progress)
        progress->SetProgress(20);
}

void CMediaPlayView::PlacePanes()
{
    const int n = GridSide(m_paneCount);
    for (size_t i = 0; i < m_panes.size(); ++i) {
        CMultiPlayView* pane = m_panes[i];
        // A pane that still opens is its worker's until then; it is placed when it arrives.
        if (pane->IsOpening())
            continue;
        pane->setGeometry(CMultiPlayView::CellRect(size(), n, static_cast<int>(i)));
        pane->GetPlayer()->PlaceVideo(nullptr);
        pane->update();
    }
    update();
}

void CMediaPlayView::RepaintPanes()
{
    for (size_t i = 0; i < m_panes.size(); ++i) {
        if (!m_panes[i]->IsOpening())
            m_panes[i]->update();
    }
}

CGraphPlayer* CMediaPlayView::PanePositionPlayer() const
{
    return m_panes.empty() ? nullptr : m_panes.front()->GetPlayer();
}

void CMediaPlayView::CopyRateToPanes()
{
    for (CMultiPlayView* pane : m_panes)
        pane->SetRateValue(m_rate);
}
