#include "playback/MediaPlayView.h"

#include "catalogue/QuorvelDoc.h"

#include <QPalette>

CMediaPlayView::CMediaPlayView(platform::Document* document, QWidget* parent)
    : platform::View(document, parent)
{
    // Views stand on the program's white client background.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
}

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
