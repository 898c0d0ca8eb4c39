/*
 * Gives each viewer view a white, self-filling background and a typed accessor for the viewer's
 * document.
 */
#include "links/QuorvelView.h"

#include "catalogue/QuorvelDoc.h"

#include <QPalette>

QuorvelView::QuorvelView(platform::Document* document, QWidget* parent)
    : platform::View(document, parent)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
}

CQuorvelDoc* QuorvelView::GetDocument() const
{
    // The cast is unchecked.
    return static_cast<CQuorvelDoc*>(platform::View::GetDocument());
}
