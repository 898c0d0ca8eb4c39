// Draws the viewer's skin: caption and edge parts, caption buttons in three states, the five
// caption menu titles in three states, the logo, the caption icons and the program icon.
//
//   skingen <output folder>          the skin
//   skingen --map <output folder>    the map view's pictures (offline, no route, loading GIF)
//
// Files are named after their role (caption_left.png, title_file_hover.png, ...); the resource
// file gives each its numeric id. Pixels of the key colour 255/0/255 are where the window shows
// through (the cut top corners, the background of normal titles and of the logo).

#include "playback_pictures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <cstdio>
#include <functional>
#include <unordered_map>
#include <vector>

namespace
{

const QColor kKey(255, 0, 255);
const QColor kBorder(0x74, 0x80, 0x92);
const QColor kCaptionTop(0xFC, 0xFD, 0xFF);
const QColor kCaptionBottom(0xE4, 0xEA, 0xF2);
const QColor kEdge(0xE4, 0xEA, 0xF2);
const QColor kInnerLine(0xC8, 0xD1, 0xDD);
const QColor kAccent(0x1E, 0x6B, 0xD6);
const QColor kGlyph(0x2A, 0x34, 0x44);
const QColor kHoverFill(0xD3, 0xDD, 0xEA);
const QColor kPressFill(0xA9, 0xB8, 0xCB);
const QColor kCloseHover(0xE0, 0x3E, 0x45);
const QColor kClosePress(0xB4, 0x2A, 0x31);
const QColor kTitleText(0x1C, 0x25, 0x33);
const QColor kTitlePressFill(0x33, 0x43, 0x58);
const QColor kTitleHoverFill(0xD8, 0xE3, 0xF1);

constexpr int kCaption = 30;
constexpr int kEdgeW = 8;
constexpr int kRadius = 7;

QString g_out;
QString g_font = QStringLiteral("NanumGothic");

bool Save(const QImage& image, const QString& name)
{
    const QString path = g_out + QLatin1Char('/') + name;
    // Plain RGB where nothing is transparent keeps the parts as opaque as the windows draw them.
    const QImage out = image.hasAlphaChannel() && name.startsWith(QLatin1String("icon"))
        ? image.convertToFormat(QImage::Format_ARGB32)
        : image.convertToFormat(QImage::Format_RGB32);
    if (!out.save(path, "PNG")) {
        std::fprintf(stderr, "skingen: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// A model window from which the caption and edge parts are cut.
QImage ModelWindow(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    QLinearGradient caption(0, 0, 0, kCaption);
    caption.setColorAt(0, kCaptionTop);
    caption.setColorAt(1, kCaptionBottom);
    p.fillRect(0, 0, w, kCaption, caption);
    p.fillRect(0, kCaption, w, h - kCaption, kEdge);
    // A faint line under the caption and around the client area.
    p.fillRect(kEdgeW - 1, kCaption - 1, w - 2 * kEdgeW + 2, 1, kInnerLine);
    p.fillRect(kEdgeW - 1, kCaption - 1, 1, h - kCaption - kEdgeW + 2, kInnerLine);
    p.fillRect(w - kEdgeW, kCaption - 1, 1, h - kCaption - kEdgeW + 2, kInnerLine);
    p.fillRect(kEdgeW - 1, h - kEdgeW, w - 2 * kEdgeW + 2, 1, kInnerLine);
    // Outline: one pixel of border colour on the left, top and right, square at the bottom.
    p.fillRect(0, 0, w, 1, kBorder);
    p.fillRect(0, 0, 1, h, kBorder);
    p.fillRect(w - 1, 0, 1, h, kBorder);
    p.fillRect(0, h - 1, w, 1, kBorder);
    // A thin accent along the top of the caption, inside the outline.
    p.fillRect(1, 1, w - 2, 2, kAccent);
    p.end();

    // The top corners follow the window region exactly: outside it the key colour, and the
    // region's own edge pixels take the border colour, so the rounded corner stays crisp.
    QRegion region(0, 0, w + 1, h + 1);
    region -= QRegion(0, 0, 7, 7) - QRegion(QRect(0, 0, 14, 14), QRegion::Ellipse);
    region -= QRegion(w + 1 - 7, 0, 7, 7) - QRegion(QRect(w + 1 - 14, 0, 14, 14), QRegion::Ellipse);
    auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && region.contains(QPoint(x, y)); };
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < w; ++x) {
            if (x >= 8 && x < w - 8)
                continue;
            if (!inside(x, y)) {
                img.setPixelColor(x, y, kKey);
                continue;
            }
            if (!inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1))
                img.setPixelColor(x, y, kBorder);
        }
    }
    return img;
}

