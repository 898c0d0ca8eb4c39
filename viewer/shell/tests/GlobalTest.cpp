/*
 * Checks the global skin object g_global. RealSkin loads bitmaps and icons from ":/res" and
 * releases them at scope end. The tests cover index ranges, part sizes, key-colour pixels,
 * reloading, missing files and the OS family codes from an injected version query. They also check
 * that the committed skin images match what the skingen tool draws.
 */
#include "shell/Global.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{
// Pairs loading with release around each test that uses the skin, even when an assertion returns
// early.
struct RealSkin {
    RealSkin()
    {
        g_global.SetResourceRoot(QStringLiteral(":/res"));
        g_global.LoadBitmaps();
        g_global.LoadIcons();
    }
    ~RealSkin()
    {
        g_global.DeleteBitmaps();
        g_global.DestroyIcons();
    }
};
} // namespace

TEST(GlobalTest, OutOfRangeIndexesGiveNeutralResults)
{
    RealSkin skin;
    // Colour slot 4 is in range and slot 5 is not, so the write to slot 5 has no effect and
    // reading it gives 0.
    g_global.SetColor(4, RGB(178, 178, 178));
    g_global.SetColor(5, RGB(1, 2, 3));
    EXPECT_EQ(g_global.GetColor(5), 0u);
    EXPECT_EQ(g_global.GetColor(4), RGB(178, 178, 178));
    EXPECT_EQ(g_global.GetBitmap(35), nullptr);
    EXPECT_EQ(g_global.GetBitmapSize(35), QSize(0, 0));
    // Icons are addressed by row and column; rows 0–1 and columns up to 2 exist, so row 2 or
    // column 3 gives null.
    EXPECT_EQ(g_global.GetIcon(2, 0), nullptr);
    EXPECT_EQ(g_global.GetIcon(0, 3), nullptr);
    EXPECT_NE(g_global.GetIcon(1, 2), nullptr);
    // Id lookups give 0 past the last valid index: there are two icon ids and 35 bitmap ids,
    // numbered 0 to 34.
    EXPECT_EQ(CGlobal::GetIconId(0), 230u);
    EXPECT_EQ(CGlobal::GetIconId(1), 231u);
    EXPECT_EQ(CGlobal::GetIconId(2), 0u);
    EXPECT_EQ(CGlobal::GetBitmapId(0), 167u);
    EXPECT_EQ(CGlobal::GetBitmapId(34), 192u);
    EXPECT_EQ(CGlobal::GetBitmapId(35), 0u);
}

TEST(GlobalTest, ProgramSkinHasEveryPartAtItsSize)
{
    RealSkin skin;
    for (UINT i = 0; i < CGlobal::kBitmapCount; ++i) {
        ASSERT_NE(g_global.GetBitmap(i), nullptr) << i;
        // Bitmaps 20 onward are 48 by 24, bitmaps 8 to 19 are 26 by 18, and the first eight take
        // their sizes from frameSizes; for example, index 3 expects 8 by 1.
        QSize expected = i >= 20 ? QSize(48, 24) : (i >= 8 ? QSize(26, 18) : QSize());
        const QSize frameSizes[8]
            = { { 10, 30 }, { 1, 30 }, { 10, 30 }, { 8, 1 }, { 8, 8 }, { 1, 8 }, { 8, 8 }, { 8, 1 } };
        if (i < 8)
            expected = frameSizes[i];
        EXPECT_EQ(g_global.GetBitmapSize(i), expected) << i;
    }
    EXPECT_EQ(g_global.GetBitmapSize(1), QSize(1, 30));
    EXPECT_EQ(g_global.GetBitmapSize(11), QSize(26, 18));
    EXPECT_EQ(g_global.GetBitmapSize(20), QSize(48, 24));
    for (UINT row = 0; row < 2; ++row) {
        ASSERT_NE(g_global.GetIcon(row, 1), nullptr);
        EXPECT_EQ(g_global.GetIcon(row, 1)->size(), QSize(24, 24));
    }
    EXPECT_EQ(g_global.LoadBitmapResource(224).size(), QSize(108, 24));
    EXPECT_FALSE(g_global.LoadIconResource(128).isNull());

    // Key colour: the cut corner of the caption ends and the background of normal titles.
    const QRgb key = qRgb(255, 0, 255);
    // Pixels are masked to RGB so that the alpha byte does not affect the comparison with the key
    // colour.
    EXPECT_EQ(g_global.GetBitmap(0)->pixel(0, 0) & 0xFFFFFF, key & 0xFFFFFF);
    EXPECT_EQ(g_global.GetBitmap(2)->pixel(9, 0) & 0xFFFFFF, key & 0xFFFFFF);
    EXPECT_NE(g_global.GetBitmap(0)->pixel(5, 15) & 0xFFFFFF, key & 0xFFFFFF);
    // For each of five titles, the first of its three bitmaps has the key colour at its corner,
    // while the second does not have it halfway down its left edge.
    for (UINT t = 0; t < 5; ++t) {
        EXPECT_EQ(g_global.GetBitmap(20 + 3 * t)->pixel(0, 0) & 0xFFFFFF, key & 0xFFFFFF) << t;
        EXPECT_NE(g_global.GetBitmap(21 + 3 * t)->pixel(0, 12) & 0xFFFFFF, key & 0xFFFFFF) << t;
    }
}

