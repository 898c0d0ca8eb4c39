#pragma once
// The system's volumes: mounted file systems from /proc/self/mountinfo whose disk is removable
// (/sys/block/<disk>/removable is 1) or an SD card (mmcblk*, but not soldered-in eMMC). The file
// and the sysfs root can be pointed elsewhere so that tests can feed a made-up machine.

#include "platform/VolumeSource.h"

#include <QByteArray>
#include <QList>

namespace platform
{

class RemovableVolumes : public VolumeSource
{
public:
    struct MountEntry {
        QString majorMinor; // "8:17"
        QString mountPoint; // unescaped, as the file system sees it
        QString fsType;
        QString source; // "/dev/sdb1"
    };

    explicit RemovableVolumes(QString mountInfoPath = QStringLiteral("/proc/self/mountinfo"),
        QString sysRoot = QStringLiteral("/sys"));

    QStringList RemovableRoots() const override;
    QString VolumeRootOf(const QString& path) const override;

    // One entry per line of a mountinfo text; malformed lines are skipped.
    static QList<MountEntry> ParseMountInfo(const QByteArray& text);
    // The disk (not partition) name behind a block device number, e.g. "sdb" for "8:17"; empty
    // when sysfs does not know the device (virtual file systems).
    QString DiskOf(const QString& majorMinor) const;
    bool IsRemovableDisk(const QString& disk) const;

private:
    QList<MountEntry> ReadMounts() const;

    QString m_mountInfoPath;
    QString m_sysRoot;
};

} // namespace platform
