#pragma once
// The least of a main frame a video view needs in a benchmark: the document, the processing
// popup and, where a report is measured, the print view. Header only: the benchmarks that
// include it link the viewer's libraries themselves.

#include "testing/NullMainFrame.h"

#include "catalogue/QuorvelDoc.h"
#include "playback/MediaPlayView.h"
#include "skin/ProgressViewer.h"

#include <QWidget>

namespace bench
{

class VideoViewHost : public QWidget, public NullMainFrame
{
public:
    VideoViewHost() { popup.CreatePopup(); }
    CQuorvelDoc* GetDocument() const override { return &document; }
    CProgressViewer* GetProgressViewer() override { return &popup; }
    CMediaPlayView* GetMediaPlayView() const override { return view; }
    IPrintView* GetPrintView() const override { return print; }

    // Shows the host with a video view of 1280 x 720 at its top and opens path in it, settled on
    // its first frame; false when the recording does not open.
    bool OpenVideo(const QString& path, int height = 720)
    {
        resize(1280, height);
        view = new CMediaPlayView(&document, this);
        view->setGeometry(0, 0, 1280, 720);
        show();
        document.SetCurrentPath(path);
        document.SetCurrentIndex(0);
        return view->OpenCurrent() == S_OK && view->GetPlayer()->WaitUntilSettled(20000) == S_OK;
    }

    mutable CQuorvelDoc document;
    CProgressViewer popup;
    CMediaPlayView* view = nullptr;
    IPrintView* print = nullptr;
};

} // namespace bench
