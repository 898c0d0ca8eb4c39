// The pictures of the video view and the play-control bar: transport, frame and layout buttons
// in two states (under the mouse, normal), the save-image and sound buttons, the volume slider's
// channel and active pictures, the bar's background, and the title strip and logo that the video
// view shows when nothing is open.
//
// Buttons use the key colour 255/0/255 around their shape; the slider uses black. Shapes are
// drawn smooth and then cut at half coverage, so no edge pixel is a blend of the key colour.

#include "playback_pictures.h"

#include <QDir>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>
#include <functional>

namespace
{

const QColor kKey(255, 0, 255);
const QColor kBarTop(0xF4, 0xF6, 0xF9);
const QColor kBarBottom(0xC9, 0xD0, 0xDA);
const QColor kBarMid(0xDE, 0xE3, 0xEA);
const QColor kFaceTop(0xFF, 0xFF, 0xFF);
const QColor kFaceBottom(0xD5, 0xDC, 0xE6);
const QColor kRim(0x74, 0x80, 0x92);
const QColor kGlyph(0x2A, 0x34, 0x44);
const QColor kAccent(0x1E, 0x6B, 0xD6);
const QColor kAccentLight(0x5B, 0x9B, 0xF0);

using Draw = std::function<void(QPainter&)>;

// Draws on a transparent picture, then makes every pixel either the key colour or opaque (the
// shape over the bar's middle colour). The picture is drawn premultiplied, the painter's own
// format, and laid over the colour here: converting it to straight alpha first would round as the
// processor's vector unit does, and the pictures would differ from machine to machine.
QImage Keyed(QSize size, const Draw& draw, QColor key = kKey, QColor under = kBarMid)
{
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, true);
        draw(p);
    }
    QImage out(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const QRgb c = line[x];
            if (qAlpha(c) < 128) {
                out.setPixelColor(x, y, key);
                continue;
            }
            const int rest = 255 - qAlpha(c);
            QColor o(qRed(c) + (under.red() * rest + 127) / 255,
                qGreen(c) + (under.green() * rest + 127) / 255, qBlue(c) + (under.blue() * rest + 127) / 255);
            // Never the key colour itself inside the shape.
            if (o == key)
                o = o.red() > 0 ? QColor(o.red() - 1, o.green(), o.blue()) : QColor(1, o.green(), o.blue());
            out.setPixelColor(x, y, o);
        }
    }
    return out;
}

enum class Transport { Start, Reverse, Pause, Play, End, FrameBack, FrameForward };

void TransportGlyph(QPainter& p, Transport t, const QRectF& r, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    const double cx = r.center().x();
    const double cy = r.center().y();
    const double s = r.height() / 2;
    auto triangle = [&](double tipX, double baseX) {
        QPainterPath path;
        path.moveTo(baseX, cy - s);
        path.lineTo(tipX, cy);
        path.lineTo(baseX, cy + s);
        path.closeSubpath();
        p.drawPath(path);
    };
    switch (t) {
    case Transport::Play:
        triangle(cx + s * 0.9, cx - s * 0.7);
        break;
    case Transport::Reverse:
        triangle(cx - s * 0.9, cx + s * 0.7);
        break;
    case Transport::Pause:
        p.drawRect(QRectF(cx - s * 0.75, cy - s, s * 0.5, 2 * s));
        p.drawRect(QRectF(cx + s * 0.25, cy - s, s * 0.5, 2 * s));
        break;
    case Transport::Start:
        p.drawRect(QRectF(cx - s, cy - s, s * 0.35, 2 * s));
        triangle(cx - s * 0.6, cx + s * 0.9);
        break;
    case Transport::End:
        p.drawRect(QRectF(cx + s * 0.65, cy - s, s * 0.35, 2 * s));
        triangle(cx + s * 0.6, cx - s * 0.9);
        break;
    case Transport::FrameBack:
        triangle(cx - s * 0.95, cx + s * 0.05);
        triangle(cx + s * 0.05, cx + s * 1.05);
        break;
    case Transport::FrameForward:
        triangle(cx + s * 0.95, cx - s * 0.05);
        triangle(cx - s * 0.05, cx - s * 1.05);
        break;
    }
}

QImage TransportButton(Transport t, bool active)
{
    return Keyed(QSize(36, 36), [&](QPainter& p) {
        const QRectF face(2.5, 2.5, 31, 31);
        QLinearGradient g(0, 2, 0, 34);
        g.setColorAt(0, active ? kAccentLight : kFaceTop);
        g.setColorAt(1, active ? kAccent : kFaceBottom);
        p.setPen(QPen(active ? kAccent.darker(130) : kRim, 1.2));
        p.setBrush(g);
        p.drawEllipse(face);
        TransportGlyph(p, t, QRectF(11, 11.5, 14, 13), active ? QColor(Qt::white) : kGlyph);
    });
}

