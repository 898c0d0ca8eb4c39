#include "links/ViewLinks.h"

#include <QWidget>

IMainFrame* GetMainFrame(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* frame = dynamic_cast<IMainFrame*>(const_cast<QWidget*>(w)))
            return frame;
    }
    return nullptr;
}
