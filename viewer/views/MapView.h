#pragma once
// The map page of the current recording's route and position.

#include "platform/CreateContext.h"
#include "platform/View.h"

class CQuorvelDoc;

class CMapView : public platform::View
{
    Q_OBJECT
public:
    explicit CMapView(platform::Document* document = nullptr, QWidget* parent = nullptr);
    ~CMapView() override;

    // Creates the view for a splitter pane, attached to the context's document.
    static QWidget* CreateObject(QWidget* parent, platform::CreateContext* context);

    CQuorvelDoc* GetDocument() const;
};
