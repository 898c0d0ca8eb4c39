#pragma once
// Test videos made on demand by tools/videogen and kept in the build folder, plus reading the
// frame barcode back from a grabbed picture. Shared by the media layer's and the player's tests.

#include "FrameBarcode.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace quorvel_test
{

// Headless machines have no sound device: every test that includes this plays into a silent sink.
inline const bool kSilentAudio = [] {
    if (qEnvironmentVariableIsEmpty("QUORVEL_AUDIO_SINK"))
        qputenv("QUORVEL_AUDIO_SINK", "fakesink sync=true");
    return true;
}();

struct VideoSpec {
    QString container = QStringLiteral("avi"); // avi or mp4
    QString fps = QStringLiteral("25"); // 25 or 29.97
    int frames = 75;
    int width = 320;
    int height = 240;
    bool audio = true;
    bool video = true;
    double truncate = 0;
    long long randomBytes = -1;
    bool h264 = false; // avi only: H.264 (no B-frames) instead of MJPEG
    int gop = 30; // with h264: the keyframe interval
    int bframes = 0; // with h264: B-frames between reference frames

    QStringList Arguments() const
    {
        if (randomBytes >= 0)
            return { QStringLiteral("--random"), QString::number(randomBytes) };
        QStringList args { QStringLiteral("--container"), container, QStringLiteral("--fps"), fps,
            QStringLiteral("--frames"), QString::number(frames), QStringLiteral("--size"),
            QStringLiteral("%1x%2").arg(width).arg(height) };
        if (!audio)
            args << QStringLiteral("--no-audio");
        if (!video)
            args << QStringLiteral("--audio-only");
        if (truncate > 0)
            args << QStringLiteral("--truncate") << QString::number(truncate, 'f', 3);
        if (h264)
            args << QStringLiteral("--h264");
        if (h264 && gop != 30)
            args << QStringLiteral("--gop") << QString::number(gop);
        if (h264 && bframes != 0)
            args << QStringLiteral("--bframes") << QString::number(bframes);
        return args;
    }
};

// The path of the video, generated when it is not there yet (empty on failure).
inline QString TestVideo(const VideoSpec& spec)
{
    const QString dir = QStringLiteral(QUORVEL_BINARY_DIR "/test-media");
    QDir().mkpath(dir);
    const QStringList args = spec.Arguments();
    const QByteArray key
        = QCryptographicHash::hash(args.join(QLatin1Char(' ')).toUtf8(), QCryptographicHash::Sha1)
              .toHex()
              .left(12);
    const QString ext = spec.randomBytes >= 0 ? QStringLiteral("bin") : spec.container;
    const QString path = dir + QStringLiteral("/video-") + QString::fromLatin1(key) + QLatin1Char('.') + ext;
    if (QFileInfo::exists(path))
        return path;
    QProcess gen;
    gen.setProgram(QStringLiteral(QUORVEL_BINARY_DIR "/tools/videogen/videogen"));
    gen.setArguments(QStringList { QStringLiteral("--out"), path } + args);
    gen.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    gen.start();
    if (!gen.waitForFinished(120000) || gen.exitStatus() != QProcess::NormalExit || gen.exitCode() != 0)
        return {};
    return QFileInfo::exists(path) ? path : QString();
}

// The frame index carried by the picture, -1 when it carries none.
inline int ReadFrameIndex(const QImage& image)
{
    if (image.isNull())
        return -1;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    return videogen::ReadBarcode(
        rgb.width(), rgb.height(), [&](int x, int y) { return qGray(rgb.pixel(x, y)); });
}

} // namespace quorvel_test
