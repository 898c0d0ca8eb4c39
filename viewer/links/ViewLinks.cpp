#include "links/ViewLinks.h"

#include <QPointer>
#include <QWidget>

namespace
{

// The frame as a widget, so that a frame that is destroyed reads as none.
QPointer<QWidget>& AppMainWindow()
{
    static QPointer<QWidget> window;
    return window;
}

} // namespace

IMainFrame* GetMainFrame(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* frame = dynamic_cast<IMainFrame*>(const_cast<QWidget*>(w)))
            return frame;
    }
    return ApplicationMainFrame();
}

void SetApplicationMainFrame(IMainFrame* frame)
{
    AppMainWindow() = dynamic_cast<QWidget*>(frame);
}

IMainFrame* ApplicationMainFrame()
{
    return dynamic_cast<IMainFrame*>(AppMainWindow().data());
}

namespace
{

template <class Link> Link* FindLinkInFrame(const IMainFrame* frame)
{
    const auto* root = dynamic_cast<const QWidget*>(frame);
    if (!root)
        return nullptr;
    // findChildren lists a widget before its own children, so the video view comes before the
    // panes of its grid.
    const QList<QWidget*> widgets = root->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        if (auto* link = dynamic_cast<Link*>(w))
            return link;
    }
    return nullptr;
}

} // namespace

IMediaPlayView* IMainFrame::GetMediaPlayViewLink() const
{
    return FindLinkInFrame<IMediaPlayView>(this);
}

IPlayControlView* IMainFrame::GetPlayControlViewLink() const
{
    return FindLinkInFrame<IPlayControlView>(this);
}
