// The grid's share of the video view: building and removing the panes, their cells, and the
// loops that play, pause, stop and move every pane.

#include "catalogue/QuorvelDoc.h"
#include "links/ViewLinks.h"
#include "playback/MediaPlayView.h"
#include "playback/MultiPlayView.h"
#include "skin/ProgressViewer.h"

#include <algorithm>
#include <cmath>

namespace
{

int GridSide(int paneCount)
{
    return paneCount > 0 ? static_cast<int>(std::sqrt(static_cast<double>(paneCount))) : 0;
}

} // namespace

HRESULT CMediaPlayView::StepPanes()
{
    HRESULT last = S_OK;
    bool reachedBound = false;
    // The array is read again before every pane: nothing below may rebuild the grid, but a pane
    // must never be reached through a stale count.
    for (size_t i = 0; i < m_panes.size(); ++i) {
        CMultiPlayView* pane = m_panes[i];
        const HRESULT r = pane->StepPane();
        last = r;
        if (r >= 0)
            continue;
        PausePlayback();
        if (i == 0) {
            LONGLONG frame = 0;
            pane->GetPlayer()->GetCurrentFrame(&frame);
            // Pane 0 at its end bound stands for the end of the recording: the frame count.
            if (r == CMultiPlayView::kEndBound)
                frame = std::min(frame + m_paneCount, pane->GetPlayer()->GetFrameCount());
            PublishFrame(frame);
        }
        if (r == CMultiPlayView::kStartBound || r == CMultiPlayView::kEndBound)
            reachedBound = true;
    }
    // All panes reach their bounds in the same step; the recording advances once for the grid,
    // and only after the loop, since advancing may build a new grid.
    if (reachedBound)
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
        last = pane->SeekChecked(CMultiPlayView::PaneBounds(count, m_paneCount, pane->GetPaneIndex()).lower);
    }
    return last;
}

HRESULT CMediaPlayView::SeekPanesToEnd()
{
    HRESULT last = S_OK;
    const LONGLONG count = m_player->GetFrameCount();
    for (size_t i = 0; i < m_panes.size(); ++i) {
        CMultiPlayView* pane = m_panes[i];
        last = pane->SeekChecked(CMultiPlayView::PaneBounds(count, m_paneCount, pane->GetPaneIndex()).upper);
    }
    return last;
}

LONGLONG CMediaPlayView::RemovePanes(BOOL multi, BOOL showProgress)
{
    IMainFrame* frame = GetMainFrame(this);
    CProgressViewer* progress = frame && showProgress ? frame->GetProgressViewer() : nullptr;

    LONGLONG start = 0;
    if (!m_panes.empty()) {
        LONGLONG frame0 = 0;
        if (SUCCEEDED(m_panes.front()->GetPlayer()->GetCurrentFrame(&frame0)))
            start = frame0;
    }
    start = CMultiPlayView::GridStart(start, m_player->GetFrameCount(), m_paneCount);

    const std::vector<CMultiPlayView*> old = std::move(m_panes);
    m_panes.clear();
    const int oldCount = static_cast<int>(old.size());
    CQuorvelDoc* doc = GetDocument();
    for (int i = 0; i < oldCount; ++i) {
        CMultiPlayView* pane = old[static_cast<size_t>(i)];
        // The pane leaves the document and lets its graph go now; the widget itself goes once
        // control is back in the event loop, because the layout change may have come from this
        // very pane's menu.
        if (doc)
            doc->RemoveView(pane);
        pane->hide();
        pane->GetPlayer()->ReleaseGraph();
        pane->deleteLater();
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
        s = CMultiPlayView::GridStart(current, m_player->GetFrameCount(), b);
        place = true;
    }

    for (int j = 0; j < n; ++j) {
        for (int k = 0; k < n; ++k) {
            const int i = j * n + k;
            if (progress)
                progress->SetProgress(i * 60 / b + 20);
            auto* pane = new CMultiPlayView(doc, this);
            pane->SetPaneIndex(i);
            pane->SetPaneCount(b);
            pane->SetRateValue(m_rate);
            CGraphPlayer* player = pane->GetPlayer();
            player->SetBorderInset(TRUE);
            // Up to 25 players on one recording: one decoding thread each and no sound.
            player->SetCompactDecoding(TRUE);
            pane->OpenForPane();
            m_panes.push_back(pane);
            pane->setGeometry(CMultiPlayView::CellRect(size(), n, i));
            pane->show();
            if (place) {
                if (i == 0 && doc)
                    doc->SetCurrentFrame(s);
                const auto bounds = CMultiPlayView::PaneBounds(player->GetFrameCount(), b, i);
                player->SeekToFrame(std::clamp(s + i, bounds.lower, bounds.upper));
            }
        }
    }
}

void CMediaPlayView::PlacePanes()
{
    const int n = GridSide(m_paneCount);
    for (size_t i = 0; i < m_panes.size(); ++i) {
        CMultiPlayView* pane = m_panes[i];
        pane->setGeometry(CMultiPlayView::CellRect(size(), n, static_cast<int>(i)));
        pane->GetPlayer()->PlaceVideo(nullptr);
        pane->update();
    }
    update();
}

void CMediaPlayView::RepaintPanes()
{
    for (size_t i = 0; i < m_panes.size(); ++i)
        m_panes[i]->update();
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
