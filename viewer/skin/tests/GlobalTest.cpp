/*
 * Checks the global skin store g_global: index ranges and resource ids of bitmaps and icons,
 * picture sizes and key-colour pixels, repeated loading and freeing, resource folders with nothing
 * in them, the operating-system family codes and the skin fonts. It also checks that the committed
 * skin pictures match both what the generator tool draws and what the store loads. RealSkin points
 * the store at the ":/res" root and loads the bitmaps and icons for one test, then frees them in
 * its destructor. Tests that use it therefore start from a fresh load.
 * MissingPartsStayNullWithoutError puts the resource root back before it ends.
 */
#include "skin/Global.h"

#include "platform/FrameWnd.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <iterator>

#include <gtest/gtest.h>

namespace
{
struct RealSkin {
    RealSkin()
    {
        g_global.SetResourceRoot(QStringLiteral(":/res"));
        g_global.LoadBitmaps();
        g_global.LoadIcons();
    }
    ~RealSkin()
    {
        // Freeing in the destructor means a failing ASSERT, which returns early, still leaves the
        // store empty for the next test.
        g_global.DeleteBitmaps();
        g_global.DestroyIcons();
    }
};
} // namespace

TEST(GlobalTest, OutOfRangeIndexesGiveNeutralResults)
{
    RealSkin skin;
    // Index 4 is in range and keeps its colour. Index 5 is past the end and reads back 0.
    g_global.SetColor(4, RGB(178, 178, 178));
    g_global.SetColor(5, RGB(1, 2, 3));
    EXPECT_EQ(g_global.GetColor(5), 0u);
    EXPECT_EQ(g_global.GetColor(4), RGB(178, 178, 178));
    // 35 equals kBitmapCount, as the static_assert over the 35-entry table below shows, so it is
    // the first index past the end.
    EXPECT_EQ(g_global.GetBitmap(35), nullptr);
    EXPECT_EQ(g_global.GetBitmapSize(35), QSize(0, 0));
    // Icons are addressed by row 0..1 and column 0..2, so row 2 or column 3 gives null.
    EXPECT_EQ(g_global.GetIcon(2, 0), nullptr);
    EXPECT_EQ(g_global.GetIcon(0, 3), nullptr);
    EXPECT_NE(g_global.GetIcon(1, 2), nullptr);
    EXPECT_EQ(CGlobal::GetIconId(0), 230u);
    EXPECT_EQ(CGlobal::GetIconId(1), 231u);
    // Only indexes 0 and 1 have an icon id, and 0 comes back for any other index.
    EXPECT_EQ(CGlobal::GetIconId(2), 0u);
    // Bitmap ids do not follow index order: index 0 has id 167 and index 34 has id 192.
    EXPECT_EQ(CGlobal::GetBitmapId(0), 167u);
    EXPECT_EQ(CGlobal::GetBitmapId(34), 192u);
    EXPECT_EQ(CGlobal::GetBitmapId(35), 0u);
}

TEST(GlobalTest, ProgramSkinHasEveryPartAtItsSize)
{
    RealSkin skin;
    for (UINT i = 0; i < CGlobal::kBitmapCount; ++i) {
        ASSERT_NE(g_global.GetBitmap(i), nullptr) << i;
        // Expected sizes by index: 0..7 are the frame pieces in the table below, 8..19 are 26x18
        // and 20..34 are 48x24.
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
    // 224 is CSkinFrameWnd::kLogoBitmapId, the logo drawn in the frame's caption.
    EXPECT_EQ(g_global.LoadBitmapResource(224).size(), QSize(108, 24));
    EXPECT_FALSE(g_global.LoadIconResource(128).isNull());

    // Key colour: the cut corner of the caption ends and the background of normal titles.
    const QRgb key = qRgb(255, 0, 255);
    // Masking off the alpha byte compares the colour only, whatever alpha the loaded image
    // carries.
    EXPECT_EQ(g_global.GetBitmap(0)->pixel(0, 0) & 0xFFFFFF, key & 0xFFFFFF);
    EXPECT_EQ(g_global.GetBitmap(2)->pixel(9, 0) & 0xFFFFFF, key & 0xFFFFFF);
    EXPECT_NE(g_global.GetBitmap(0)->pixel(5, 15) & 0xFFFFFF, key & 0xFFFFFF);
    for (UINT t = 0; t < 5; ++t) {
        // Normal titles start on the key colour at their top-left; pressed ones have a pixel other
        // than the key colour at the left edge, halfway down the 24 rows.
        EXPECT_EQ(g_global.GetBitmap(20 + 3 * t)->pixel(0, 0) & 0xFFFFFF, key & 0xFFFFFF) << t;
        EXPECT_NE(g_global.GetBitmap(21 + 3 * t)->pixel(0, 12) & 0xFFFFFF, key & 0xFFFFFF) << t;
    }
}

TEST(GlobalTest, LoadsRepeatAndReleaseFirst)
{
    RealSkin skin;
    const HBITMAP before = g_global.GetBitmap(3);
    ASSERT_NE(before, nullptr);
    // After freeing, the pointer and size read back as null and 0x0, and loading again restores
    // the size.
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
    // A new temporary folder holds no resources, so loading finds nothing and every part stays
    // null without an error.
    QTemporaryDir empty;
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
    // Each case fixes what the injected query answers for the extended and the basic call, and the
    // family code that GetOSVersion must map that answer to.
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
            // A failed extended call shows whether GetOSVersion falls back to the basic query;
            // case by case, that fallback gives 5 only for NT 5.0.
            if ((extended && !c.extendedOk) || (!extended && !c.basicOk))
                return false;
            info.dwPlatformId = c.platform;
            info.dwMajorVersion = c.major;
            info.dwMinorVersion = c.minor;
            return true;
        });
        EXPECT_EQ(g_global.GetOSVersion(), c.code) << c.platform << " " << c.major << "." << c.minor;
        EXPECT_EQ(g_global.GetOSVersion(), c.code); // asks again, same answer
        // Each GetOSVersion asks again: one call when the extended query succeeds, two when it
        // fails, so the two runs make 2 or 4 calls.
        EXPECT_EQ(calls, c.extendedOk ? 2 : 4);
    }
    g_global.SetVersionQuery(nullptr);
    // With no query set, the code is -1.
    EXPECT_EQ(g_global.GetOSVersion(), -1);
    // This platform reports itself as the newest family.
    g_global.SetVersionQuery(CGlobal::PlatformVersionQuery());
    EXPECT_EQ(g_global.GetOSVersion(), 7);
}

