/*
 * Checks how QtFolderBrowser::Classify sorts a chooser's answer, and how an installed
 * FolderBrowser stands in for the one Folders() returns. An empty answer is NoItem. A missing
 * path, a plain file or a relative path is NoPath. Only an existing absolute folder is Folder, and
 * its path comes back cleaned.
 */
#include "platform/QtFolderBrowser.h"
#include "platform/FolderBrowser.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

using Kind = platform::FolderChoice::Kind;

TEST(QtFolderBrowserTest, ClassifiesWhatTheChooserReturned)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath("file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    EXPECT_EQ(platform::QtFolderBrowser::Classify("").kind, Kind::NoItem);
    EXPECT_EQ(platform::QtFolderBrowser::Classify(dir.filePath("missing")).kind, Kind::NoPath);
    EXPECT_EQ(platform::QtFolderBrowser::Classify(dir.filePath("file")).kind, Kind::NoPath);
    EXPECT_EQ(platform::QtFolderBrowser::Classify("relative/folder").kind, Kind::NoPath);
    // The trailing "/./" is removed, so the reported path equals the cleaned temporary folder
    // path.
    const auto chosen = platform::QtFolderBrowser::Classify(dir.path() + "/./");
    EXPECT_EQ(chosen.kind, Kind::Folder);
    EXPECT_EQ(chosen.path, QDir::cleanPath(dir.path()));
}

class Scripted : public platform::FolderBrowser
{
public:
    platform::FolderChoice Browse(QWidget*, const QString& title, const QString&) override
    {
        lastTitle = title;
        return { Kind::NoPath, {} };
    }
    QString lastTitle;
};

TEST(QtFolderBrowserTest, InstalledBrowserAnswersInsteadOfTheSystemsAndTextsAreFixed)
{
    platform::FolderBrowser* system = &platform::Folders();
    {
        Scripted scripted;
        // The scope installs scripted for Folders() and puts the previous browser back when it
        // ends, which the pointer comparison after the block confirms.
        platform::ScopedFolderBrowser scope(&scripted);
        EXPECT_EQ(platform::Folders().Browse(nullptr, "t", {}).kind, Kind::NoPath);
        EXPECT_EQ(scripted.lastTitle, "t");
    }
    EXPECT_EQ(&platform::Folders(), system);
    EXPECT_EQ(platform::FolderOpenFailedText(), QString::fromUtf8("폴더 열기에 실패했습니다."));
    EXPECT_EQ(platform::InvalidFolderText(), QString::fromUtf8("잘못된 폴더입니다."));
}

} // namespace
