#pragma once
// A video view for tests of the views that call it: every operation answers as a view with
// nothing open would. Tests derive from it and override what they look at.

#include "links/ViewLinks.h"

#include <QImage>

class NullMediaPlayView : public IMediaPlayView
{
public:
    PlayViewState GetPlayState() const override { return PlayViewClosed; }
    int IsMultiView() const override { return 0; }
    HRESULT OpenCurrent() override { return E_FAIL; }
    void CloseMedia(BOOL) override { }
    double GetPlayRate() const override { return 1.0; }
    void SetPlayRate(double) override { }
    HRESULT StartPlayback() override { return VFW_E_WRONG_STATE; }
    HRESULT PausePlayback() override { return VFW_E_WRONG_STATE; }
    int GetPaneCount() const override { return 0; }
    int IsPaneSelected(int) const override { return 0; }
    HRESULT GetCurrentImage(int, QImage*) override { return E_FAIL; }
    HRESULT GetMediaTime(int, std::int64_t*) override { return E_UNEXPECTED; }
    HRESULT GetCurrentFrame(int, std::int64_t*) override { return E_UNEXPECTED; }
    std::int64_t GetFrameCount(int) const override { return 0; }
};
