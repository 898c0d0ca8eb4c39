#include "playback/MediaPlayView.h"

CMediaPlayView::CMediaPlayView(platform::Document* document, QWidget* parent)
    : QuorvelView(document, parent)
{
}

CMediaPlayView::~CMediaPlayView() = default;

void CMediaPlayView::RepaintAll()
{
    update();
}
