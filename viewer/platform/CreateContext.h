#pragma once
// What a frame hands to the creation of its views: the document the views show, and the frame.

#include <functional>

class QWidget;

namespace platform
{

class Document;

struct CreateContext {
    Document* m_pCurrentDoc = nullptr;
    QWidget* m_pCurrentFrame = nullptr;
};

// Creates one view as a child of parent (the "runtime class" of a view); null when it fails.
using ViewFactory = std::function<QWidget*(QWidget* parent, CreateContext* context)>;

} // namespace platform
