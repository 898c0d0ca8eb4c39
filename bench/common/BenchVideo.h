#pragma once
// The barcoded 1080p H.264 recording (25 fps) that the playback and grid benchmarks step through,
// made once by the video generator and kept in the benchmark's build folder.

#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

// The path of folder/name with `frames` 1080p frames at 25 fps in the container ("mp4": H.264
// with a keyframe every 30 frames and B-frames, AAC; "avi": MJPEG, PCM), made when missing; ""
// when the generator failed.
inline QString MakeBenchVideo(
    const QString& videogen, const QString& folder, const QString& name, int frames, const QString& container)
{
    const QString path = folder + QLatin1Char('/') + name;
    if (QFileInfo::exists(path))
        return path;
    QProcess gen;
    gen.start(videogen,
        { QStringLiteral("--out"), path, QStringLiteral("--container"), container, QStringLiteral("--size"),
            QStringLiteral("1920x1080"), QStringLiteral("--frames"), QString::number(frames),
            QStringLiteral("--fps"), QStringLiteral("25") });
    if (!gen.waitForFinished(600000) || gen.exitCode() != 0)
        return {};
    return path;
}

// The path of folder/name with `frames` frames of 1080p H.264 (see above).
inline QString MakeBench1080pVideo(
    const QString& videogen, const QString& folder, const QString& name, int frames)
{
    return MakeBenchVideo(videogen, folder, name, frames, QStringLiteral("mp4"));
}
