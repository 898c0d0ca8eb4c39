#include "views/PrintView.h"

#include "catalogue/QuorvelDoc.h"

CPrintView::CPrintView(platform::Document* document, QWidget* parent) : platform::View(document, parent) {}

CPrintView::~CPrintView() = default;

QWidget* CPrintView::CreateObject(QWidget* parent, platform::CreateContext* context)
{
    return new CPrintView(context ? context->m_pCurrentDoc : nullptr, parent);
}

CQuorvelDoc* CPrintView::GetDocument() const
{
    // Views of this program are only ever attached to the viewer's document.
    return static_cast<CQuorvelDoc*>(platform::View::GetDocument());
}