// A 25 x 20 button with an n x n grid of cells.
QImage LayoutButton(int n, bool active)
{
    return Keyed(QSize(25, 20), [&](QPainter& p) {
        const QRectF face(0.5, 0.5, 24, 19);
        p.setPen(QPen(active ? kAccent.darker(130) : kRim, 1));
        p.setBrush(active ? kAccent : kFaceTop);
        p.drawRoundedRect(face, 3, 3);
        const QRectF area(5, 4, 15, 12);
        const QColor cell = active ? QColor(Qt::white) : kGlyph;
        const double gap = n > 3 ? 1.0 : 1.5;
        const double w = (area.width() - gap * (n - 1)) / n;
        const double h = (area.height() - gap * (n - 1)) / n;
        p.setPen(Qt::NoPen);
        p.setBrush(cell);
        for (int j = 0; j < n; ++j) {
            for (int k = 0; k < n; ++k)
                p.drawRect(QRectF(area.left() + k * (w + gap), area.top() + j * (h + gap), w, h));
        }
    });
}

QImage SaveImageButton(bool active, const QString& font)
{
    return Keyed(QSize(66, 20), [&](QPainter& p) {
        p.setPen(QPen(active ? kAccent.darker(130) : kRim, 1));
        p.setBrush(active ? kAccent : kFaceTop);
        p.drawRoundedRect(QRectF(0.5, 0.5, 65, 19), 3, 3);
        const QColor ink = active ? QColor(Qt::white) : kGlyph;
        // A small camera.
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawRoundedRect(QRectF(4, 6.5, 10, 8), 1.5, 1.5);
        p.drawRect(QRectF(7, 5, 4, 2));
        p.setBrush(active ? kAccent : kFaceTop);
        p.drawEllipse(QRectF(6.5, 8, 5, 5));
        QFont f(font);
        f.setPixelSize(10);
        p.setFont(f);
        p.setPen(ink);
        p.drawText(QRectF(15, 0, 50, 20), Qt::AlignCenter, QString::fromUtf8("이미지 저장"));
    });
}

// 10 x 10: a speaker, with waves while the sound is on (the button that turns it off) or a
// cross while muted (the button that turns it on).
QImage SoundButton(bool soundOn)
{
    return Keyed(QSize(10, 10), [&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::NoPen);
        p.setBrush(kGlyph);
        p.drawRect(0, 3, 3, 4);
        QPolygon cone;
        cone << QPoint(3, 3) << QPoint(6, 0) << QPoint(6, 9) << QPoint(3, 6);
        p.drawPolygon(cone);
        if (soundOn) {
            p.setPen(kAccent);
            p.drawLine(7, 3, 7, 6);
            p.drawLine(9, 1, 9, 8);
        } else {
            p.setPen(QColor(0xC0, 0x30, 0x30));
            p.drawLine(7, 3, 9, 6);
            p.drawLine(7, 6, 9, 3);
        }
    });
}

// 14 x 35 volume channel: a wedge growing toward the top (louder), black around it. The active
// picture is the same wedge in the accent colour.
QImage VolumeChannel(bool active)
{
    return Keyed(
        QSize(14, 35),
        [&](QPainter& p) {
            QPainterPath wedge;
            wedge.moveTo(2, 1.5);
            wedge.lineTo(12, 1.5);
            wedge.lineTo(8, 33.5);
            wedge.lineTo(6, 33.5);
            wedge.closeSubpath();
            QLinearGradient g(0, 0, 0, 35);
            g.setColorAt(0, active ? kAccentLight : QColor(0xF2, 0xF4, 0xF7));
            g.setColorAt(1, active ? kAccent : QColor(0xB4, 0xBD, 0xC9));
            p.setPen(QPen(kRim, 1));
            p.setBrush(g);
            p.drawPath(wedge);
        },
        QColor(0, 0, 0));
}

QImage BarBackground()
{
    QImage img(1, 50, QImage::Format_RGB32);
    for (int y = 0; y < 50; ++y) {
        const double t = y / 49.0;
        img.setPixelColor(0, y,
            QColor(static_cast<int>(kBarTop.red() + (kBarBottom.red() - kBarTop.red()) * t + 0.5),
                static_cast<int>(kBarTop.green() + (kBarBottom.green() - kBarTop.green()) * t + 0.5),
                static_cast<int>(kBarTop.blue() + (kBarBottom.blue() - kBarTop.blue()) * t + 0.5)));
    }
    return img;
}

QColor StripColor(int y)
{
    const QColor top(0x33, 0x43, 0x58);
    const QColor bottom(0x1C, 0x25, 0x33);
    const double t = y / 31.0;
    return QColor(static_cast<int>(top.red() + (bottom.red() - top.red()) * t + 0.5),
        static_cast<int>(top.green() + (bottom.green() - top.green()) * t + 0.5),
        static_cast<int>(top.blue() + (bottom.blue() - top.blue()) * t + 0.5));
}

