// The map pane's pictures: what the generator draws, at the size and depth the pane expects.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int BmpBitsPerPixel(const QByteArray& bmp)
{
    return bmp.size() > 30 ? static_cast<unsigned char>(bmp[28]) | (static_cast<unsigned char>(bmp[29]) << 8)
                           : -1;
}

} // namespace

TEST(MapPicturesTest, CommittedPicturesAreWhatTheGeneratorDraws)
{
    QTemporaryDir out;
    QProcess gen;
    gen.start(
        QStringLiteral(QUORVEL_BINARY_DIR "/tools/skingen/skingen"), { QStringLiteral("--map"), out.path() });
    ASSERT_TRUE(gen.waitForFinished(60000));
    ASSERT_EQ(gen.exitCode(), 0) << gen.readAllStandardError().toStdString();
    const QDir committed(QStringLiteral(QUORVEL_SOURCE_DIR "/viewer/res/map"));
    for (const char* name : { "offline_145.bmp", "noroute_229.bmp", "loading_233.gif" }) {
        const QByteArray a = ReadAll(committed.filePath(QLatin1String(name)));
        ASSERT_FALSE(a.isEmpty()) << name;
        EXPECT_TRUE(a == ReadAll(QDir(out.path()).filePath(QLatin1String(name)))) << name;
    }
}

TEST(MapPicturesTest, SizesDepthsAndAnimation)
{
    const QDir dir(QStringLiteral(QUORVEL_SOURCE_DIR "/viewer/res/map"));
    const QByteArray offline = ReadAll(dir.filePath(QStringLiteral("offline_145.bmp")));
    const QByteArray noRoute = ReadAll(dir.filePath(QStringLiteral("noroute_229.bmp")));
    EXPECT_EQ(BmpBitsPerPixel(offline), 8);
    EXPECT_EQ(BmpBitsPerPixel(noRoute), 24);
    EXPECT_EQ(QImage::fromData(offline).size(), QSize(373, 366));
    EXPECT_EQ(QImage::fromData(noRoute).size(), QSize(373, 366));

    // Our own GIF encoder: five frames that a standard decoder reads back, looping for ever.
    QImageReader gif(dir.filePath(QStringLiteral("loading_233.gif")));
    ASSERT_TRUE(gif.supportsAnimation());
    EXPECT_EQ(gif.imageCount(), 5);
    EXPECT_EQ(gif.loopCount(), -1);
    QImage previous;
    for (int i = 0; i < 5; ++i) {
        const QImage frame = gif.read();
        ASSERT_FALSE(frame.isNull()) << i << gif.errorString().toStdString();
        EXPECT_EQ(frame.size(), QSize(373, 366));
        EXPECT_NE(frame, previous) << i; // the lit dot moves
        previous = frame;
    }
    EXPECT_TRUE(gif.read().isNull());
}
