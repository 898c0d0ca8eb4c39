/*
 * Keeps the one skin store and fills it from PNG files under a resource root, each bitmap and icon
 * looked up by numeric id. LoadBitmaps and LoadIcons first clear their arrays, then read every
 * entry again and convert it to premultiplied ARGB32. The getters check ranges and return pointers
 * to the stored images, or null when an entry did not load. The palette, the fonts and the
 * operating-system family are served from the same object. The family comes from a replaceable
 * query function, which is mapped to codes 1..7.
 */
#include "skin/Global.h"

#include "platform/FrameWnd.h"

#include <QApplication>
#include <QFile>

// Resources of a static library are registered by name from outside any namespace.
static void InitSkinResources()
{
    Q_INIT_RESOURCE(skin);
}

// Constructed during static initialisation, before any QApplication exists; the constructor
// therefore only stores the layered function, the query and the root, and loads nothing.
CGlobal g_global;

namespace
{
// Entry i is the id of store part i; the three groups hold 8, 12 and 15 ids, 35 in all, matching
// kBitmapCount.
constexpr std::array<UINT, CGlobal::kBitmapCount> kBitmapIds = {
    167, 166, 168, 170, 173, 169, 172, 171, // caption, edges, corners
    163, 157, 162, 154, 161, 158, 165, 155, 160, 159, 174, 156, // caption buttons
    176, 189, 190, 182, 187, 188, 183, 177, 178, 184, 179, 186, 185, 191, 192, // caption titles
};

// This platform answers both queries like a current NT-family system: the skinned windows then
// use the offset of the newest family for their caption buttons.
bool PlatformVersion(bool, OSVERSIONINFO& info)
{
    // The extended flag is ignored, so both queries succeed with major 10; GetOSVersion then takes
    // the NT branch with extended true and yields 7.
    info.dwPlatformId = VER_PLATFORM_WIN32_NT;
    info.dwMajorVersion = 10;
    info.dwMinorVersion = 0;
    return true;
}
} // namespace

CGlobal::CGlobal()
    : m_pfnSetLayeredWindowAttributes(&platform::SetLayeredWindowAttributes)
    , m_versionQuery(&PlatformVersion)
    , m_resourceRoot(QStringLiteral(":/res"))
{
}

CGlobal::~CGlobal()
{
    DeleteBitmaps();
    DestroyIcons();
}

