#include "views/ContentListView.h"

CContentListView::CContentListView(platform::Document* document, QWidget* parent)
    : QuorvelView(document, parent)
{
}

CContentListView::~CContentListView() = default;

void CContentListView::OpenContent(int) { }

void CContentListView::ClearList() { }