TEST(GlobalTest, CommittedSkinIsWhatTheGeneratorDraws)
{
    QTemporaryDir out;
    QProcess gen;
    gen.start(QStringLiteral(QUORVEL_BINARY_DIR "/tools/skingen/skingen"), { out.path() });
    // The test waits up to 60 seconds for the generator; a timeout or a non-zero exit stops the
    // test and prints the error output.
    ASSERT_TRUE(gen.waitForFinished(60000));
    ASSERT_EQ(gen.exitCode(), 0) << gen.readAllStandardError().toStdString();
    const QDir committed(QStringLiteral(QUORVEL_SOURCE_DIR "/viewer/res/skin"));
    const QStringList files = committed.entryList({ QStringLiteral("*.png") }, QDir::Files);
    // The committed folder must hold exactly 39 pictures, and each must equal the file the
    // generator wrote under the same name.
    ASSERT_EQ(files.size(), 39);
    for (const QString& file : files) {
        const QImage a(committed.filePath(file));
        const QImage b(QDir(out.path()).filePath(file));
        ASSERT_FALSE(b.isNull()) << file.toStdString();
        // Converting both images to ARGB32 compares pixels, not the stored file format.
        EXPECT_EQ(a.convertToFormat(QImage::Format_ARGB32), b.convertToFormat(QImage::Format_ARGB32))
            << file.toStdString();
    }
}

// Every part's resource id and the picture the program's skin shows for it.
TEST(GlobalTest, EveryPartHasItsIdAndItsPicture)
{
    struct Case {
        UINT index;
        UINT id;
        const char* file;
    } cases[] = {
        { 0, 167, "caption_left" },
        { 1, 166, "caption_middle" },
        { 2, 168, "caption_right" },
        { 3, 170, "edge_left" },
        { 4, 173, "corner_bottom_left" },
        { 5, 169, "edge_bottom" },
        { 6, 172, "corner_bottom_right" },
        { 7, 171, "edge_right" },
        { 8, 163, "button_minimise_normal" },
        { 9, 157, "button_maximise_normal" },
        { 10, 162, "button_restore_normal" },
        { 11, 154, "button_close_normal" },
        { 12, 161, "button_minimise_pressed" },
        { 13, 158, "button_maximise_pressed" },
        { 14, 165, "button_restore_pressed" },
        { 15, 155, "button_close_pressed" },
        { 16, 160, "button_minimise_hover" },
        { 17, 159, "button_maximise_hover" },
        { 18, 174, "button_restore_hover" },
        { 19, 156, "button_close_hover" },
        { 20, 176, "title_file_normal" },
        { 21, 189, "title_file_pressed" },
        { 22, 190, "title_file_hover" },
        { 23, 182, "title_video_normal" },
        { 24, 187, "title_video_pressed" },
        { 25, 188, "title_video_hover" },
        { 26, 183, "title_screen_normal" },
        { 27, 177, "title_screen_pressed" },
        { 28, 178, "title_screen_hover" },
        { 29, 184, "title_map_normal" },
        { 30, 179, "title_map_pressed" },
        { 31, 186, "title_map_hover" },
        { 32, 185, "title_help_normal" },
        { 33, 191, "title_help_pressed" },
        { 34, 192, "title_help_hover" },
    };
    // The table must list one case per bitmap index, so adding a part without a case fails to
    // compile.
    static_assert(std::size(cases) == CGlobal::kBitmapCount);
    RealSkin skin;
    const QDir committed(QStringLiteral(QUORVEL_SOURCE_DIR "/viewer/res/skin"));
    for (const Case& c : cases) {
        EXPECT_EQ(CGlobal::GetBitmapId(c.index), c.id) << c.index;
        const QImage expected(committed.filePath(QString::fromLatin1(c.file) + QStringLiteral(".png")));
        ASSERT_FALSE(expected.isNull()) << c.file;
        ASSERT_NE(g_global.GetBitmap(c.index), nullptr) << c.index;
        EXPECT_EQ(g_global.GetBitmap(c.index)->convertToFormat(QImage::Format_ARGB32),
            expected.convertToFormat(QImage::Format_ARGB32))
            << c.index << " " << c.file;
    }
    const QImage logo(committed.filePath(QStringLiteral("logo.png")));
    EXPECT_EQ(g_global.LoadBitmapResource(224).convertToFormat(QImage::Format_ARGB32),
        logo.convertToFormat(QImage::Format_ARGB32));
    const QImage active(committed.filePath(QStringLiteral("icon_caption_active.png")));
    const QImage inactive(committed.filePath(QStringLiteral("icon_caption_inactive.png")));
    // Every column of a row shows the same picture: row 0 the active icon and row 1 the inactive
    // one.
    for (UINT column = 0; column < 3; ++column) {
        ASSERT_NE(g_global.GetIcon(0, column), nullptr);
        ASSERT_NE(g_global.GetIcon(1, column), nullptr);
        EXPECT_EQ(g_global.GetIcon(0, column)->convertToFormat(QImage::Format_ARGB32),
            active.convertToFormat(QImage::Format_ARGB32));
        EXPECT_EQ(g_global.GetIcon(1, column)->convertToFormat(QImage::Format_ARGB32),
            inactive.convertToFormat(QImage::Format_ARGB32));
    }
    // The two icons must differ; otherwise the active and inactive captions would look the same.
    EXPECT_NE(active.convertToFormat(QImage::Format_ARGB32), inactive.convertToFormat(QImage::Format_ARGB32));
}

