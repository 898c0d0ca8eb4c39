#pragma once
// The video of the current recording, in one view or a grid of panes.

#include "platform/CreateContext.h"
#include "platform/View.h"

class CQuorvelDoc;

class CMediaPlayView : public platform::View
{
    Q_OBJECT
public:
    explicit CMediaPlayView(platform::Document* document = nullptr, QWidget* parent = nullptr);
    ~CMediaPlayView() override;

    // Creates the view for a splitter pane, attached to the context's document.
    static QWidget* CreateObject(QWidget* parent, platform::CreateContext* context);

    CQuorvelDoc* GetDocument() const;

    // Repaints the video (the frame calls it after it moved or was resized).
    void RepaintAll();
};
