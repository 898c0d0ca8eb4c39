/*
 * Lets tests host views against a frame whose command overrides tally each call by name, so a test
 * can ask Calls which commands a view issued. The document, popup and view pointers are public
 * fields the test fills in. The view getters return whatever was assigned, null by default.
 */
#pragma once
// A small stand-in for the main frame: a widget implementing IMainFrame with a real document and
// processing popup, in which tests host the video view and the viewer's windows. Every frame
// command the views call is counted.

#include "catalogue/QuorvelDoc.h"
#include "links/ViewLinks.h"
#include "skin/ProgressViewer.h"
#include "testing/NullMainFrame.h"

#include <QWidget>

#include <map>
#include <string>

class FakeMainFrame : public QWidget, public NullMainFrame
{
public:
    FakeMainFrame() { popup.CreatePopup(); }

    CQuorvelDoc* GetDocument() const override { return &document; }
    CProgressViewer* GetProgressViewer() override { return &popup; }
    int IsContinuousPlay() const override { return continuousPlay; }

    CMediaPlayView* GetMediaPlayView() const override { return mediaPlayView; }
    CPlayControlView* GetPlayControlView() const override { return playControlView; }
    IContentListView* GetContentListView() const override { return contentList; }

    // Counted like the other commands, but it also answers 1 when the document has a current row
    // (index 0 or above) and 0 otherwise.
    int CheckContent() override { return Count("CheckContent", document.GetCurrentIndex() >= 0 ? 1 : 0); }
    void ReloadFolder() override { Count("ReloadFolder"); }
    void OnFrameForward() override { Count("OnFrameForward"); }
    void OnFrameBack() override { Count("OnFrameBack"); }
    void OnGoStart() override { Count("OnGoStart"); }
    void OnGoEnd() override { Count("OnGoEnd"); }
    void OnSingleView() override { Count("OnSingleView"); }
    void OnMultiView4() override { Count("OnMultiView4"); }
    void OnMultiView9() override { Count("OnMultiView9"); }
    void OnMultiView16() override { Count("OnMultiView16"); }
    void OnMultiView25() override { Count("OnMultiView25"); }
    void OnSaveImage() override { Count("OnSaveImage"); }

    // A name that was never called gives 0 without inserting a map entry.
    int Calls(const std::string& name) const
    {
        const auto it = calls.find(name);
        return it == calls.end() ? 0 : it->second;
    }

    // mutable so the const GetDocument can hand out a non-const pointer.
    mutable CQuorvelDoc document;
    CProgressViewer popup;
    int continuousPlay = 0;
    CMediaPlayView* mediaPlayView = nullptr;
    CPlayControlView* playControlView = nullptr;
    IContentListView* contentList = nullptr;

private:
    // Returns result so a one-line override can count and answer in the same expression.
    int Count(const std::string& name, int result = 0)
    {
        ++calls[name];
        return result;
    }
    std::map<std::string, int> calls;
};
