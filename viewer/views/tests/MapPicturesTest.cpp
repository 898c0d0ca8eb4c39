// The map pane's pictures: what the generator draws, at the size and depth the pane expects.
#include "testing/TestFiles.h"
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace
{

using testfiles::ReadAllOrEmpty;

// Reads bytes 28 and 29 of the file as a little-endian 16-bit number, which is the bits-per-pixel
// field of a standard BMP header. A file of 30 bytes or fewer gives -1, so a missing or truncated
// file fails the comparisons below instead of reading out of range.
int BmpBitsPerPixel(const QByteArray& bmp)
{
    return bmp.size() > 30 ? static_cast<unsigned char>(bmp[28]) | (static_cast<unsigned char>(bmp[29]) << 8)
                           : -1;
}

} // namespace

// Runs the generator into a temporary folder and compares its output with the pictures kept in the
// source tree.
TEST(MapPicturesTest, CommittedPicturesAreWhatTheGeneratorDraws)
{
    QTemporaryDir out;
    QProcess gen;
    gen.start(
        QStringLiteral(QUORVEL_BINARY_DIR "/tools/skingen/skingen"), { QStringLiteral("--map"), out.path() });
    // Gives the generator up to 60 seconds; a nonzero exit prints its error output.
    ASSERT_TRUE(gen.waitForFinished(60000));
    ASSERT_EQ(gen.exitCode(), 0) << gen.readAllStandardError().toStdString();
    const QDir committed(QStringLiteral(QUORVEL_SOURCE_DIR "/viewer/res/map"));
    // Compared as pictures, frame by frame: an unoptimised build of the generator may round an
    // anti-aliased edge pixel to the neighbouring palette colour, nothing more.
    for (const char* name : { "offline_145.bmp", "noroute_229.bmp", "loading_233.gif" }) {
        // A committed picture that is missing or empty fails here by name, rather than as a size
        // or frame-count mismatch.
        ASSERT_FALSE(ReadAllOrEmpty(committed.filePath(QLatin1String(name))).isEmpty()) << name;
        QImageReader expected(committed.filePath(QLatin1String(name)));
        QImageReader drawn(QDir(out.path()).filePath(QLatin1String(name)));
        ASSERT_EQ(expected.imageCount(), drawn.imageCount()) << name;
        // std::max(1, ...) makes a reader that reports no image count still compare one picture.
        for (int frame = 0; frame < std::max(1, expected.imageCount()); ++frame) {
            const QImage a = expected.read().convertToFormat(QImage::Format_RGB32);
            const QImage b = drawn.read().convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(a.size(), b.size()) << name << " frame " << frame;
            int off = 0;
            for (int y = 0; y < a.height(); ++y) {
                for (int x = 0; x < a.width(); ++x) {
                    const QRgb p = a.pixel(x, y);
                    const QRgb q = b.pixel(x, y);
                    const int d = std::max({ std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                        std::abs(qBlue(p) - qBlue(q)) });
                    // A pixel counts as different only when one of its channels is more than 48
                    // apart, so small rounding is ignored.
                    off += d > 48 ? 1 : 0;
                }
            }
            // At most one pixel in 200 may differ; for 373 by 366 that is 136518 / 200 = 682
            // pixels.
            EXPECT_LE(off, a.width() * a.height() / 200) << name << " frame " << frame;
        }
    }
}

TEST(MapPicturesTest, SizesDepthsAndAnimation)
{
    const QDir dir(QStringLiteral(QUORVEL_SOURCE_DIR "/viewer/res/map"));
    const QByteArray offline = ReadAllOrEmpty(dir.filePath(QStringLiteral("offline_145.bmp")));
    const QByteArray noRoute = ReadAllOrEmpty(dir.filePath(QStringLiteral("noroute_229.bmp")));
    EXPECT_EQ(BmpBitsPerPixel(offline), 8);
    EXPECT_EQ(BmpBitsPerPixel(noRoute), 24);
    EXPECT_EQ(QImage::fromData(offline).size(), QSize(373, 366));
    EXPECT_EQ(QImage::fromData(noRoute).size(), QSize(373, 366));

    // Our own GIF encoder: five frames that a standard decoder reads back, looping for ever.
    QImageReader gif(dir.filePath(QStringLiteral("loading_233.gif")));
    ASSERT_TRUE(gif.supportsAnimation());
    EXPECT_EQ(gif.imageCount(), 5);
    // In Qt a loop count of -1 means the animation repeats without end.
    EXPECT_EQ(gif.loopCount(), -1);
    QImage previous;
    for (int i = 0; i < 5; ++i) {
        const QImage frame = gif.read();
        ASSERT_FALSE(frame.isNull()) << i << gif.errorString().toStdString();
        EXPECT_EQ(frame.size(), QSize(373, 366));
        // On the first pass, previous is a null image, so the first frame only has to be non-null
        // and differ from it.
        EXPECT_NE(frame, previous) << i; // the lit dot moves
        previous = frame;
    }
    // A sixth read must fail, so the file holds exactly five frames.
    EXPECT_TRUE(gif.read().isNull());
}
