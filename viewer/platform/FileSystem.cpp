/*
 * Answers folder questions directly with POSIX calls. DataFolderIndex does its work in Build,
 * which runs once at the first Find, NameUnreadable or DataFolder call, even if it fails. Build
 * finds the "data" sub-folder and fills three look-ups from it: readable names, unreadable names,
 * and case-folded names mapped to the spelling on disk. Find tries an exact name first and then
 * its folded form.
 */
#include "platform/FileSystem.h"

#include <QFile>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{

bool ListDirectory(const QString& path, std::vector<DirEntry>& entries)
{
    entries.clear();
    // O_DIRECTORY makes this fail for anything but a folder. After fdopendir succeeds, the stream
    // owns fd, and closedir closes it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    while (const dirent* e = ::readdir(dir)) {
        const char* raw = e->d_name;
        // Skips the "." and ".." entries.
        if ((raw[0] == '.' && raw[1] == '\0') || (raw[0] == '.' && raw[1] == '.' && raw[2] == '\0'))
            continue;
        EntryType type = EntryType::Other;
        unsigned char dt = e->d_type;
        // Some file systems report no type. fstatat without following links keeps a symbolic link
        // as Other, and so does a failed stat.
        if (dt == DT_UNKNOWN) {
            struct stat st {
            };
            if (::fstatat(fd, raw, &st, AT_SYMLINK_NOFOLLOW) == 0)
                dt = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if (dt == DT_DIR)
            type = EntryType::Directory;
        else if (dt == DT_REG)
            type = EntryType::Regular;
        DirEntry entry;
        entry.name = QFile::decodeName(raw);
        // The decoded name re-encodes to the same bytes only when the bytes were valid in the
        // system's encoding.
        entry.nameReadable = QFile::encodeName(entry.name) == QByteArrayView(raw);
        entry.type = type;
        entry.folded = entry.name.toCaseFolded();
        entries.push_back(std::move(entry));
    }
    ::closedir(dir);
    return true;
}

bool DirectoryIdentity(const QString& path, DirectoryId& id)
{
    struct stat st {
    };
    // stat follows links, so a link to a folder yields the folder's identity.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    id.device = static_cast<std::uint64_t>(st.st_dev);
    id.inode = static_cast<std::uint64_t>(st.st_ino);
    return true;
}

QString JoinPath(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

bool MakeDirectory(const QString& path)
{
    // The mode is reduced by the process umask.
    if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0)
        return true;
    return errno == EEXIST;
}

QString DataFolderIndex::Find(const QString& dataName)
{
    if (!m_built)
        Build();
    if (m_dataFolder.isEmpty())
        return {};
    // Unreadable names are matched as their decoded spelling.
    if (m_exact.contains(dataName) || m_unreadable.contains(dataName))
        return JoinPath(m_dataFolder, dataName);
    const auto it = m_folded.constFind(dataName.toCaseFolded());
    return it == m_folded.constEnd() ? QString() : JoinPath(m_dataFolder, *it);
}

bool DataFolderIndex::NameUnreadable(const QString& foundPath)
{
    if (!m_built)
        Build();
    if (m_dataFolder.isEmpty() || !foundPath.startsWith(m_dataFolder))
        return false;
    // The last path component is the file name to look up.
    const QString name = foundPath.mid(foundPath.lastIndexOf(QLatin1Char('/')) + 1);
    return m_unreadable.contains(name);
}

QString DataFolderIndex::DataFolder()
{
    if (!m_built)
        Build();
    return m_dataFolder;
}

void DataFolderIndex::Build()
{
    // Set first, so a failed listing is not retried; m_dataFolder then stays empty and Find
    // returns "".
    m_built = true;
    std::vector<DirEntry> entries;
    if (!ListDirectory(m_folder, entries))
        return;
    // An exact "data" first, else the first folder whose name folds to it.
    QString dataName;
    for (const DirEntry& e : entries) {
        if (e.type != EntryType::Directory || e.folded != QLatin1String("data"))
            continue;
        // An exact "data" replaces an earlier folded match, otherwise the first match stays:
        // "DATA" then "data" gives "data".
        if (dataName.isEmpty() || e.name == QLatin1String("data"))
            dataName = e.name;
    }
    if (dataName.isEmpty())
        return;
    m_dataFolder = JoinPath(m_folder, dataName);
    // ListDirectory clears entries, so the vector is reused for the second listing.
    if (!ListDirectory(m_dataFolder, entries))
        return;
    // A file whose name reads the same as one that cannot be read is the one found.
    for (const DirEntry& e : entries) {
        if (e.type != EntryType::Regular)
            continue;
        if (e.nameReadable) {
            m_exact.insert(e.name);
            // Keeps m_unreadable free of names that are in m_exact.
            m_unreadable.remove(e.name);
        } else if (!m_exact.contains(e.name)) {
            m_unreadable.insert(e.name);
        }
        const auto folded = m_folded.constFind(e.folded);
        // The first name of a folded form is kept, but a readable name replaces an unreadable one.
        if (folded == m_folded.constEnd() || (e.nameReadable && m_unreadable.contains(*folded)))
            m_folded.insert(e.folded, e.name);
    }
}

} // namespace platform
