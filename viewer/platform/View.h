#pragma once
// The view half of the document/view pair: a widget that shows part of a Document and follows it
// through OnUpdate.

#include "platform/WinTypes.h"

#include <QWidget>

namespace platform
{

class Document;

class View : public QWidget
{
    Q_OBJECT
public:
    // A view created with a document attaches itself to it, after the views created before it.
    explicit View(Document* document = nullptr, QWidget* parent = nullptr);
    ~View() override;

    Document* GetDocument() const { return m_document; }

    // Another view (or nobody, sender == nullptr) changed the document.
    virtual void OnUpdate(View* sender, LPARAM hint, QObject* hintObject);
    // Called once after the frame has created all views; by default a full update with no sender.
    virtual void OnInitialUpdate();

private:
    friend class Document;
    Document* m_document = nullptr;
};

} // namespace platform
