#include "playback/MediaPlayView.h"

#include "catalogue/QuorvelDoc.h"

CMediaPlayView::CMediaPlayView(platform::Document* document, QWidget* parent) : platform::View(document, parent) {}

CMediaPlayView::~CMediaPlayView() = default;

QWidget* CMediaPlayView::CreateObject(QWidget* parent, platform::CreateContext* context)
{
    return new CMediaPlayView(context ? context->m_pCurrentDoc : nullptr, parent);
}

CQuorvelDoc* CMediaPlayView::GetDocument() const
{
    // Views of this program are only ever attached to the viewer's document.
    return static_cast<CQuorvelDoc*>(platform::View::GetDocument());
}

void CMediaPlayView::RepaintAll()
{
    update();
}
