#pragma once
// The common base of the viewer's views: a platform::View on the program's white client
// background, attached to the viewer's document, made by the frame through Create<T>.

#include "platform/CreateContext.h"
#include "platform/View.h"

class CQuorvelDoc;

class QuorvelView : public platform::View
{
    Q_OBJECT
public:
    explicit QuorvelView(platform::Document* document = nullptr, QWidget* parent = nullptr);

    // Views of this program are only ever attached to the viewer's document.
    CQuorvelDoc* GetDocument() const;

    // Makes a view of class T for a splitter pane, attached to the context's document.
    template <class T> static QWidget* Create(QWidget* parent, platform::CreateContext* context)
    {
        return new T(context ? context->m_pCurrentDoc : nullptr, parent);
    }
};