QImage CGlobal::LoadBitmapResource(UINT id) const
{
    // Only a root starting with ':' names Qt resources, so the embedded skin is registered before
    // the lookup; a filesystem root skips it.
    if (m_resourceRoot.startsWith(QLatin1Char(':')))
        InitSkinResources();
    // With the default root and id 5 the path is ":/res/bitmap/5.png".
    QImage image(QStringLiteral("%1/bitmap/%2.png").arg(m_resourceRoot).arg(id));
    // A missing or unreadable file gives a null image, returned unconverted; every loaded image
    // gets one pixel format.
    return image.isNull() ? image : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage CGlobal::LoadIconResource(UINT id) const
{
    if (m_resourceRoot.startsWith(QLatin1Char(':')))
        InitSkinResources();
    QImage image(QStringLiteral("%1/icon/%2.png").arg(m_resourceRoot).arg(id));
    return image.isNull() ? image : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void CGlobal::LoadBitmaps()
{
    // Clearing first means a part whose file is gone reads as not loaded instead of keeping its
    // old image.
    DeleteBitmaps();
    for (UINT i = 0; i < kBitmapCount; ++i) {
        m_parts[i].image = LoadBitmapResource(GetBitmapId(i));
        m_parts[i].loaded = !m_parts[i].image.isNull();
    }
}

void CGlobal::LoadIcons()
{
    DestroyIcons();
    for (UINT row = 0; row < 2; ++row) {
        for (UINT column = 0; column < 3; ++column) {
            // The row alone chooses the file, so all three columns of a row hold the same picture.
            m_icons[row][column] = LoadIconResource(GetIconId(row));
            m_iconLoaded[row][column] = !m_icons[row][column].isNull();
        }
    }
}

void CGlobal::DeleteBitmaps()
{
    for (Part& part : m_parts) {
        part.image = QImage();
        part.loaded = false;
    }
}

void CGlobal::DestroyIcons()
{
    for (UINT row = 0; row < 2; ++row) {
        for (UINT column = 0; column < 3; ++column) {
            m_icons[row][column] = QImage();
            m_iconLoaded[row][column] = false;
        }
    }
}

void CGlobal::SetColor(UINT index, COLORREF color)
{
    // An index of 5 or more is ignored.
    if (index < kColorCount)
        m_colors[index] = color;
}

COLORREF CGlobal::GetColor(UINT index) const
{
    // Out of range gives 0, which ToQColor turns into black.
    return index < kColorCount ? m_colors[index] : 0;
}

QColor CGlobal::GetQColor(UINT index) const
{
    return ToQColor(GetColor(index));
}

HBITMAP CGlobal::GetBitmap(UINT index) const
{
    // The pointer addresses the store's own image, whose content is replaced by the next
    // LoadBitmaps or DeleteBitmaps.
    return index < kBitmapCount && m_parts[index].loaded ? &m_parts[index].image : nullptr;
}

QSize CGlobal::GetBitmapSize(UINT index) const
{
    return index < kBitmapCount && m_parts[index].loaded ? m_parts[index].image.size() : QSize(0, 0);
}

HICON CGlobal::GetIcon(UINT row, UINT column) const
{
    // Valid rows are 0..1 and valid columns are 0..2; any other pair gives null.
    return row <= 1 && column <= 2 && m_iconLoaded[row][column] ? &m_icons[row][column] : nullptr;
}

UINT CGlobal::GetIconId(UINT row)
{
    switch (row) {
    case 0:
        return 230;
    case 1:
        return 231;
    default:
        return 0;
    }
}

UINT CGlobal::GetBitmapId(UINT index)
{
    // An index past the table gives id 0.
    return index < kBitmapCount ? kBitmapIds[index] : 0;
}

void CGlobal::CreateSkinFont(UINT slot, const QString& faceName, int pointSize, BOOL bold)
{
    if (slot >= m_fonts.size())
        return;
    bool mainWindow = false;
    // Every top-level widget is scanned; one frame window among them is enough.
    for (QWidget* w : QApplication::topLevelWidgets())
        mainWindow = mainWindow || qobject_cast<platform::FrameWnd*>(w) != nullptr;
    if (!mainWindow)
        return;
    // Replaces whatever description the slot held.
    m_fonts[slot] = FontDescription { faceName, pointSize, bold != FALSE };
}

std::optional<QFont> CGlobal::GetSkinFont(UINT slot) const
{
    if (slot >= m_fonts.size() || !m_fonts[slot])
        return std::nullopt;
    QFont font(m_fonts[slot]->face);
    font.setPointSize(m_fonts[slot]->pointSize);
    font.setBold(m_fonts[slot]->bold);
    return font;
}

void CGlobal::SetVersionQuery(VersionQuery query)
{
    m_versionQuery = std::move(query);
}

CGlobal::VersionQuery CGlobal::PlatformVersionQuery()
{
    return &PlatformVersion;
}

int CGlobal::GetOSVersion() const
{
    // An empty query, set through SetVersionQuery, gives -1.
    if (!m_versionQuery)
        return -1;
    OSVERSIONINFO info;
    // Asks the extended query first; when it fails, info is reset and the plain query is asked,
    // and if that also fails the result is -1.
    const bool extended = m_versionQuery(true, info);
    if (!extended) {
        info = OSVERSIONINFO();
        if (!m_versionQuery(false, info))
            return -1;
    }
    // Family 1 requires major 4; minors 0, 10 and 90 give 1, 2 and 3, and any other minor gives
    // -1.
    if (info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
        if (info.dwMajorVersion != 4)
            return -1;
        switch (info.dwMinorVersion) {
        case 0:
            return 1;
        case 10:
            return 2;
        case 90:
            return 3;
        default:
            return -1;
        }
    }
    if (info.dwPlatformId == VER_PLATFORM_WIN32_NT) {
        // Major 4 or lower gives 4, and 5.0 gives 5. Anything newer needs a successful extended
        // query: 5.x then gives 6, and a higher major gives 7. For example, major 10 gives 7.
        if (info.dwMajorVersion <= 4)
            return 4;
        if (info.dwMajorVersion == 5 && info.dwMinorVersion == 0)
            return 5;
        if (!extended)
            return -1;
        return info.dwMajorVersion == 5 ? 6 : 7;
    }
    // Any other platform id gives -1.
    return -1;
}
