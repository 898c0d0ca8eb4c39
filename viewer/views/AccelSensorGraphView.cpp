#include "views/AccelSensorGraphView.h"

#include "catalogue/QuorvelDoc.h"

CAccelSensorGraphView::CAccelSensorGraphView(platform::Document* document, QWidget* parent) : platform::View(document, parent) {}

CAccelSensorGraphView::~CAccelSensorGraphView() = default;

QWidget* CAccelSensorGraphView::CreateObject(QWidget* parent, platform::CreateContext* context)
{
    return new CAccelSensorGraphView(context ? context->m_pCurrentDoc : nullptr, parent);
}

CQuorvelDoc* CAccelSensorGraphView::GetDocument() const
{
    // Views of this program are only ever attached to the viewer's document.
    return static_cast<CQuorvelDoc*>(platform::View::GetDocument());
}
