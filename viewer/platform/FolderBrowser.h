#pragma once
// The folder chooser every "choose a folder" command goes through. The system's chooser is
// QtFolderBrowser; tests install a scripted one with ScopedFolderBrowser so no dialog ever opens.

#include <QString>

#include <optional>

class QWidget;

namespace platform
{

// What callers show when the chooser gives nothing back (also on cancel) or gives back
// something that is not a usable folder.
QString FolderOpenFailedText(); // "폴더 열기에 실패했습니다."
QString InvalidFolderText(); // "잘못된 폴더입니다."

struct FolderChoice {
    enum class Kind {
        NoItem, // nothing chosen, or the chooser was cancelled
        NoPath, // something was chosen that is not a folder of the file system
        Folder // path holds an existing local folder
    };
    Kind kind = Kind::NoItem;
    QString path;
};

class FolderBrowser
{
public:
    virtual ~FolderBrowser() = default;
    // Modal for `owner`; `initialFolder` is selected first when it exists.
    virtual FolderChoice Browse(QWidget* owner, const QString& title, const QString& initialFolder) = 0;
};

// The installed browser, else the system's.
FolderBrowser& Folders();

// Asks the installed browser for a folder. When nothing usable comes back, owner is told why in
// the application's box (FolderOpenFailedText or InvalidFolderText) and nothing is returned.
std::optional<QString> BrowseForFolder(
    QWidget* owner, const QString& title, const QString& initialFolder = QString());

// Installs `browser` for the lifetime of this object (nests; the previous one comes back).
class ScopedFolderBrowser
{
public:
    explicit ScopedFolderBrowser(FolderBrowser* browser);
    ~ScopedFolderBrowser();
    ScopedFolderBrowser(const ScopedFolderBrowser&) = delete;
    ScopedFolderBrowser& operator=(const ScopedFolderBrowser&) = delete;

private:
    FolderBrowser* m_previous;
};

} // namespace platform
