#include "playback/PlayControlView.h"

CPlayControlView::CPlayControlView(platform::Document* document, QWidget* parent)
    : QuorvelView(document, parent)
{
}

CPlayControlView::~CPlayControlView() = default;
