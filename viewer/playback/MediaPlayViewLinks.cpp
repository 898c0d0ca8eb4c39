// What other views read of the video view: the selection of the grid panes and, per pane or for
// the single view, the picture on show and its position.

#include "playback/MediaPlayView.h"
#include "playback/MultiPlayView.h"

#include "platform/media/WindowlessControl.h"

namespace
{
CGraphPlayer* PlayerOf(const CMediaPlayView& view, const std::vector<CMultiPlayView*>& panes, int pane)
{
    if (pane == IMediaPlayView::kSingleView)
        return view.GetPlayer();
    if (pane < 0 || pane >= static_cast<int>(panes.size()) || !panes[static_cast<std::size_t>(pane)])
        return nullptr;
    return panes[static_cast<std::size_t>(pane)]->GetPlayer();
}
} // namespace

int CMediaPlayView::IsPaneSelected(int pane) const
{
    if (pane < 0 || pane >= static_cast<int>(m_panes.size()) || !m_panes[static_cast<std::size_t>(pane)])
        return 0;
    return m_panes[static_cast<std::size_t>(pane)]->IsPaneSelected() ? 1 : 0;
}

HRESULT CMediaPlayView::GetCurrentImage(int pane, QImage* image)
{
    CGraphPlayer* player = PlayerOf(*this, m_panes, pane);
    if (!image)
        return E_POINTER;
    if (pane == kSingleView && SteppedFrameOnShow()) {
        // While stepping goes on, the stepped frame is the picture; once stepping stopped, the
        // player is on its way to the same frame at full size.
        if (m_playerBehind) {
            *image = m_stepImage.copy();
            return S_OK;
        }
        LONGLONG frame = 0;
        if (SteppedOriginal(image, &frame))
            return S_OK;
        player->WaitUntilSettled(kSettleWaitMs);
    }
    // A pane keeps its picture at the size of its cell; the full-size one is decoded apart.
    if (pane >= 0 && pane < static_cast<int>(m_panes.size()) && m_panes[static_cast<std::size_t>(pane)]
        && m_panes[static_cast<std::size_t>(pane)]->GetOriginal(image))
        return S_OK;
    if (!player || !player->HasWindowlessControl())
        return E_FAIL;
    return player->GetWindowlessControl()->GetCurrentImage(image);
}

void CMediaPlayView::PrepareImages(const std::vector<int>& panes, std::function<void()> ready)
{
    // The single view's player keeps its frames at full size: only grid panes need decoding, and
    // the single view's player once it is back from a grid.
    std::vector<CMultiPlayView*> wanted;
    bool single = false;
    for (int pane : panes) {
        if (pane >= 0 && pane < static_cast<int>(m_panes.size()) && m_panes[static_cast<std::size_t>(pane)])
            wanted.push_back(m_panes[static_cast<std::size_t>(pane)]);
        single = single || (pane == kSingleView && SingleViewOpening());
    }
    if (single && wanted.empty()) {
        m_singleViewWaiters.push_back(std::move(ready));
        return;
    }
    if (wanted.empty()) {
        if (ready)
            ready();
        return;
    }
    // All of them are asked first, so that they decode side by side; ready runs after the last.
    auto left = std::make_shared<std::size_t>(wanted.size());
    auto whenAll = std::make_shared<std::function<void()>>(std::move(ready));
    for (CMultiPlayView* pane : wanted) {
        pane->PrepareOriginal([left, whenAll] {
            if (--*left == 0 && *whenAll)
                (*whenAll)();
        });
    }
}

HRESULT CMediaPlayView::GetMediaTime(int pane, std::int64_t* time)
{
    CGraphPlayer* player = PlayerOf(*this, m_panes, pane);
    if (!time)
        return E_POINTER;
    if (!player)
        return E_UNEXPECTED;
    if (pane == kSingleView && m_playerBehind) {
        *time = m_stepFrame * player->GetFrameTime();
        return S_OK;
    }
    LONGLONG t = 0;
    const HRESULT hr = player->GetMediaTime(&t);
    if (SUCCEEDED(hr))
        *time = t;
    return hr;
}

HRESULT CMediaPlayView::GetCurrentFrame(int pane, std::int64_t* frame)
{
    CGraphPlayer* player = PlayerOf(*this, m_panes, pane);
    if (!frame)
        return E_POINTER;
    if (!player)
        return E_UNEXPECTED;
    if (pane == kSingleView && m_playerBehind) {
        *frame = m_stepFrame;
        return S_OK;
    }
    LONGLONG f = 0;
    const HRESULT hr = player->GetCurrentFrame(&f);
    if (SUCCEEDED(hr))
        *frame = f;
    return hr;
}

std::int64_t CMediaPlayView::GetFrameCount(int pane) const
{
    const CGraphPlayer* player = PlayerOf(*this, m_panes, pane);
    return player ? player->GetFrameCount() : 0;
}
