#include "views/AccelSensorGraphView.h"

#include "catalogue/QuorvelDoc.h"

#include <QPalette>

CAccelSensorGraphView::CAccelSensorGraphView(platform::Document* document, QWidget* parent)
    : platform::View(document, parent)
{
    // Views stand on the program's white client background.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
}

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
