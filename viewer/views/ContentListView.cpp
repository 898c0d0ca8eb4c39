#include "views/ContentListView.h"

#include "catalogue/QuorvelDoc.h"

#include <QPalette>

CContentListView::CContentListView(platform::Document* document, QWidget* parent)
    : platform::View(document, parent)
{
    // Views stand on the program's white client background.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
}

CContentListView::~CContentListView() = default;

QWidget* CContentListView::CreateObject(QWidget* parent, platform::CreateContext* context)
{
    return new CContentListView(context ? context->m_pCurrentDoc : nullptr, parent);
}

CQuorvelDoc* CContentListView::GetDocument() const
{
    // Views of this program are only ever attached to the viewer's document.
    return static_cast<CQuorvelDoc*>(platform::View::GetDocument());
}
