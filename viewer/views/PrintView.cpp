#include "views/PrintView.h"

CPrintView::CPrintView(platform::Document* document, QWidget* parent)
    : QuorvelView(document, parent)
{
}

CPrintView::~CPrintView() = default;
