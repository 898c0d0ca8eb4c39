/*
 * Sends every folder request to the browser that is installed, otherwise to a system browser
 * created on first use. BrowseForFolder turns a choice of NoItem or NoPath into a message for the
 * owner and an empty result. ScopedFolderBrowser saves and restores the installed pointer, so
 * scopes nest like a stack.
 */
#include "platform/FolderBrowser.h"

#include "platform/MessageBox.h"
#include "platform/QtFolderBrowser.h"

namespace platform
{

namespace
{

FolderBrowser* g_installed = nullptr;

} // namespace

QString FolderOpenFailedText()
{
    return QString::fromUtf8("폴더 열기에 실패했습니다.");
}

QString InvalidFolderText()
{
    return QString::fromUtf8("잘못된 폴더입니다.");
}

FolderBrowser& Folders()
{
    if (g_installed)
        return *g_installed;
    // Constructed on the first call that finds no browser installed.
    static QtFolderBrowser system;
    return system;
}

std::optional<QString> BrowseForFolder(QWidget* owner, const QString& title, const QString& initialFolder)
{
    FolderChoice choice = Folders().Browse(owner, title, initialFolder);
    switch (choice.kind) {
    case FolderChoice::Kind::NoItem:
        ShowAppMessage(owner, FolderOpenFailedText());
        return std::nullopt;
    case FolderChoice::Kind::NoPath:
        ShowAppMessage(owner, InvalidFolderText());
        return std::nullopt;
    case FolderChoice::Kind::Folder:
        break;
    }
    return std::move(choice.path);
}

ScopedFolderBrowser::ScopedFolderBrowser(FolderBrowser* browser)
    : m_previous(g_installed)
{
    g_installed = browser;
}

ScopedFolderBrowser::~ScopedFolderBrowser()
{
    // Restores the previous browser, so nested scopes must end in reverse order.
    g_installed = m_previous;
}

} // namespace platform
