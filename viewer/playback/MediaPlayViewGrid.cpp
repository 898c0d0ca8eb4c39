// The grid's share of the video view: the loops over the panes. Until the panes arrive the grid
// holds none, so each loop has nothing to do and answers as an empty grid would.

#include "playback/MediaPlayView.h"

HRESULT CMediaPlayView::StepPanes()
{
    return S_OK;
}

HRESULT CMediaPlayView::PausePanes()
{
    return S_OK;
}

HRESULT CMediaPlayView::StopPanes()
{
    return S_OK;
}

HRESULT CMediaPlayView::SeekPanesToStart()
{
    return S_OK;
}

HRESULT CMediaPlayView::SeekPanesToEnd()
{
    return S_OK;
}

LONGLONG CMediaPlayView::RemovePanes(BOOL, BOOL)
{
    m_panes.clear();
    return 0;
}

void CMediaPlayView::CreatePanes(LONGLONG, BOOL, BOOL) { }

void CMediaPlayView::PlacePanes() { }

void CMediaPlayView::RepaintPanes() { }

CGraphPlayer* CMediaPlayView::PanePositionPlayer() const
{
    return nullptr;
}

void CMediaPlayView::CopyRateToPanes() { }
