#include "platform/RemovableVolumes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace platform
{

namespace
{

// mountinfo escapes blank, tab, newline and backslash in paths as \ooo.
QString Unescape(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = digits.size() == 3;
            for (const char c : digits)
                ok = ok && c >= '0' && c <= '7';
            if (ok) {
                out += static_cast<char>(digits.toInt(nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return QString::fromUtf8(out);
}

QString StripTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

QByteArray ReadSmallFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.read(4096);
}

} // namespace

RemovableVolumes::RemovableVolumes(QString mountInfoPath, QString sysRoot)
    : m_mountInfoPath(std::move(mountInfoPath))
    , m_sysRoot(std::move(sysRoot))
{
}

QList<RemovableVolumes::MountEntry> RemovableVolumes::ParseMountInfo(const QByteArray& text)
{
    // id parent major:minor root mount-point options [optional fields...] - fstype source super-options
    QList<MountEntry> entries;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 7)
            continue;
        const qsizetype dash = fields.indexOf("-", 6);
        if (dash < 0 || dash + 1 >= fields.size())
            continue;
        MountEntry e;
        e.majorMinor = QString::fromLatin1(fields[2]);
        e.mountPoint = Unescape(fields[4]);
        e.fsType = QString::fromLatin1(fields[dash + 1]);
        e.source = dash + 2 < fields.size() ? Unescape(fields[dash + 2]) : QString();
        if (!e.majorMinor.contains(u':') || !e.mountPoint.startsWith(u'/'))
            continue;
        entries.append(e);
    }
    return entries;
}

QString RemovableVolumes::DiskOf(const QString& majorMinor) const
{
    const QString devLink = m_sysRoot + QStringLiteral("/dev/block/") + majorMinor;
    const QString device = QFileInfo(devLink).canonicalFilePath();
    if (device.isEmpty())
        return {};
    // A partition's folder sits inside its disk's folder and has a "partition" file.
    if (QFileInfo::exists(device + QStringLiteral("/partition")))
        return QFileInfo(QFileInfo(device).path()).fileName();
    return QFileInfo(device).fileName();
}

bool RemovableVolumes::IsRemovableDisk(const QString& disk) const
{
    if (disk.isEmpty() || disk.contains(u'/'))
        return false;
    const QString block = m_sysRoot + QStringLiteral("/block/") + disk;
    if (ReadSmallFile(block + QStringLiteral("/removable")).trimmed() == "1")
        return true;
    if (disk.startsWith(QStringLiteral("mmcblk"))) {
        // SD card readers often report removable 0 although the card still comes and goes. The
        // same driver also serves soldered-in eMMC, which reports its card type as "MMC" and often
        // holds the system itself: that one is no recorder card.
        return ReadSmallFile(block + QStringLiteral("/device/type")).trimmed() != "MMC";
    }
    return false;
}

QList<RemovableVolumes::MountEntry> RemovableVolumes::ReadMounts() const
{
    QFile f(m_mountInfoPath);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return ParseMountInfo(f.readAll());
}

QStringList RemovableVolumes::RemovableRoots() const
{
    const QList<MountEntry> mounts = ReadMounts();
    // A mount point mounted over several times shows the last mount.
    QStringList roots;
    QSet<QString> seen;
    for (auto it = mounts.crbegin(); it != mounts.crend(); ++it) {
        const QString point = StripTrailingSlash(it->mountPoint);
        if (seen.contains(point))
            continue;
        seen.insert(point);
        if (IsRemovableDisk(DiskOf(it->majorMinor)))
            roots.append(point);
    }
    std::sort(roots.begin(), roots.end());
    return roots;
}

QString RemovableVolumes::VolumeRootOf(const QString& path) const
{
    const QString target = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString best = QStringLiteral("/");
    for (const MountEntry& e : ReadMounts()) {
        const QString point = StripTrailingSlash(e.mountPoint);
        const bool inside = target == point || target.startsWith(point == u"/" ? point : point + u'/');
        if (inside && point.size() > best.size())
            best = point;
    }
    return best;
}

} // namespace platform
