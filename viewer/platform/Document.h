#pragma once
// The document half of the document/view pair: it owns the data and knows its views. Views attach
// themselves when they are created with a document (or through AddView) and detach when they are
// destroyed. UpdateAllViews notifies them synchronously, in the order they were attached, skipping
// the view that caused the change.

#include "platform/WinTypes.h"

#include <QList>
#include <QObject>
#include <QPointer>

namespace platform
{

class View;

class Document
{
public:
    Document() = default;
    virtual ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Called once when the program starts a new (empty) document; false cancels the start.
    virtual bool OnNewDocument() { return true; }

    // Attaching a view that is already attached does nothing.
    void AddView(View* view);
    void RemoveView(View* view);
    QList<View*> GetViews() const;

    // Calls OnUpdate(sender, hint, hintObject) of every attached view except `sender`. A view that
    // is destroyed or detached by an earlier view's OnUpdate is not called.
    void UpdateAllViews(View* sender, LPARAM hint = 0, QObject* hintObject = nullptr);

    // Calls OnInitialUpdate of every attached view, in order (done once the frame has built them).
    void SendInitialUpdate();

private:
    QList<QPointer<View>> m_views;
};

} // namespace platform