// The caption as it stands behind a control placed at (x, y) of a window.
QImage CaptionBehind(const QImage& model, int y, QSize size)
{
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    const int cx = model.width() / 2;
    for (int row = 0; row < size.height(); ++row)
        p.fillRect(0, row, size.width(), 1, model.pixelColor(cx, y + row));
    return img;
}

enum class Glyph { Minimise, Maximise, Restore, Close };
enum class State { Normal, Pressed, Hover };

QImage Button(const QImage& model, Glyph glyph, State state)
{
    QImage img = CaptionBehind(model, 0, QSize(26, 18));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    const bool close = glyph == Glyph::Close;
    QColor ink = kGlyph;
    if (state != State::Normal) {
        QColor fill
            = state == State::Hover ? (close ? kCloseHover : kHoverFill) : (close ? kClosePress : kPressFill);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(1, 3, 24, 14), 3, 3);
        if (close)
            ink = Qt::white;
    }
    QPen pen(ink, 1.3);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QPointF c(13, 10);
    switch (glyph) {
    case Glyph::Minimise:
        p.drawLine(QPointF(c.x() - 4, c.y() + 3), QPointF(c.x() + 4, c.y() + 3));
        break;
    case Glyph::Maximise:
        p.drawRect(QRectF(c.x() - 4, c.y() - 4, 8, 8));
        break;
    case Glyph::Restore:
        p.drawRect(QRectF(c.x() - 4.5, c.y() - 2, 6.5, 6.5));
        p.drawPolyline(QPolygonF({ QPointF(c.x() - 2, c.y() - 4), QPointF(c.x() + 4.5, c.y() - 4),
            QPointF(c.x() + 4.5, c.y() + 2.5) }));
        break;
    case Glyph::Close:
        p.drawLine(QPointF(c.x() - 4, c.y() - 4), QPointF(c.x() + 4, c.y() + 4));
        p.drawLine(QPointF(c.x() + 4, c.y() - 4), QPointF(c.x() - 4, c.y() + 4));
        break;
    }
    return img;
}

// Replaces every pixel that still equals the background it was drawn on by the key colour.
void KeyOut(QImage& img, const QImage& background)
{
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            if (img.pixel(x, y) == background.pixel(x, y))
                img.setPixelColor(x, y, kKey);
        }
    }
}

using Pictogram = std::function<void(QPainter&, const QRectF&, const QColor&)>;

void FolderIcon(QPainter& p, const QRectF& r, const QColor& c)
{
    QPainterPath path;
    path.moveTo(r.left(), r.top() + 1.5);
    path.lineTo(r.left() + r.width() * 0.4, r.top() + 1.5);
    path.lineTo(r.left() + r.width() * 0.52, r.top() + 3);
    path.lineTo(r.right(), r.top() + 3);
    path.lineTo(r.right(), r.bottom() - 0.5);
    path.lineTo(r.left(), r.bottom() - 0.5);
    path.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(path);
}

