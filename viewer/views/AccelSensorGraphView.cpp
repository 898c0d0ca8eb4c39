#include "views/AccelSensorGraphView.h"

#include <QImage>

CAccelSensorGraphView::CAccelSensorGraphView(platform::Document* document, QWidget* parent)
    : QuorvelView(document, parent)
{
}

CAccelSensorGraphView::~CAccelSensorGraphView() = default;

void CAccelSensorGraphView::OnKeyDown(UINT, UINT, UINT) { }

void CAccelSensorGraphView::RebuildGraph()
{
    update();
}

void CAccelSensorGraphView::ResetGraph()
{
    update();
}

void CAccelSensorGraphView::RenderSnapshot(QImage& image)
{
    image.fill(Qt::white);
}

int CAccelSensorGraphView::FindSampleForFrame(int) const
{
    return -1;
}
