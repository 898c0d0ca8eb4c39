// The committed pictures of the video view and the control bar are exactly what the skin
// generator draws, and every resource id has a picture of the size its user relies on.

#include "playback/PlaybackBitmaps.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(PlaybackPictures, CommittedPicturesAreWhatTheGeneratorDraws)
{
    QTemporaryDir out;
    QProcess gen;
    gen.start(QStringLiteral(QUORVEL_BINARY_DIR "/tools/skingen/skingen"), { out.path() });
    ASSERT_TRUE(gen.waitForFinished(60000));
    ASSERT_EQ(gen.exitCode(), 0) << gen.readAllStandardError().toStdString();
    const QDir committed(QStringLiteral(QUORVEL_SOURCE_DIR "/viewer/res/playback"));
    const QDir drawn(out.filePath(QStringLiteral("playback")));
    const QStringList files = committed.entryList({ QStringLiteral("*.png") }, QDir::Files);
    EXPECT_EQ(files, drawn.entryList({ QStringLiteral("*.png") }, QDir::Files));
    for (const QString& file : files) {
        const QImage a(committed.filePath(file));
        const QImage b(drawn.filePath(file));
        ASSERT_FALSE(b.isNull()) << file.toStdString();
        EXPECT_EQ(a.convertToFormat(QImage::Format_ARGB32), b.convertToFormat(QImage::Format_ARGB32))
            << file.toStdString();
    }
}

TEST(PlaybackPictures, EveryIdHasAPictureOfItsSize)
{
    const struct {
        std::vector<UINT> ids;
        QSize size;
    } cases[] = {
        { { 153, 215, 147, 205, 148, 206, 149, 207, 152, 210, 150, 208, 151, 209 }, QSize(36, 36) },
        { { 197, 212, 198, 214, 199, 213, 200, 211 }, QSize(25, 20) },
        { { 201, 204 }, QSize(66, 20) },
        { { 222, 223 }, QSize(10, 10) },
        { { 180, 221 }, QSize(14, 35) },
        { { 216 }, QSize(1, 50) },
        { { 217 }, QSize(1, 32) },
        { { 219 }, QSize(626, 32) },
        { { 218 }, QSize(339, 53) },
    };
    for (const auto& c : cases) {
        for (UINT id : c.ids)
            EXPECT_EQ(LoadPlaybackBitmap(id).size(), c.size) << id;
    }
    EXPECT_TRUE(LoadPlaybackBitmap(1).isNull());
    // Buttons are cut out with the magenta key; the slider pictures with black.
    const QImage play = LoadPlaybackBitmap(207);
    EXPECT_EQ(QColor(play.pixel(0, 0)), QColor(255, 0, 255));
    EXPECT_NE(QColor(play.pixel(18, 18)), QColor(255, 0, 255));
    const QImage channel = LoadPlaybackBitmap(180);
    EXPECT_EQ(QColor(channel.pixel(0, 34)), QColor(0, 0, 0));
    EXPECT_NE(QColor(channel.pixel(7, 10)), QColor(0, 0, 0));
}
