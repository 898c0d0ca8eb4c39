#pragma once
// The barcoded 1080p H.264 recording (25 fps) that the playback and grid benchmarks step through,
// made once by the video generator and kept in the benchmark's build folder.

#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

// The path of folder/name with `frames` frames, made when missing; "" when the generator failed.
inline QString MakeBench1080pVideo(
    const QString& videogen, const QString& folder, const QString& name, int frames)
{
    const QString path = folder + QLatin1Char('/') + name;
    if (QFileInfo::exists(path))
        return path;
    QProcess gen;
    gen.start(videogen,
        { QStringLiteral("--out"), path, QStringLiteral("--container"), QStringLiteral("mp4"),
            QStringLiteral("--size"), QStringLiteral("1920x1080"), QStringLiteral("--frames"),
            QString::number(frames), QStringLiteral("--fps"), QStringLiteral("25") });
    if (!gen.waitForFinished(600000) || gen.exitCode() != 0)
        return {};
    return path;
}