QImage TitleStripBackground()
{
    QImage img(1, 32, QImage::Format_RGB32);
    for (int y = 0; y < 32; ++y)
        img.setPixelColor(0, y, StripColor(y));
    // The accent line under the strip runs on across the view.
    img.setPixelColor(0, 31, kAccent);
    return img;
}

QImage TitleStrip(const QString& font)
{
    QImage img(626, 32, QImage::Format_RGB32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 626; ++x)
            img.setPixelColor(x, y, StripColor(y));
    }
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    // A film strip mark and the view's name.
    p.setPen(Qt::NoPen);
    p.setBrush(kAccentLight);
    p.drawRoundedRect(QRectF(10, 8, 22, 16), 2, 2);
    p.setBrush(StripColor(16));
    for (int i = 0; i < 4; ++i) {
        p.drawRect(QRectF(12 + i * 5, 9.5, 3, 2));
        p.drawRect(QRectF(12 + i * 5, 20.5, 3, 2));
    }
    QFont f(font);
    f.setPixelSize(14);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(0xF2, 0xF5, 0xFA));
    p.drawText(QRectF(40, 0, 300, 32), Qt::AlignVCenter | Qt::AlignLeft, QString::fromUtf8("Quorvel 영상"));
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(0, 31, 626, 1, kAccent);
    return img;
}

QImage ProductLogo(const QString& font)
{
    QImage img(339, 53, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    // A lens: rings in the accent colours.
    QRadialGradient lens(QPointF(26, 26), 22);
    lens.setColorAt(0, kAccentLight);
    lens.setColorAt(1, kAccent.darker(140));
    p.setPen(QPen(kGlyph, 2));
    p.setBrush(lens);
    p.drawEllipse(QPointF(26, 26), 22, 22);
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(20, 20), 4, 4);
    QFont f(font);
    f.setPixelSize(34);
    f.setBold(true);
    p.setFont(f);
    p.setPen(kGlyph);
    p.drawText(QRectF(58, 0, 281, 40), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("QUORVEL"));
    QFont small(font);
    small.setPixelSize(11);
    p.setFont(small);
    p.setPen(kRim);
    p.drawText(
        QRectF(60, 38, 279, 15), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("DRIVING RECORDER VIEWER"));
    return img;
}

bool SavePng(const QImage& image, const QString& folder, const char* name)
{
    const QString path = folder + QLatin1Char('/') + QLatin1String(name);
    if (!image.convertToFormat(QImage::Format_RGB32).save(path, "PNG")) {
        std::fprintf(stderr, "skingen: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

bool WritePlaybackPictures(const QString& folder, const QString& font)
{
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "skingen: cannot create %s\n", qPrintable(folder));
        return false;
    }
    bool ok = true;
    const struct {
        Transport t;
        const char* active;
        const char* normal;
    } transport[] = {
        { Transport::Start, "go_start_active.png", "go_start_normal.png" },
        { Transport::Reverse, "reverse_play_active.png", "reverse_play_normal.png" },
        { Transport::Pause, "pause_active.png", "pause_normal.png" },
        { Transport::Play, "play_active.png", "play_normal.png" },
        { Transport::End, "go_end_active.png", "go_end_normal.png" },
        { Transport::FrameBack, "frame_back_active.png", "frame_back_normal.png" },
        { Transport::FrameForward, "frame_forward_active.png", "frame_forward_normal.png" },
    };
    for (const auto& b : transport) {
        ok &= SavePng(TransportButton(b.t, true), folder, b.active);
        ok &= SavePng(TransportButton(b.t, false), folder, b.normal);
    }
    const struct {
        int n;
        const char* active;
        const char* normal;
    } layouts[] = {
        { 1, "layout_single_active.png", "layout_single_normal.png" },
        { 2, "layout_4_active.png", "layout_4_normal.png" },
        { 3, "layout_9_active.png", "layout_9_normal.png" },
        { 4, "layout_16_active.png", "layout_16_normal.png" },
    };
    for (const auto& b : layouts) {
        ok &= SavePng(LayoutButton(b.n, true), folder, b.active);
        ok &= SavePng(LayoutButton(b.n, false), folder, b.normal);
    }
    ok &= SavePng(SaveImageButton(true, font), folder, "save_image_active.png");
    ok &= SavePng(SaveImageButton(false, font), folder, "save_image_normal.png");
    ok &= SavePng(SoundButton(true), folder, "sound_off.png");
    ok &= SavePng(SoundButton(false), folder, "sound_on.png");
    ok &= SavePng(VolumeChannel(false), folder, "volume_channel.png");
    ok &= SavePng(VolumeChannel(true), folder, "volume_active.png");
    ok &= SavePng(BarBackground(), folder, "control_background.png");
    ok &= SavePng(TitleStripBackground(), folder, "title_strip_background.png");
    ok &= SavePng(TitleStrip(font), folder, "title_strip.png");
    ok &= SavePng(ProductLogo(font), folder, "product_logo.png");
    return ok;
}
