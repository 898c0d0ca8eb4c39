/*
 * Builds a small sysfs tree and a mount table in a temporary folder, then checks RemovableVolumes,
 * which reads both from the paths it is given. Each mount table line becomes an entry with a
 * device number, mount point, type and source. A device number is followed through dev/block to
 * its disk. The disk's removable flag and, where present, its device/type file decide whether it
 * counts, and a mount covered by a later one is left out. A VolumeSource can also be installed for
 * a scope in place of the system's.
 */
#include "platform/RemovableVolumes.h"
#include "platform/VolumeSource.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

// A made-up sysfs: block devices by number, disks with their partitions and removable flags.
class FakeSys
{
public:
    explicit FakeSys(const QString& root)
        : m_root(root)
    {
        QDir().mkpath(root + "/dev/block");
    }

    // A disk and, when `partition` is not empty, one partition of it, reachable as `number`.
    void AddDevice(
        const QString& number, const QString& disk, const QString& partition, const char* removable)
    {
        // The layout mirrors sysfs: a disk folder, an optional partition folder inside it marked
        // by a "partition" file, block/<disk>/removable, and dev/block/<number> as a symlink to
        // the partition or, without one, to the disk itself.
        const QString diskDir = m_root + "/devices/bus/block/" + disk;
        QString device = diskDir;
        QDir().mkpath(diskDir);
        if (!partition.isEmpty()) {
            device = diskDir + "/" + partition;
            QDir().mkpath(device);
            Write(device + "/partition", "1\n");
        }
        QDir().mkpath(m_root + "/block/" + disk);
        Write(m_root + "/block/" + disk + "/removable", removable);
        QFile::link(device, m_root + "/dev/block/" + number);
    }

    static void Write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

private:
    QString m_root;
};

// Nine lines, seven of them well formed. The CARD line has two optional fields before the "-"
// separator and a \040 octal escape for a space. mmcblk0p1 is mounted twice, and its second mount
// point is covered by the last entry.
const QByteArray kMountInfo
    = "22 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
      "30 22 0:45 / /tmp rw shared:2 - tmpfs tmpfs rw\n"
      "40 22 8:17 / /media/user/CARD\\040B rw,nosuid master:5 master:6 - vfat /dev/sdb1 rw\n"
      "41 22 179:1 / /media/user/SD rw - vfat /dev/mmcblk0p1 rw\n"
      "42 22 8:32 / /media/user/A_STICK rw - vfat /dev/sdc rw\n"
      "43 22 179:1 / /media/user/SD2 rw - vfat /dev/mmcblk0p1 rw\n"
      "44 22 8:2 / /media/user/SD2 rw - ext4 /dev/sda2 rw\n" // mounted over: the card is hidden
      "broken line\n"
      "\n";

class RemovableVolumesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        FakeSys sys(m_dir.filePath("sys"));
        sys.AddDevice("8:2", "sda", "sda2", "0\n");
        sys.AddDevice("8:17", "sdb", "sdb1", "1\n");
        sys.AddDevice("8:32", "sdc", "", "1\n"); // a stick without a partition table
        sys.AddDevice("179:1", "mmcblk0", "mmcblk0p1", "0\n"); // SD slot that says "not removable"
        FakeSys::Write(m_dir.filePath("mountinfo"), kMountInfo);
    }

    platform::RemovableVolumes Volumes() const
    {
        return platform::RemovableVolumes(m_dir.filePath("mountinfo"), m_dir.filePath("sys"));
    }

    QTemporaryDir m_dir;
};

TEST_F(RemovableVolumesTest, ParsesMountInfoWithOptionalFieldsAndEscapes)
{
    const auto entries = platform::RemovableVolumes::ParseMountInfo(kMountInfo);
    // Seven entries, because the "broken line" and the empty line are dropped; index 2 is the CARD
    // line, with \040 turned into a space.
    ASSERT_EQ(entries.size(), 7);
    EXPECT_EQ(entries[2].majorMinor, "8:17");
    EXPECT_EQ(entries[2].mountPoint, "/media/user/CARD B");
    EXPECT_EQ(entries[2].fsType, "vfat");
    EXPECT_EQ(entries[2].source, "/dev/sdb1");
}

