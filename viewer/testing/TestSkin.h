#pragma once
// A skin of solid, unique colours, written at test time, so that a pixel read from a grabbed
// window tells which part was drawn there.

#include "skin/Global.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <array>

namespace testskin
{

inline QSize PartSize(UINT index)
{
    static constexpr std::array<int, 16> wh = { 10, 30, 1, 30, 10, 30, 8, 1, 8, 8, 1, 8, 8, 8, 8, 1 };
    if (index < 8)
        return QSize(wh[index * 2], wh[index * 2 + 1]);
    if (index < 20)
        return QSize(26, 18);
    return QSize(48, 24);
}

// Part i is filled with (20 + 6 i, 60, 120); icons are (250, 10, 10) active, (10, 250, 10) inactive.
inline QColor PartColor(UINT index)
{
    return QColor(20 + 6 * static_cast<int>(index), 60, 120);
}
inline QColor IconColor(UINT row)
{
    return row == 0 ? QColor(250, 10, 10) : QColor(10, 250, 10);
}
const QColor kLogoColor(5, 5, 200);

class Skin
{
public:
    // Writes the skin and loads it into g_global with the program's palette.
    explicit Skin(bool withTitles = true, bool withLogo = true)
    {
        QDir root(m_dir.path());
        root.mkpath(QStringLiteral("bitmap"));
        root.mkpath(QStringLiteral("icon"));
        for (UINT i = 0; i < CGlobal::kBitmapCount; ++i) {
            if (!withTitles && i >= 20)
                continue;
            QImage img(PartSize(i), QImage::Format_RGB32);
            img.fill(PartColor(i));
            if (i >= 20) // titles stand on the key colour at their top-left pixel
                img.setPixelColor(0, 0, QColor(255, 0, 255));
            img.save(root.filePath(QStringLiteral("bitmap/%1.png").arg(CGlobal::GetBitmapId(i))));
        }
        if (withLogo) {
            QImage logo(108, 24, QImage::Format_RGB32);
            logo.fill(kLogoColor);
            logo.setPixelColor(0, 0, QColor(255, 0, 255));
            logo.save(root.filePath(QStringLiteral("bitmap/224.png")));
        }
        for (UINT row = 0; row < 2; ++row) {
            QImage icon(24, 24, QImage::Format_ARGB32);
            icon.fill(IconColor(row));
            icon.save(root.filePath(QStringLiteral("icon/%1.png").arg(CGlobal::GetIconId(row))));
        }
        g_global.SetResourceRoot(m_dir.path());
        g_global.LoadBitmaps();
        g_global.LoadIcons();
        const COLORREF palette[5]
            = { RGB(255, 0, 255), RGB(255, 255, 255), RGB(51, 51, 51), RGB(0, 0, 0), RGB(178, 178, 178) };
        for (UINT i = 0; i < 5; ++i)
            g_global.SetColor(i, palette[i]);
    }
    ~Skin()
    {
        g_global.SetResourceRoot(QStringLiteral(":/res"));
        g_global.DeleteBitmaps();
        g_global.DestroyIcons();
    }

private:
    QTemporaryDir m_dir;
};

} // namespace testskin
