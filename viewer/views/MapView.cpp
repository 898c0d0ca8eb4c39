#include "views/MapView.h"

#include "catalogue/QuorvelDoc.h"

#include <QPalette>

CMapView::CMapView(platform::Document* document, QWidget* parent)
    : platform::View(document, parent)
{
    // Views stand on the program's white client background.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
}

CMapView::~CMapView() = default;

QWidget* CMapView::CreateObject(QWidget* parent, platform::CreateContext* context)
{
    return new CMapView(context ? context->m_pCurrentDoc : nullptr, parent);
}

CQuorvelDoc* CMapView::GetDocument() const
{
    // Views of this program are only ever attached to the viewer's document.
    return static_cast<CQuorvelDoc*>(platform::View::GetDocument());
}
