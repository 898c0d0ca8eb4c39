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

IMediaPlayView* GetMediaPlayLink(const QWidget* widget)
{
    // Found among the frame's widgets, so that the frame's own interface stays as it is.
    auto* frame = dynamic_cast<QWidget*>(GetMainFrame(widget));
    if (!frame)
        return nullptr;
    const QList<QWidget*> children = frame->findChildren<QWidget*>();
    for (QWidget* child : children) {
        if (auto* view = dynamic_cast<IMediaPlayView*>(child))
            return view;
    }
    return nullptr;
}
