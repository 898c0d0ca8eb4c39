/*
 * Keeps a list of guarded pointers to its views and keeps each view's m_document pointer in step
 * with that list. AddView moves a view over from its previous document, so a view belongs to at
 * most one list. The notification passes work on a copy of the list and skip entries that died or
 * were detached.
 */
#include "platform/Document.h"

#include "platform/View.h"

namespace platform
{

Document::~Document()
{
    // Only views still pointing here are cleared, so a view that moved to another document keeps
    // its pointer.
    for (const QPointer<View>& view : std::as_const(m_views)) {
        if (view && view->m_document == this)
            view->m_document = nullptr;
    }
}

void Document::AddView(View* view)
{
    if (!view)
        return;
    for (const QPointer<View>& v : std::as_const(m_views)) {
        if (v == view)
            return;
    }
    // Detaching from the old document first keeps the view out of two lists.
    if (view->m_document && view->m_document != this)
        view->m_document->RemoveView(view);
    m_views.append(QPointer<View>(view));
    view->m_document = this;
}

void Document::RemoveView(View* view)
{
    // Only the first match is removed. A null view matches the first entry whose view was
    // destroyed.
    for (qsizetype i = 0; i < m_views.size(); ++i) {
        if (m_views[i] == view) {
            m_views.removeAt(i);
            break;
        }
    }
    if (view && view->m_document == this)
        view->m_document = nullptr;
}

QList<View*> Document::GetViews() const
{
    QList<View*> views;
    for (const QPointer<View>& v : m_views) {
        // Entries of destroyed views are skipped here but stay in m_views.
        if (v)
            views.append(v.data());
    }
    return views;
}

void Document::UpdateAllViews(View* sender, LPARAM hint, QObject* hintObject)
{
    // A snapshot, so that views attached during the pass wait for the next one; the guards skip
    // views destroyed or detached meanwhile.
    const QList<QPointer<View>> views = m_views;
    for (const QPointer<View>& view : views) {
        if (view && view != sender && view->m_document == this)
            view->OnUpdate(sender, hint, hintObject);
    }
}

void Document::SendInitialUpdate()
{
    const QList<QPointer<View>> views = m_views;
    for (const QPointer<View>& view : views) {
        if (view && view->m_document == this)
            view->OnInitialUpdate();
    }
}

} // namespace platform
