/*
 * Walks the volumes in the given order and returns the first configuration folder that holds the
 * configuration file. Failing that it returns the first configuration folder seen, and failing
 * that a location on the first volume. Folders and files that are links are skipped.
 */
#include "config/ConfigFolderSearch.h"

#include "config/BlackBoxConfigFile.h"

#include <QFileInfo>

namespace
{

// Links on a card are not followed: a planted link would make us read or write elsewhere.
bool IsRealFolder(const QString& path)
{
    const QFileInfo info(path);
    return info.isDir() && !info.isSymLink();
}

bool IsRealFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && !info.isSymLink();
}

} // namespace

QString ConfigFolderSearch::Join(const QString& folder, const QString& name)
{
    // Both "a/" and "a" joined with "b" give "a/b".
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

ConfigFolderSearch::Result ConfigFolderSearch::Find(const QStringList& roots, bool proposeFolder)
{
    Result result;
    if (roots.isEmpty())
        return result;

    const QString folderName = QLatin1String(BlackBoxConfigFile::kFolderName);
    const QString fileName = QLatin1String(BlackBoxConfigFile::kFileName);
    QString firstFolder;
    for (const QString& root : roots) {
        const QString folder = Join(root, folderName);
        if (!IsRealFolder(folder))
            continue;
        // Remembered even when the file is missing, for the FolderOnly fallback; a later volume
        // can still win by holding the file.
        if (firstFolder.isEmpty())
            firstFolder = folder;
        if (IsRealFile(Join(folder, fileName))) {
            result.outcome = Outcome::FileFound;
            result.folder = folder;
            return result;
        }
    }
    if (!firstFolder.isEmpty()) {
        result.outcome = Outcome::FolderOnly;
        result.folder = firstFolder;
        return result;
    }
    result.outcome = Outcome::NoFolder;
    result.folder = proposeFolder ? Join(roots.first(), folderName) : roots.first();
    return result;
}
