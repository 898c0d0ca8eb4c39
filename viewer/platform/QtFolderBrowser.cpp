/*
 * Shows the system folder chooser and turns its answer into a FolderChoice: Browse opens the
 * dialog, and Classify judges the path it returns.
 */
#include "platform/QtFolderBrowser.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace platform
{

FolderChoice QtFolderBrowser::Browse(QWidget* owner, const QString& title, const QString& initialFolder)
{
    // A start folder that no longer exists falls back to the home folder.
    const QString start = QFileInfo(initialFolder).isDir() ? initialFolder : QDir::homePath();
    return Classify(QFileDialog::getExistingDirectory(owner, title, start, QFileDialog::ShowDirsOnly));
}

FolderChoice QtFolderBrowser::Classify(const QString& chosen)
{
    FolderChoice choice;
    if (chosen.isEmpty())
        return choice;
    const QFileInfo info(chosen);
    if (!info.isAbsolute() || !info.isDir()) {
        choice.kind = FolderChoice::Kind::NoPath;
        return choice;
    }
    choice.kind = FolderChoice::Kind::Folder;
    // Stored in cleaned absolute form, e.g. "/media/card/../card/" becomes "/media/card".
    choice.path = QDir::cleanPath(info.absoluteFilePath());
    return choice;
}

} // namespace platform
