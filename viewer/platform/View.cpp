#include "platform/View.h"

#include "platform/Document.h"

namespace platform
{

View::View(Document* document, QWidget* parent)
    : QWidget(parent)
{
    if (document)
        document->AddView(this);
}

View::~View()
{
    if (m_document)
        m_document->RemoveView(this);
}

void View::OnUpdate(View*, LPARAM, QObject*)
{
    update();
}

void View::OnInitialUpdate()
{
    OnUpdate(nullptr, 0, nullptr);
}

} // namespace platform
