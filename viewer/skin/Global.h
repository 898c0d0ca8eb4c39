#pragma once
// The skin store: the bitmap parts from which every skinned window assembles its caption, edges
// and caption controls, the active and inactive caption icons, the five-colour palette, the
// operating-system family query and the layered-attribute function. One instance, g_global,
// filled at start-up (LoadBitmaps, LoadIcons, SetColor 0..4) and read by the skinned windows.
//
// Bitmaps and icons are images of the program's resources (":/res/bitmap/<id>.png",
// ":/res/icon/<id>.png"); handles are pointers to the stored images, null when not loaded. The
// store keeps QImage, not QPixmap, so that it may outlive the application object.

#include "platform/Window.h"
#include "platform/WindowMessages.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QSize>
#include <QString>

#include <array>
#include <functional>
#include <optional>

using HBITMAP = const QImage*;
using HICON = const QImage*;

// What the platform reports about itself, in the terms of the family codes.
struct OSVERSIONINFO {
    DWORD dwMajorVersion = 0;
    DWORD dwMinorVersion = 0;
    DWORD dwPlatformId = 0;
};
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

class CGlobal
{
public:
    static constexpr UINT kBitmapCount = 35;
    static constexpr UINT kColorCount = 5;

    // Version query: fills info and returns true when it succeeded; extended tells which of the
    // two queries is asked.
    using VersionQuery = std::function<bool(bool extended, OSVERSIONINFO& info)>;

    CGlobal();
    virtual ~CGlobal();
    CGlobal(const CGlobal&) = delete;
    CGlobal& operator=(const CGlobal&) = delete;

    void LoadBitmaps();
    void LoadIcons();
    void DeleteBitmaps();
    void DestroyIcons();

    void SetColor(UINT index, COLORREF color);
    COLORREF GetColor(UINT index) const;
    // The palette entry as a QColor (black for indexes out of range).
    QColor GetQColor(UINT index) const;

    HBITMAP GetBitmap(UINT index) const;
    QSize GetBitmapSize(UINT index) const;
    HICON GetIcon(UINT row, UINT column) const;

    static UINT GetIconId(UINT row);
    static UINT GetBitmapId(UINT index);

    // Makes the font of slot 0..2 (face, size in points, bold) only when a main window (a frame
    // window) exists; start-up asks before there is one, so in the program no font is made.
    // Other slots are ignored.
    void CreateSkinFont(UINT slot, const QString& faceName, int pointSize, BOOL bold);
    // The font of a slot, or none when none was made.
    std::optional<QFont> GetSkinFont(UINT slot) const;

    // Family code 1..7, or -1; asks the version query anew on every call.
    int GetOSVersion() const;
    void SetVersionQuery(VersionQuery query);
    // The query of this platform (the one the store starts with).
    static VersionQuery PlatformVersionQuery();

    // The layered-attribute function, null when the platform has none.
    platform::PFN_SetLayeredWindowAttributes GetLayeredFunction() const
    {
        return m_pfnSetLayeredWindowAttributes;
    }
    void SetLayeredFunction(platform::PFN_SetLayeredWindowAttributes fn)
    {
        m_pfnSetLayeredWindowAttributes = fn;
    }

    // Where bitmaps and icons are loaded from ("<root>/bitmap/<id>.png", "<root>/icon/<id>.png");
    // ":/res" by default.
    void SetResourceRoot(const QString& root) { m_resourceRoot = root; }
    QString ResourceRoot() const { return m_resourceRoot; }
    // Loads one bitmap resource by id (null image when missing).
    QImage LoadBitmapResource(UINT id) const;
    QImage LoadIconResource(UINT id) const;

    static QColor ToQColor(COLORREF color)
    {
        return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
    }

private:
    struct Part {
        QImage image;
        bool loaded = false;
    };
    std::array<Part, kBitmapCount> m_parts;
    std::array<std::array<QImage, 3>, 2> m_icons;
    std::array<std::array<bool, 3>, 2> m_iconLoaded {};
    std::array<COLORREF, kColorCount> m_colors {};
    // Kept as a description, not a QFont, so that the store may outlive the application object.
    struct FontDescription {
        QString face;
        int pointSize = 0;
        bool bold = false;
    };
    std::array<std::optional<FontDescription>, 3> m_fonts;
    platform::PFN_SetLayeredWindowAttributes m_pfnSetLayeredWindowAttributes = nullptr;
    VersionQuery m_versionQuery;
    QString m_resourceRoot;
};

extern CGlobal g_global;
