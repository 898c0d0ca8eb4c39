#include "views/MapView.h"

#include <QImage>

CMapView::CMapView(platform::Document* document, QWidget* parent)
    : QuorvelView(document, parent)
{
}

CMapView::~CMapView() = default;

void CMapView::Reload() { }

void CMapView::DrawWholeRoute() { }

HRESULT CMapView::GetPageSize(int*, int*)
{
    return E_UNEXPECTED; // no page is loaded
}

void CMapView::DrawPageToImage(QImage&) { }

int CMapView::FindFixForFrame(int) const
{
    return -1;
}