TEST(GlobalTest, LoadsRepeatAndReleaseFirst)
{
    RealSkin skin;
    const HBITMAP before = g_global.GetBitmap(3);
    ASSERT_NE(before, nullptr);
    // After release, both the handle and the size read as empty, and loading again brings the size
    // back, so loads can repeat.
    g_global.DeleteBitmaps();
    EXPECT_EQ(g_global.GetBitmap(3), nullptr);
    EXPECT_EQ(g_global.GetBitmapSize(3), QSize(0, 0));
    g_global.LoadBitmaps();
    EXPECT_EQ(g_global.GetBitmapSize(3), QSize(8, 1));
    g_global.DestroyIcons();
    EXPECT_EQ(g_global.GetIcon(0, 1), nullptr);
}

TEST(GlobalTest, MissingPartsStayNullWithoutError)
{
    QTemporaryDir empty;
    // An empty folder holds none of the parts, so every lookup stays null or zero; the root is
    // then set back for later tests.
    g_global.SetResourceRoot(empty.path());
    g_global.LoadBitmaps();
    g_global.LoadIcons();
    EXPECT_EQ(g_global.GetBitmap(0), nullptr);
    EXPECT_EQ(g_global.GetBitmapSize(0), QSize(0, 0));
    EXPECT_EQ(g_global.GetIcon(0, 1), nullptr);
    g_global.SetResourceRoot(QStringLiteral(":/res"));
}

TEST(GlobalTest, OperatingSystemFamilyCodes)
{
    struct Case {
        bool extendedOk;
        bool basicOk;
        DWORD platform;
        DWORD major;
        DWORD minor;
        int code;
    } cases[] = {
        { true, true, VER_PLATFORM_WIN32_NT, 5, 1, 6 },
        { true, true, VER_PLATFORM_WIN32_NT, 6, 1, 7 },
        { true, true, VER_PLATFORM_WIN32_NT, 5, 0, 5 },
        { true, true, VER_PLATFORM_WIN32_WINDOWS, 4, 10, 2 },
        { true, true, VER_PLATFORM_WIN32_WINDOWS, 4, 0, 1 },
        { true, true, VER_PLATFORM_WIN32_WINDOWS, 4, 90, 3 },
        { true, true, VER_PLATFORM_WIN32_WINDOWS, 4, 3, -1 },
        { true, true, VER_PLATFORM_WIN32_NT, 4, 0, 4 },
        { true, true, VER_PLATFORM_WIN32_NT, 3, 51, 4 },
        { false, true, VER_PLATFORM_WIN32_NT, 5, 1, -1 },
        { false, true, VER_PLATFORM_WIN32_NT, 6, 0, -1 },
        { false, true, VER_PLATFORM_WIN32_NT, 5, 0, 5 },
        { false, false, VER_PLATFORM_WIN32_NT, 6, 1, -1 },
        { true, true, 3, 6, 1, -1 },
        { true, true, VER_PLATFORM_WIN32_NT, 10, 0, 7 },
    };
    for (const auto& c : cases) {
        int calls = 0;
        g_global.SetVersionQuery([&](bool extended, OSVERSIONINFO& info) {
            ++calls;
            if ((extended && !c.extendedOk) || (!extended && !c.basicOk))
                return false;
            info.dwPlatformId = c.platform;
            info.dwMajorVersion = c.major;
            info.dwMinorVersion = c.minor;
            return true;
        });
        EXPECT_EQ(g_global.GetOSVersion(), c.code) << c.platform << " " << c.major << "." << c.minor;
        EXPECT_EQ(g_global.GetOSVersion(), c.code); // asks again, same answer
        // GetOSVersion queries on every call: once when the extended query answers, and twice when
        // it fails and the basic query is tried, so two calls make 2 or 4.
        EXPECT_EQ(calls, c.extendedOk ? 2 : 4);
    }
    g_global.SetVersionQuery(nullptr);
    EXPECT_EQ(g_global.GetOSVersion(), -1);
    // This platform reports itself as the newest family.
    g_global.SetVersionQuery(CGlobal::PlatformVersionQuery());
    EXPECT_EQ(g_global.GetOSVersion(), 7);
}

TEST(GlobalTest, CommittedSkinIsWhatTheGeneratorDraws)
{
    QTemporaryDir out;
    QProcess gen;
    // Runs the generator into a temporary folder and compares each of the 39 committed PNG files
    // with its output, pixel by pixel after converting both to ARGB32.
    gen.start(QStringLiteral(QUORVEL_BINARY_DIR "/tools/skingen/skingen"), { out.path() });
    ASSERT_TRUE(gen.waitForFinished(60000));
    ASSERT_EQ(gen.exitCode(), 0) << gen.readAllStandardError().toStdString();
    const QDir committed(QStringLiteral(QUORVEL_SOURCE_DIR "/viewer/res/skin"));
    const QStringList files = committed.entryList({ QStringLiteral("*.png") }, QDir::Files);
    ASSERT_EQ(files.size(), 39);
    for (const QString& file : files) {
        const QImage a(committed.filePath(file));
        const QImage b(QDir(out.path()).filePath(file));
        ASSERT_FALSE(b.isNull()) << file.toStdString();
        EXPECT_EQ(a.convertToFormat(QImage::Format_ARGB32), b.convertToFormat(QImage::Format_ARGB32))
            << file.toStdString();
    }
}
