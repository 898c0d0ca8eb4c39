#include "playback/PlayControlView.h"

#include "catalogue/QuorvelDoc.h"

#include <QPalette>

CPlayControlView::CPlayControlView(platform::Document* document, QWidget* parent)
    : platform::View(document, parent)
{
    // Views stand on the program's white client background.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
}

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
