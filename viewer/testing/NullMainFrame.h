#pragma once
// A main frame for tests of single views: no other views, no popup, commands that do nothing.
// Tests derive from it and override what they look at.

#include "links/ViewLinks.h"

class NullMainFrame : public IMainFrame
{
public:
    CQuorvelDoc* GetDocument() const override { return nullptr; }
    CProgressViewer* GetProgressViewer() override { return nullptr; }
    int IsContinuousPlay() const override { return 0; }
    CMediaPlayView* GetMediaPlayView() const override { return nullptr; }
    CPlayControlView* GetPlayControlView() const override { return nullptr; }
    IContentListView* GetContentListView() const override { return nullptr; }
    IMapView* GetMapView() const override { return nullptr; }
    IAccelSensorGraphView* GetAccelSensorGraphView() const override { return nullptr; }
    IPrintView* GetPrintView() const override { return nullptr; }
    int CheckContent() override { return 1; }
    void ReloadFolder() override { }
    void OnFrameForward() override { }
    void OnFrameBack() override { }
    void OnGoStart() override { }
    void OnGoEnd() override { }
    void OnSingleView() override { }
    void OnMultiView4() override { }
    void OnMultiView9() override { }
    void OnMultiView16() override { }
    void OnMultiView25() override { }
    void OnSaveImage() override { }
};
