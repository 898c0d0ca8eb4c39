#pragma once

#include "platform/FolderBrowser.h"

namespace platform
{

// The system's folder chooser (QFileDialog), folders of the local file system only.
class QtFolderBrowser : public FolderBrowser
{
public:
    FolderChoice Browse(QWidget* owner, const QString& title, const QString& initialFolder) override;

    // How a path the chooser returned is judged: empty = nothing chosen; not an existing local
    // folder = no usable path.
    static FolderChoice Classify(const QString& chosen);
};

} // namespace platform
