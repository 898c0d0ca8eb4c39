/*
 * Reads and writes the recent-file list as numbered keys in the "Recent File List" group, where
 * index 0 is File1.
 */
#include "shell/ShellSettings.h"

#include <QSettings>

namespace
{
QString Key(int i)
{
    return QStringLiteral("Recent File List/File%1").arg(i + 1);
}
} // namespace

QStringList ShellSettings::LoadRecentFiles(int maxEntries)
{
    QSettings settings(QStringLiteral("Quorvel"), QStringLiteral("Quorvel"));
    QStringList files;
    for (int i = 0; i < maxEntries; ++i) {
        const QString file = settings.value(Key(i)).toString();
        if (!file.isEmpty())
            files << file;
    }
    return files;
}

void ShellSettings::SaveRecentFiles(const QStringList& files, int maxEntries)
{
    QSettings settings(QStringLiteral("Quorvel"), QStringLiteral("Quorvel"));
    // Every slot up to maxEntries is either written or removed, so a shorter list leaves no stale
    // keys; for example, two files with four slots removes File3 and File4.
    for (int i = 0; i < maxEntries; ++i) {
        if (i < files.size())
            settings.setValue(Key(i), files.at(i));
        else
            settings.remove(Key(i));
    }
}
