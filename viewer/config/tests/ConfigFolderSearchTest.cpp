/*
 * Checks how ConfigFolderSearch::Find ranks volume roots, given in order, and what folder it
 * reports. A volume whose configuration folder holds zd300_blackbox.conf wins over one with only
 * the folder, and among equals the earlier volume wins. With no folder anywhere the second
 * argument decides: true reports the first volume's configuration folder, false the volume itself.
 * An empty list reports NoRemovableVolume whatever that argument is.
 */
#include "config/ConfigFolderSearch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

using Outcome = ConfigFolderSearch::Outcome;

// Volumes A and B (folders standing in for mount points) with what each test puts on them.
class ConfigFolderSearchTest : public ::testing::Test
{
protected:
    // Each test starts from a fresh temporary root holding empty volumes A and B.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkpath("A"));
        ASSERT_TRUE(QDir(m_dir.path()).mkpath("B"));
    }
    QString Root(const char* name) const { return m_dir.filePath(name); }
    void MakeFolder(const char* volume) { ASSERT_TRUE(QDir(Root(volume)).mkpath("configuration")); }
    // An empty file is enough: the tests treat the file as found by its presence alone.
    void MakeFile(const char* volume)
    {
        MakeFolder(volume);
        QFile f(Root(volume) + "/configuration/zd300_blackbox.conf");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // A comes before B, and the tests that pick the first volume rely on this order.
    QStringList Both() const { return { Root("A"), Root("B") }; }

    QTemporaryDir m_dir;
};

TEST_F(ConfigFolderSearchTest, NoVolumeLeavesTheFolderEmpty)
{
    // The second argument makes no difference when there is no volume.
    for (const bool propose : { true, false }) {
        const auto r = ConfigFolderSearch::Find({}, propose);
        EXPECT_EQ(r.outcome, Outcome::NoRemovableVolume);
        EXPECT_TRUE(r.folder.isEmpty());
        EXPECT_FALSE(r.found());
    }
}

TEST_F(ConfigFolderSearchTest, FileOnSecondWinsOverEmptyFolderOnFirst)
{
    MakeFolder("A");
    MakeFile("B");
    const auto r = ConfigFolderSearch::Find(Both(), true);
    EXPECT_EQ(r.outcome, Outcome::FileFound);
    EXPECT_EQ(r.folder, Root("B") + "/configuration");
}

TEST_F(ConfigFolderSearchTest, FirstFileWinsWhenBothHaveOne)
{
    MakeFile("A");
    MakeFile("B");
    EXPECT_EQ(ConfigFolderSearch::Find(Both(), true).folder, Root("A") + "/configuration");
}

TEST_F(ConfigFolderSearchTest, FolderOnlyTakesTheFirstVolumeWithTheFolder)
{
    MakeFolder("B");
    auto r = ConfigFolderSearch::Find(Both(), false);
    EXPECT_EQ(r.outcome, Outcome::FolderOnly);
    EXPECT_EQ(r.folder, Root("B") + "/configuration");

    MakeFolder("A");
    // Once a folder exists, asking for a proposal still gives FolderOnly on the first volume that
    // has one.
    r = ConfigFolderSearch::Find(Both(), true);
    EXPECT_EQ(r.outcome, Outcome::FolderOnly);
    EXPECT_EQ(r.folder, Root("A") + "/configuration");
}

TEST_F(ConfigFolderSearchTest, NoFolderProposesOneOnTheFirstVolumeOrTheVolumeItself)
{
    auto r = ConfigFolderSearch::Find(Both(), true);
    EXPECT_EQ(r.outcome, Outcome::NoFolder);
    EXPECT_EQ(r.folder, Root("A") + "/configuration");
    r = ConfigFolderSearch::Find(Both(), false);
    EXPECT_EQ(r.outcome, Outcome::NoFolder);
    EXPECT_EQ(r.folder, Root("A"));
}

TEST_F(ConfigFolderSearchTest, ThingsThatOnlyLookLikeTheFileOrFolderDoNotCount)
{
    // A folder named like the file.
    ASSERT_TRUE(QDir(Root("A")).mkpath("configuration/zd300_blackbox.conf"));
    // A file named like the folder.
    QFile f(Root("B") + "/configuration");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // A counts only for its folder, and B's plain file named configuration counts as no folder at
    // all.
    auto r = ConfigFolderSearch::Find(Both(), true);
    EXPECT_EQ(r.outcome, Outcome::FolderOnly);
    EXPECT_EQ(r.folder, Root("A") + "/configuration");

    // Links planted on a card lead elsewhere and are not followed.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QDir(elsewhere.path()).mkpath("configuration"));
    QFile real(elsewhere.path() + "/configuration/zd300_blackbox.conf");
    ASSERT_TRUE(real.open(QIODevice::WriteOnly));
    real.close();
    ASSERT_TRUE(QDir(m_dir.path()).mkpath("C"));
    ASSERT_TRUE(QFile::link(elsewhere.path() + "/configuration", Root("C") + "/configuration"));
    r = ConfigFolderSearch::Find({ Root("C") }, true);
    // A linked configuration folder counts as no folder, even though its target holds the file.
    EXPECT_EQ(r.outcome, Outcome::NoFolder);

    ASSERT_TRUE(QDir(m_dir.path()).mkpath("D/configuration"));
    ASSERT_TRUE(QFile::link(real.fileName(), Root("D") + "/configuration/zd300_blackbox.conf"));
    r = ConfigFolderSearch::Find({ Root("D") }, true);
    // A real folder whose file is only a link gives FolderOnly.
    EXPECT_EQ(r.outcome, Outcome::FolderOnly);
}

TEST(ConfigFolderSearchJoinTest, JoinsWithoutDoubleSlashes)
{
    EXPECT_EQ(ConfigFolderSearch::Join("/media/card", "configuration"), "/media/card/configuration");
    // A trailing slash on the base is not doubled.
    EXPECT_EQ(ConfigFolderSearch::Join("/media/card/", "configuration"), "/media/card/configuration");
    // The root "/" gives "/" followed directly by the name.
    EXPECT_EQ(ConfigFolderSearch::Join("/", "zd300_blackbox.conf"), "/zd300_blackbox.conf");
}

} // namespace
