#pragma once
// The recordings list: one row per recording of the catalogue; opening a recording from it makes it current.

#include "links/QuorvelView.h"
#include "links/ViewLinks.h"

class CContentListView : public QuorvelView, public IContentListView
{
    Q_OBJECT
public:
    explicit CContentListView(platform::Document* document = nullptr, QWidget* parent = nullptr);
    ~CContentListView() override;

    void OpenContent(int index) override;
    void ClearList() override;
};
