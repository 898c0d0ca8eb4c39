#pragma once
// The G-sensor graph of the current recording, with the viewer's one key table.

#include "platform/CreateContext.h"
#include "platform/View.h"

class CQuorvelDoc;

class CAccelSensorGraphView : public platform::View
{
    Q_OBJECT
public:
    explicit CAccelSensorGraphView(platform::Document* document = nullptr, QWidget* parent = nullptr);
    ~CAccelSensorGraphView() override;

    // Creates the view for a splitter pane, attached to the context's document.
    static QWidget* CreateObject(QWidget* parent, platform::CreateContext* context);

    CQuorvelDoc* GetDocument() const;
};