void PlayIcon(QPainter& p, const QRectF& r, const QColor& c)
{
    p.setPen(QPen(c, 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(0.5, 1, -0.5, -1), 2, 2);
    QPolygonF tri({ QPointF(r.left() + r.width() * 0.38, r.top() + r.height() * 0.3),
        QPointF(r.left() + r.width() * 0.38, r.top() + r.height() * 0.7),
        QPointF(r.left() + r.width() * 0.7, r.center().y()) });
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(tri);
}

void ScreenIcon(QPainter& p, const QRectF& r, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    const qreal g = 1.5;
    const qreal w = (r.width() - g) / 2;
    const qreal h = (r.height() - g) / 2;
    p.drawRoundedRect(QRectF(r.left(), r.top(), w, h), 1, 1);
    p.drawRoundedRect(QRectF(r.left() + w + g, r.top(), w, h), 1, 1);
    p.drawRoundedRect(QRectF(r.left(), r.top() + h + g, w, h), 1, 1);
    p.drawRoundedRect(QRectF(r.left() + w + g, r.top() + h + g, w, h), 1, 1);
}

void PinIcon(QPainter& p, const QRectF& r, const QColor& c)
{
    const qreal cx = r.center().x();
    const qreal rad = r.width() * 0.4;
    QPainterPath pin;
    pin.moveTo(cx, r.bottom());
    pin.arcTo(QRectF(cx - rad, r.top(), 2 * rad, 2 * rad), 225, -270);
    pin.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(QPointF(cx, r.top() + rad), rad * 0.42, rad * 0.42);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(pin.subtracted(hole));
}

void HelpIcon(QPainter& p, const QRectF& r, const QColor& c, const QColor& paper)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(r);
    QFont f(g_font);
    f.setPixelSize(static_cast<int>(r.height() - 1));
    f.setBold(true);
    p.setFont(f);
    p.setPen(paper);
    p.drawText(r.adjusted(0, 0.5, 0, 0.5), Qt::AlignCenter, QStringLiteral("?"));
}

QImage Title(const QImage& model, const QString& text, int kind, State state)
{
    const QSize size(48, 24);
    const QImage behind = CaptionBehind(model, 5, size);
    QImage img = behind;
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    QColor ink = kTitleText;
    QColor mark = kAccent;
    if (state != State::Normal) {
        p.setPen(Qt::NoPen);
        p.setBrush(state == State::Pressed ? kTitlePressFill : kTitleHoverFill);
        p.drawRoundedRect(QRectF(0, 0, 48, 24), 4, 4);
        if (state == State::Pressed) {
            ink = Qt::white;
            mark = QColor(0x9C, 0xC6, 0xFF);
        }
    }
    QFont font(g_font);
    font.setBold(true);
    font.setHintingPreference(QFont::PreferFullHinting);
    const int iconW = 10;
    const int gap = 3;
    // 12 pixels where the name fits with its pictogram, smaller for a longer name.
    int textW = 0;
    for (int px = 12; px >= 9; --px) {
        font.setPixelSize(px);
        textW = QFontMetrics(font).horizontalAdvance(text);
        if (iconW + gap + textW <= 46)
            break;
    }
    const int total = iconW + gap + textW;
    const int x0 = (48 - total) / 2;
    const QRectF iconRect(x0, 7, iconW, 10);
    const QColor paper = state == State::Pressed ? kTitlePressFill
                                                 : (state == State::Hover ? kTitleHoverFill : kCaptionBottom);
    switch (kind) {
    case 0:
        FolderIcon(p, iconRect, mark);
        break;
    case 1:
        PlayIcon(p, iconRect, mark);
        break;
    case 2:
        ScreenIcon(p, iconRect, mark);
        break;
    case 3:
        PinIcon(p, iconRect, mark);
        break;
    default:
        HelpIcon(p, iconRect, mark, paper);
        break;
    }
    p.setFont(font); // the pictogram may have chosen its own
    p.setPen(ink);
    p.drawText(QRect(x0 + iconW + gap, 0, textW + 2, 24), Qt::AlignVCenter | Qt::AlignLeft, text);
    p.end();
    if (state == State::Normal)
        KeyOut(img, behind);
    return img;
}

void Lens(QPainter& p, const QRectF& r, const QColor& body, const QColor& glass)
{
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    p.drawRoundedRect(r, r.width() * 0.22, r.width() * 0.22);
    const QPointF c = r.center();
    const qreal rad = r.width() * 0.3;
    p.setBrush(Qt::white);
    p.drawEllipse(c, rad, rad);
    p.setBrush(glass);
    p.drawEllipse(c, rad * 0.66, rad * 0.66);
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawEllipse(c + QPointF(-rad * 0.25, -rad * 0.25), rad * 0.18, rad * 0.18);
    // recording dot
    p.setBrush(QColor(0xFF, 0x5A, 0x4E));
    p.drawEllipse(QPointF(r.right() - r.width() * 0.17, r.top() + r.height() * 0.17), r.width() * 0.07,
        r.width() * 0.07);
}

