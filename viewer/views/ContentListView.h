#pragma once
// The recordings list: one row per recording of the catalogue; opening a recording from it makes it current.

#include "platform/CreateContext.h"
#include "platform/View.h"

class CQuorvelDoc;

class CContentListView : public platform::View
{
    Q_OBJECT
public:
    explicit CContentListView(platform::Document* document = nullptr, QWidget* parent = nullptr);
    ~CContentListView() override;

    // Creates the view for a splitter pane, attached to the context's document.
    static QWidget* CreateObject(QWidget* parent, platform::CreateContext* context);

    CQuorvelDoc* GetDocument() const;
};
