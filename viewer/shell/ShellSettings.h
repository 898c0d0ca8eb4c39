#pragma once
// The shell's own settings (QSettings "Quorvel"/"Quorvel"): the recent-file list that the
// framework keeps in the profile (four entries, no menu shows it).

#include <QStringList>

class ShellSettings
{
public:
    static constexpr int kRecentFileCount = 4;

    // Entries "Recent File List/File1".."FileN", empty ones dropped.
    static QStringList LoadRecentFiles(int maxEntries = kRecentFileCount);
    static void SaveRecentFiles(const QStringList& files, int maxEntries = kRecentFileCount);
};