QImage Icon(int size, bool active)
{
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QColor body = active ? kAccent : QColor(0xA4, 0xAC, 0xB8);
    const QColor glass = active ? QColor(0x12, 0x2B, 0x4F) : QColor(0x6E, 0x76, 0x82);
    Lens(p, QRectF(0.5, 0.5, size - 1, size - 1), body, glass);
    return img;
}

QImage Logo(const QImage& model)
{
    const QSize size(108, 24);
    const QImage behind = CaptionBehind(model, 3, size);
    QImage img = behind;
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(16);
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    p.setFont(font);
    p.setPen(kTitleText);
    p.drawText(QRect(2, 0, 104, 24), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("QUORVEL"));
    const int textW = QFontMetrics(font).horizontalAdvance(QStringLiteral("QUORVEL"));
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    p.drawEllipse(QPointF(2 + textW + 5, 15.5), 2.5, 2.5);
    p.end();
    KeyOut(img, behind);
    return img;
}

// The recordings list's picture for a recording whose first frame cannot be taken: a red round
// warning sign with an exclamation mark, 32 x 32, opaque.
QImage ThumbnailFailed()
{
    QImage img(32, 32, QImage::Format_RGB32);
    img.fill(QColor(0xF4, 0xF4, 0xF4));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xD2, 0x2B, 0x2B));
    p.drawEllipse(QRectF(2, 2, 28, 28));
    p.setBrush(QColor(0xFF, 0xFF, 0xFF));
    p.drawEllipse(QRectF(5, 5, 22, 22));
    p.setBrush(QColor(0xD2, 0x2B, 0x2B));
    p.drawRoundedRect(QRectF(14, 8, 4, 11), 2, 2);
    p.drawEllipse(QRectF(14, 20.5, 4, 4));
    return img;
}

// ---- Map view pictures: the offline picture (bitmap 145, 8 bits per pixel), the no-route picture
// (bitmap 229, 24 bits per pixel) and the loading animation (GIF 233, 5 frames, looping), each
// 373 x 366, the size of the map pane.

constexpr int kMapW = 373;
constexpr int kMapH = 366;
const QColor kMapPaper(0xEE, 0xF1, 0xF5);
const QColor kMapGrid(0xDD, 0xE3, 0xEB);
const QColor kMapInk(0x3A, 0x46, 0x58);
const QColor kMapSoftInk(0x7A, 0x86, 0x98);

// The palette every map picture is reduced to: paper, grid, inks, accent, warning and a ramp
// between paper and ink for the anti-aliased edges. Sixteen entries keep the GIF small.
QVector<QRgb> MapPalette()
{
    QVector<QRgb> table;
    for (const QColor& c : { kMapPaper, kMapGrid, kMapInk, kMapSoftInk, kAccent, kCloseHover,
             QColor(0xFF, 0xFF, 0xFF), QColor(0xA9, 0xC4, 0xEC) })
        table << c.rgb();
    for (int i = 1; i <= 8; ++i) {
        const double a = i / 9.0;
        table << qRgb(int(kMapPaper.red() + (kMapInk.red() - kMapPaper.red()) * a),
            int(kMapPaper.green() + (kMapInk.green() - kMapPaper.green()) * a),
            int(kMapPaper.blue() + (kMapInk.blue() - kMapPaper.blue()) * a));
    }
    return table;
}