TEST_F(RemovableVolumesTest, FindsDisksBehindPartitionsAndWholeDisks)
{
    const auto v = Volumes();
    EXPECT_EQ(v.DiskOf("8:17"), "sdb");
    EXPECT_EQ(v.DiskOf("8:32"), "sdc");
    EXPECT_EQ(v.DiskOf("179:1"), "mmcblk0");
    // 0:45 is the tmpfs, which has no entry under dev/block, so it has no disk.
    EXPECT_EQ(v.DiskOf("0:45"), "");
    EXPECT_TRUE(v.IsRemovableDisk("sdb"));
    // The flag for mmcblk0 reads 0, yet the disk still counts as removable.
    EXPECT_TRUE(v.IsRemovableDisk("mmcblk0"));
    EXPECT_FALSE(v.IsRemovableDisk("sda"));
    EXPECT_FALSE(v.IsRemovableDisk(""));
    // A name with path parts is refused rather than followed out of the block folder.
    EXPECT_FALSE(v.IsRemovableDisk("../sdb"));
}

TEST_F(RemovableVolumesTest, ListsRemovableMountPointsSortedAndVisibleOnly)
{
    // Sorted by path. sda is not removable and the tmpfs has no disk. SD2 is left out because an
    // ext4 mount lies on top of it, so the card appears only once, as SD.
    EXPECT_EQ(Volumes().RemovableRoots(),
        (QStringList { "/media/user/A_STICK", "/media/user/CARD B", "/media/user/SD" }));
    // No mount table at all: no volumes, no crash.
    EXPECT_TRUE(platform::RemovableVolumes(m_dir.filePath("missing"), m_dir.filePath("sys"))
                    .RemovableRoots()
                    .isEmpty());
}

// Two MMC disks whose removable flags both read 0 are told apart by device/type: "MMC" stays out
// and "SD" counts.
TEST_F(RemovableVolumesTest, SolderedInEmmcIsNoCardButAnSdCardIs)
{
    FakeSys sys(m_dir.filePath("sys"));
    sys.AddDevice("179:34", "mmcblk1", "mmcblk1p2", "0\n"); // eMMC that holds the system
    QDir().mkpath(m_dir.filePath("sys/block/mmcblk1/device"));
    FakeSys::Write(m_dir.filePath("sys/block/mmcblk1/device/type"), "MMC\n");
    sys.AddDevice("179:65", "mmcblk2", "mmcblk2p1", "0\n"); // a card in a second slot
    QDir().mkpath(m_dir.filePath("sys/block/mmcblk2/device"));
    FakeSys::Write(m_dir.filePath("sys/block/mmcblk2/device/type"), "SD\n");
    FakeSys::Write(m_dir.filePath("mountinfo"),
        "22 1 179:34 / / rw - ext4 /dev/mmcblk1p2 rw\n"
        "23 22 179:65 / /media/user/CARD rw - exfat /dev/mmcblk2p1 rw\n");

    const auto v = Volumes();
    EXPECT_FALSE(v.IsRemovableDisk("mmcblk1"));
    EXPECT_TRUE(v.IsRemovableDisk("mmcblk2"));
    EXPECT_EQ(v.RemovableRoots(), QStringList { "/media/user/CARD" });
}

// The longest mount point that holds the path as whole components wins, so "CARD Bx" falls back to
// "/"; "SD/../CARD B" is resolved before matching.
TEST_F(RemovableVolumesTest, VolumeRootIsTheLongestMountPointHoldingThePath)
{
    const auto v = Volumes();
    EXPECT_EQ(v.VolumeRootOf("/media/user/CARD B/configuration/zd300_blackbox.conf"), "/media/user/CARD B");
    EXPECT_EQ(v.VolumeRootOf("/media/user/CARD B"), "/media/user/CARD B");
    EXPECT_EQ(v.VolumeRootOf("/media/user/CARD Bx/configuration"), "/");
    EXPECT_EQ(v.VolumeRootOf("/media/user/SD/../CARD B/a"), "/media/user/CARD B");
    EXPECT_EQ(v.VolumeRootOf("/home/user/a"), "/");
}

class ListedVolumes : public platform::VolumeSource
{
public:
    QStringList RemovableRoots() const override { return { "/x" }; }
    QString VolumeRootOf(const QString&) const override { return "/x"; }
};

// ScopedVolumeSource makes Volumes() return the given source until the scope is destroyed, and the
// previous one after that. The final loop reads the real mount table.
TEST(VolumeSourceTest, InstalledSourceReplacesTheSystemsForItsLifetime)
{
    const platform::VolumeSource* system = &platform::Volumes();
    {
        ListedVolumes listed;
        platform::ScopedVolumeSource scope(&listed);
        EXPECT_EQ(&platform::Volumes(), &listed);
        EXPECT_EQ(platform::Volumes().RemovableRoots(), QStringList { "/x" });
    }
    EXPECT_EQ(&platform::Volumes(), system);
    // The real machine's list is well formed, whatever it holds.
    for (const QString& root : platform::Volumes().RemovableRoots())
        EXPECT_TRUE(root.startsWith('/')) << root.toStdString();
}

} // namespace