namespace
{
// Mean lightness of the pixels that are not the key colour.
double MeanLightness(const QImage& image)
{
    double sum = 0;
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Key-colour and fully transparent pixels are left out of the mean.
            if (c.rgb() == qRgb(255, 0, 255) || c.alpha() == 0)
                continue;
            sum += c.lightnessF();
            ++n;
        }
    }
    // An image made only of such pixels gives -1, which is below any lightness.
    return n ? sum / n : -1;
}
} // namespace

// Pressed pictures stand on a dark, hover pictures on a light background; normal titles on the
// key colour at their corners.
TEST(GlobalTest, StatesAreTellableApart)
{
    RealSkin skin;
    // For buttons b = 0..3, the normal picture is at 8 + b, pressed at 12 + b and hover at 16 + b.
    // Pressed must be darker than hover, and normal must differ from hover.
    for (UINT b = 0; b < 4; ++b) {
        const double pressed = MeanLightness(*g_global.GetBitmap(12 + b));
        const double hover = MeanLightness(*g_global.GetBitmap(16 + b));
        EXPECT_LT(pressed, hover) << "button " << b;
        EXPECT_NE(*g_global.GetBitmap(8 + b), *g_global.GetBitmap(16 + b)) << "button " << b;
    }
    for (UINT t = 0; t < 5; ++t) {
        const QImage& normal = *g_global.GetBitmap(20 + 3 * t);
        // All four corners of a 48x24 normal title must be the key colour.
        for (QPoint corner : { QPoint(0, 0), QPoint(47, 0), QPoint(0, 23), QPoint(47, 23) })
            EXPECT_EQ(normal.pixelColor(corner).rgb(), qRgb(255, 0, 255)) << "title " << t;
        const double pressed = MeanLightness(*g_global.GetBitmap(21 + 3 * t));
        const double hover = MeanLightness(*g_global.GetBitmap(22 + 3 * t));
        // Titles are split at a fixed lightness of 0.5: pressed below it and hover above it.
        EXPECT_LT(pressed, 0.5) << "title " << t;
        EXPECT_GT(hover, 0.5) << "title " << t;
    }
}

TEST(GlobalTest, SkinFontsAreMadeOnlyOnceAMainWindowExists)
{
    // No main window exists yet, so slot 0 gets no font.
    g_global.CreateSkinFont(0, QStringLiteral("Liberation Sans"), 8, FALSE);
    EXPECT_FALSE(g_global.GetSkinFont(0).has_value());
    {
        platform::FrameWnd frame;
        g_global.CreateSkinFont(2, QStringLiteral("Liberation Sans"), 11, TRUE);
        g_global.CreateSkinFont(3, QStringLiteral("Liberation Sans"), 11, TRUE);
        const auto font = g_global.GetSkinFont(2);
        ASSERT_TRUE(font.has_value());
        EXPECT_EQ(font->family(), QStringLiteral("Liberation Sans"));
        EXPECT_EQ(font->pointSize(), 11);
        EXPECT_TRUE(font->bold());
        // Slot 3 reads back empty even though it was requested the same way while the frame
        // exists.
        EXPECT_FALSE(g_global.GetSkinFont(3).has_value());
    }
    // Slot 0 is still empty after the frame is gone, so the request made without a window was not
    // kept.
    EXPECT_FALSE(g_global.GetSkinFont(0).has_value());
}