// A pale map-like background: paper with a grid and a few faint roads.
void MapBackground(QPainter& p)
{
    p.fillRect(0, 0, kMapW, kMapH, kMapPaper);
    p.setPen(QPen(kMapGrid, 1));
    for (int x = 20; x < kMapW; x += 40)
        p.drawLine(x, 0, x, kMapH);
    for (int y = 20; y < kMapH; y += 40)
        p.drawLine(0, y, kMapW, y);
    p.setPen(QPen(QColor(0xFF, 0xFF, 0xFF), 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(0, 250, kMapW, 190);
    p.drawLine(120, 0, 170, kMapH);
}

void MapText(QPainter& p, const QRect& r, const QString& text, int pixelSize, const QColor& c, bool bold)
{
    QFont font(g_font);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    p.setFont(font);
    p.setPen(c);
    p.drawText(r, Qt::AlignHCenter | Qt::AlignTop, text);
}

QImage OfflinePicture()
{
    QImage img(kMapW, kMapH, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    MapBackground(p);
    // A broken link: two rings pulled apart by a gap.
    p.setPen(QPen(kMapInk, 7, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(108, 98, 70, 36), 18, 18);
    p.drawRoundedRect(QRectF(195, 98, 70, 36), 18, 18);
    p.setPen(QPen(kCloseHover, 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(186, 84), QPointF(186, 148));
    MapText(p, QRect(0, 180, kMapW, 30), QString::fromUtf8("인터넷에 연결할 수 없습니다"), 18, kMapInk, true);
    MapText(
        p, QRect(0, 214, kMapW, 24), QString::fromUtf8("잠시 후 다시 연결합니다"), 14, kMapSoftInk, false);
    p.end();
    // A full 256-entry table (the map palette, then a grey ramp) keeps the bitmap at 8 bits per
    // pixel; with 16 colours it would be stored at 4.
    QVector<QRgb> table = MapPalette();
    for (int i = 0; table.size() < 256; ++i)
        table << qRgb(i * 255 / 239, i * 255 / 239, i * 255 / 239);
    return img.convertToFormat(QImage::Format_Indexed8, table, Qt::ThresholdDither | Qt::AvoidDither);
}

QImage NoRoutePicture()
{
    QImage img(kMapW, kMapH, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    MapBackground(p);
    // A map pin with a dashed route that ends nowhere.
    p.setPen(QPen(kMapSoftInk, 4, Qt::DashLine, Qt::RoundCap));
    p.drawLine(QPointF(110, 150), QPointF(170, 120));
    QPainterPath pin;
    pin.moveTo(210, 160);
    pin.cubicTo(190, 130, 180, 118, 180, 100);
    pin.arcTo(QRectF(180, 70, 60, 60), 180, -180);
    pin.cubicTo(240, 118, 230, 130, 210, 160);
    p.setPen(QPen(kMapInk, 3));
    p.setBrush(kAccent);
    p.drawPath(pin);
    p.setBrush(QColor(0xFF, 0xFF, 0xFF));
    p.drawEllipse(QPointF(210, 100), 10, 10);
    MapText(p, QRect(0, 180, kMapW, 30), QString::fromUtf8("표시할 경로가 없습니다"), 18, kMapInk, true);
    MapText(p, QRect(0, 214, kMapW, 24), QString::fromUtf8("GPS 기록이 있는 영상을 재생하세요"), 14,
        kMapSoftInk, false);
    p.end();
    return img.convertToFormat(QImage::Format_RGB888);
}

// Frame i of the loading animation: five dots, the i-th one lit.
QImage LoadingFrame(int i)
{
    QImage img(kMapW, kMapH, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    MapBackground(p);
    p.setPen(Qt::NoPen);
    for (int d = 0; d < 5; ++d) {
        p.setBrush(d == i ? kAccent : QColor(0xA9, 0xC4, 0xEC));
        const double r = d == i ? 9 : 6;
        p.drawEllipse(QPointF(130 + d * 28, 140), r, r);
    }
    MapText(p, QRect(0, 180, kMapW, 30), QString::fromUtf8("지도를 불러오는 중입니다"), 18, kMapInk, true);
    p.end();
    return img.convertToFormat(QImage::Format_Indexed8, MapPalette(), Qt::ThresholdDither | Qt::AvoidDither);
}

// GIF's variable-length LZW code for one frame's pixels, in sub-blocks of at most 255 bytes.
QByteArray GifLzw(const QImage& frame, int minCodeSize)
{
    QByteArray packed;
    std::uint32_t acc = 0;
    int bits = 0;
    int codeSize = minCodeSize + 1;
    const int clear = 1 << minCodeSize;
    const int end = clear + 1;
    int next = end + 1;
    std::unordered_map<std::uint32_t, int> table;
    auto PutCode = [&](int code) {
        acc |= static_cast<std::uint32_t>(code) << bits;
        bits += codeSize;
        while (bits >= 8) {
            packed.append(static_cast<char>(acc & 0xFF));
            acc >>= 8;
            bits -= 8;
        }
    };
    auto reset = [&] {
        table.clear();
        next = end + 1;
        codeSize = minCodeSize + 1;
    };
    PutCode(clear);
    int prefix = -1;
    for (int y = 0; y < frame.height(); ++y) {
        const uchar* line = frame.constScanLine(y);
        for (int x = 0; x < frame.width(); ++x) {
            const int k = line[x];
            if (prefix < 0) {
                prefix = k;
                continue;
            }
            const std::uint32_t key
                = (static_cast<std::uint32_t>(prefix) << 8) | static_cast<std::uint32_t>(k);
            const auto it = table.find(key);
            if (it != table.end()) {
                prefix = it->second;
                continue;
            }
            PutCode(prefix);
            if (next < 4096) {
                table.emplace(key, next++);
                if (next > (1 << codeSize) && codeSize < 12)
                    ++codeSize;
            } else {
                PutCode(clear);
                reset();
            }
            prefix = k;
        }
    }
    PutCode(prefix);
    PutCode(end);
    if (bits > 0)
        packed.append(static_cast<char>(acc & 0xFF));

    QByteArray out;
    out.append(static_cast<char>(minCodeSize));
    for (qsizetype i = 0; i < packed.size(); i += 255) {
        const qsizetype n = std::min<qsizetype>(255, packed.size() - i);
        out.append(static_cast<char>(n));
        out.append(packed.constData() + i, n);
    }
    out.append('\0');
    return out;
}

void PutLe16(QByteArray& out, int v)
{
    out.append(static_cast<char>(v & 0xFF));
    out.append(static_cast<char>((v >> 8) & 0xFF));
}

// An endlessly looping GIF89a of equally sized indexed frames sharing one palette of 16 colours.
QByteArray Gif(const std::vector<QImage>& frames, int delayCs)
{
    const QVector<QRgb> palette = MapPalette();
    QByteArray out("GIF89a");
    PutLe16(out, frames.front().width());
    PutLe16(out, frames.front().height());
    out.append(static_cast<char>(0xB3)); // global table of 2^4 entries, 8-bit colour resolution
    out.append('\0'); // background index
    out.append('\0'); // no aspect ratio
    for (QRgb c : palette) {
        out.append(static_cast<char>(qRed(c)));
        out.append(static_cast<char>(qGreen(c)));
        out.append(static_cast<char>(qBlue(c)));
    }
    out.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    for (const QImage& frame : frames) {
        out.append("\x21\xF9\x04\x04", 4); // graphic control: keep the frame, no transparency
        PutLe16(out, delayCs);
        out.append("\x00\x00", 2);
        out.append('\x2C');
        PutLe16(out, 0);
        PutLe16(out, 0);
        PutLe16(out, frame.width());
        PutLe16(out, frame.height());
        out.append('\0'); // no local table, not interlaced
        out.append(GifLzw(frame, 4));
    }
    out.append('\x3B');
    return out;
}

bool SaveBytes(const QString& folder, const QString& name, const QByteArray& bytes)
{
    QFile file(folder + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "skingen: cannot write %s\n", qPrintable(file.fileName()));
        return false;
    }
    return true;
}

bool SaveBmp(const QString& folder, const QString& name, const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "BMP")) {
        std::fprintf(stderr, "skingen: cannot encode %s\n", qPrintable(name));
        return false;
    }
    return SaveBytes(folder, name, bytes);
}

bool DrawMapPictures(const QString& folder)
{
    bool ok = SaveBmp(folder, QStringLiteral("offline_145.bmp"), OfflinePicture());
    ok &= SaveBmp(folder, QStringLiteral("noroute_229.bmp"), NoRoutePicture());
    std::vector<QImage> frames;
    for (int i = 0; i < 5; ++i)
        frames.push_back(LoadingFrame(i));
    ok &= SaveBytes(folder, QStringLiteral("loading_233.gif"), Gif(frames, 20));
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // "--map <folder>" draws the map view's pictures instead of the skin; a second folder after
    // the skin's gets the recordings list's pictures.
    const bool mapPictures = argc == 3 && QByteArray(argv[1]) == "--map";
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr,
            "usage: skingen <output folder> [<list picture folder>] | skingen --map <output folder>\n");
        return 2;
    }
    g_out = QString::fromLocal8Bit(mapPictures ? argv[2] : argv[1]);
    if (!QDir().mkpath(g_out)) {
        std::fprintf(stderr, "skingen: cannot create %s\n", qPrintable(g_out));
        return 1;
    }
    for (const char* file : { "/usr/share/fonts/truetype/nanum/NanumGothic.ttf",
             "/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf" }) {
        if (QFontDatabase::addApplicationFont(QString::fromLatin1(file)) < 0) {
            std::fprintf(stderr, "skingen: font %s missing (install fonts-nanum)\n", file);
            return 1;
        }
    }

    if (mapPictures)
        return DrawMapPictures(g_out) ? 0 : 1;

    const int W = 64;
    const int H = 64;
    const QImage model = ModelWindow(W, H);
    bool ok = true;
    ok &= Save(model.copy(0, 0, 10, kCaption), QStringLiteral("caption_left.png"));
    ok &= Save(model.copy(W / 2, 0, 1, kCaption), QStringLiteral("caption_middle.png"));
    ok &= Save(model.copy(W - 10, 0, 10, kCaption), QStringLiteral("caption_right.png"));
    ok &= Save(model.copy(0, H / 2, kEdgeW, 1), QStringLiteral("edge_left.png"));
    ok &= Save(model.copy(0, H - kEdgeW, kEdgeW, kEdgeW), QStringLiteral("corner_bottom_left.png"));
    ok &= Save(model.copy(W / 2, H - kEdgeW, 1, kEdgeW), QStringLiteral("edge_bottom.png"));
    ok &= Save(model.copy(W - kEdgeW, H - kEdgeW, kEdgeW, kEdgeW), QStringLiteral("corner_bottom_right.png"));
    ok &= Save(model.copy(W - kEdgeW, H / 2, kEdgeW, 1), QStringLiteral("edge_right.png"));

    const struct {
        Glyph glyph;
        const char* name;
    } buttons[] = { { Glyph::Minimise, "minimise" }, { Glyph::Maximise, "maximise" },
        { Glyph::Restore, "restore" }, { Glyph::Close, "close" } };
    const struct {
        State state;
        const char* name;
    } states[] = { { State::Normal, "normal" }, { State::Pressed, "pressed" }, { State::Hover, "hover" } };
    for (const auto& b : buttons) {
        for (const auto& s : states)
            ok &= Save(Button(model, b.glyph, s.state),
                QStringLiteral("button_%1_%2.png").arg(QLatin1String(b.name), QLatin1String(s.name)));
    }

    const struct {
        const char* text;
        const char* name;
    } titles[] = { { "파일", "file" }, { "영상", "video" }, { "화면", "screen" }, { "지도", "map" },
        { "도움말", "help" } };
    for (int t = 0; t < 5; ++t) {
        for (const auto& s : states)
            ok &= Save(Title(model, QString::fromUtf8(titles[t].text), t, s.state),
                QStringLiteral("title_%1_%2.png").arg(QLatin1String(titles[t].name), QLatin1String(s.name)));
    }

    ok &= Save(Logo(model), QStringLiteral("logo.png"));
    ok &= Save(Icon(24, true), QStringLiteral("icon_caption_active.png"));
    ok &= Save(Icon(24, false), QStringLiteral("icon_caption_inactive.png"));
    ok &= Save(Icon(64, true), QStringLiteral("icon_program.png"));
    // The video view's and the play-control bar's pictures go to a folder of their own.
    ok &= WritePlaybackPictures(g_out + QStringLiteral("/playback"), g_font);

    // The recordings list's own pictures go to a folder of their own when one is named.
    if (argc == 3) {
        g_out = QString::fromLocal8Bit(argv[2]);
        ok &= QDir().mkpath(g_out) && Save(ThumbnailFailed(), QStringLiteral("thumbnail_failed.png"));
    }
    return ok ? 0 : 1;
}
