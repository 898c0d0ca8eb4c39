#pragma once
// The play-control bar under the video.

#include "platform/CreateContext.h"
#include "platform/View.h"

class CQuorvelDoc;

class CPlayControlView : public platform::View
{
    Q_OBJECT
public:
    explicit CPlayControlView(platform::Document* document = nullptr, QWidget* parent = nullptr);
    ~CPlayControlView() override;

    // Creates the view for a splitter pane, attached to the context's document.
    static QWidget* CreateObject(QWidget* parent, platform::CreateContext* context);

    CQuorvelDoc* GetDocument() const;
};
