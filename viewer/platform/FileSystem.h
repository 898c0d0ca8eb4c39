#pragma once
// Folder listing and the few file-system questions the catalogue, the recorder settings and the
// recordings list ask, answered the way a FAT card behaves: entries in the order the file system
// returns them, names found without regard to case, symbolic links never followed.

#include <QHash>
#include <QSet>
#include <QString>

#include <compare>
#include <cstdint>
#include <vector>

namespace platform
{

enum class EntryType { Directory, Regular, Other };

struct DirEntry {
    QString name;
    EntryType type = EntryType::Other; // a symbolic link is Other
    QString folded; // the name without regard to case
    // False when the name's bytes are not in the system's encoding (not valid UTF-8): name then
    // holds replacement characters, and a path made of it does not lead to the entry.
    bool nameReadable = true;
};

// The entries of a folder in the order the file system returns them (on the recorder's FAT card,
// the order the files were written in). False when the folder cannot be listed.
bool ListDirectory(const QString& path, std::vector<DirEntry>& entries);

// Which folder a path names, to notice a folder reached twice.
struct DirectoryId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend auto operator<=>(const DirectoryId&, const DirectoryId&) = default;
};
// False when path is not a folder.
bool DirectoryIdentity(const QString& path, DirectoryId& id);

// folder + "/" + name, without doubling a trailing separator.
QString JoinPath(const QString& folder, const QString& name);

// Makes one folder level; true when it was made or already exists.
bool MakeDirectory(const QString& path);

// Finds, the way a FAT card would, the data file NAME.dat of a video in the folder's "data"
// sub-folder whatever the case of either name. Only real folders and regular files count. The
// folder is listed once, at the first look-up.
class DataFolderIndex
{
public:
    explicit DataFolderIndex(const QString& folder)
        : m_folder(folder)
    {
    }

    // The full path of the data file, or "" when there is none.
    QString Find(const QString& dataName);
    // True when the file Find gave the path of has a name that cannot be read (see
    // DirEntry::nameReadable): the path does not lead to it.
    bool NameUnreadable(const QString& foundPath);
    // The "data" folder as it is spelt on the card, or "" when there is none.
    QString DataFolder();

private:
    void Build();

    QString m_folder;
    QString m_dataFolder;
    bool m_built = false;
    QSet<QString> m_exact;
    QSet<QString> m_unreadable; // names of files whose names cannot be read, none of them in m_exact
    QHash<QString, QString> m_folded;
};

} // namespace platform
