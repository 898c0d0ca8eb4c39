#pragma once
// The G-sensor graph of the current recording, with the viewer's one key table.

#include "links/QuorvelView.h"
#include "links/ViewLinks.h"

class CAccelSensorGraphView : public QuorvelView, public IAccelSensorGraphView
{
    Q_OBJECT
public:
    explicit CAccelSensorGraphView(platform::Document* document = nullptr, QWidget* parent = nullptr);
    ~CAccelSensorGraphView() override;

    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
    void RebuildGraph() override;
    void ResetGraph() override;
    void RenderSnapshot(QImage& image) override;
    int FindSampleForFrame(int frame) const override;
};
