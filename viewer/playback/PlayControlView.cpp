#include "playback/PlayControlView.h"

#include "catalogue/QuorvelDoc.h"

CPlayControlView::CPlayControlView(platform::Document* document, QWidget* parent) : platform::View(document, parent) {}

CPlayControlView::~CPlayControlView() = default;

QWidget* CPlayControlView::CreateObject(QWidget* parent, platform::CreateContext* context)
{
    return new CPlayControlView(context ? context->m_pCurrentDoc : nullptr, parent);
}

CQuorvelDoc* CPlayControlView::GetDocument() const
{
    // Views of this program are only ever attached to the viewer's document.
    return static_cast<CQuorvelDoc*>(platform::View::GetDocument());
}
