#pragma once
// Copies of a generated AVI with one kind of damage in its headers or its idx1 index, as cards
// with failing recorders hand them over. Shared by the media layer's, the player's and the main
// frame's tests.

#include "platform/media/tests/TestVideos.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <QtEndian>

#include <optional>
#include <vector>

namespace quorvel_test
{

enum class AviDamage {
    None,
    // The picture's chunks cannot be read through the index.
    FirstVideoEntryHuge, // the first video entry claims 0x7fffff00 bytes
    VideoOffsetsPastEnd, // every video entry points 1 GiB past the end of the file
    VideoSizesZero, // every video entry claims 0 bytes
    EveryEntryHuge, // every entry, picture and sound, claims 0x7fffff00 bytes
    // Damage that leaves the picture readable.
    FrameCountZero, // the main header's and the video stream's frame counts are 0
    VideoRateZero, // the video stream's rate is 0
    VideoScaleZero, // the video stream's scale is 0
    VideoLengthHuge, // the video stream's length claims 0x7fffff00 frames
    IndexMissing, // no idx1 at all
    IndexCut, // the file ends halfway through idx1
    IndexOversized, // idx1 claims a mebibyte more than the file holds
    MidVideoEntryHuge, // one video entry halfway through claims 0x7fffff00 bytes
    EntriesReversed, // the index lists its entries last to first
    FirstAudioEntryHuge, // the first sound entry claims 0x7fffff00 bytes
    EveryVideoEntryKey, // the index marks every picture a key frame
};

inline const char* AviDamageName(AviDamage damage)
{
    switch (damage) {
    case AviDamage::None:
        return "intact";
    case AviDamage::FirstVideoEntryHuge:
        return "first video entry huge";
    case AviDamage::VideoOffsetsPastEnd:
        return "video offsets past the end";
    case AviDamage::VideoSizesZero:
        return "video sizes zero";
    case AviDamage::EveryEntryHuge:
        return "every entry huge";
    case AviDamage::FrameCountZero:
        return "frame count zero";
    case AviDamage::VideoRateZero:
        return "video rate zero";
    case AviDamage::VideoScaleZero:
        return "video scale zero";
    case AviDamage::VideoLengthHuge:
        return "video length huge";
    case AviDamage::IndexMissing:
        return "index missing";
    case AviDamage::IndexCut:
        return "index cut";
    case AviDamage::IndexOversized:
        return "index oversized";
    case AviDamage::MidVideoEntryHuge:
        return "one video entry huge mid-file";
    case AviDamage::EntriesReversed:
        return "entries reversed";
    case AviDamage::FirstAudioEntryHuge:
        return "first sound entry huge";
    case AviDamage::EveryVideoEntryKey:
        return "every picture marked a key frame";
    }
    return "?";
}

namespace detail
{

inline quint32 ReadU32(const QByteArray& bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

inline void WriteU32(QByteArray& bytes, qsizetype at, quint32 value)
{
    qToLittleEndian<quint32>(value, bytes.data() + at);
}

// Where the top-level chunk `id` of the RIFF file starts (its four-character code), if present.
inline std::optional<qsizetype> TopChunk(const QByteArray& avi, const char* id)
{
    qsizetype at = 12; // "RIFF", its size, "AVI "
    while (at + 8 <= avi.size()) {
        if (avi.mid(at, 4) == id)
            return at;
        const quint32 size = ReadU32(avi, at + 4);
        at += 8 + static_cast<qsizetype>(size) + (size & 1);
    }
    return std::nullopt;
}

// Where the header of the first video stream ("strh" of type "vids") starts, if present.
inline std::optional<qsizetype> VideoStreamHeader(const QByteArray& avi)
{
    for (qsizetype at = avi.indexOf("strh"); at >= 0; at = avi.indexOf("strh", at + 4))
        if (at + 8 + 36 <= avi.size() && avi.mid(at + 8, 4) == "vids")
            return at;
    return std::nullopt;
}

inline bool IsVideoEntry(const QByteArray& avi, qsizetype entry)
{
    const QByteArray kind = avi.mid(entry + 2, 2);
    return kind == "dc" || kind == "db";
}

inline bool IsAudioEntry(const QByteArray& avi, qsizetype entry)
{
    return avi.mid(entry + 2, 2) == "wb";
}

} // namespace detail

// avi with the damage; empty when the file lacks what the damage needs.
inline QByteArray DamageAvi(QByteArray avi, AviDamage damage)
{
    using detail::ReadU32;
    using detail::WriteU32;
    constexpr quint32 kHuge = 0x7fffff00u;
    const auto index = detail::TopChunk(avi, "idx1");
    const qsizetype avih = avi.indexOf("avih"); // the main header, first in the header list
    const auto strh = detail::VideoStreamHeader(avi);
    if (!index || avih < 0 || avih + 8 + 20 > avi.size() || !strh)
        return {};
    const qsizetype first = *index + 8;
    const qsizetype count = static_cast<qsizetype>(ReadU32(avi, *index + 4)) / 16;
    if (first + count * 16 > avi.size())
        return {};
    std::vector<qsizetype> video;
    std::vector<qsizetype> audio;
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype entry = first + i * 16;
        if (detail::IsVideoEntry(avi, entry))
            video.push_back(entry);
        else if (detail::IsAudioEntry(avi, entry))
            audio.push_back(entry);
    }
    if (video.empty() || (damage == AviDamage::FirstAudioEntryHuge && audio.empty()))
        return {};
    const auto fileSize = static_cast<quint32>(avi.size());

    switch (damage) {
    case AviDamage::None:
        break;
    case AviDamage::FirstVideoEntryHuge:
        WriteU32(avi, video.front() + 12, kHuge);
        break;
    case AviDamage::VideoOffsetsPastEnd:
        for (const qsizetype entry : video)
            WriteU32(avi, entry + 8, fileSize + (1u << 30));
        break;
    case AviDamage::VideoSizesZero:
        for (const qsizetype entry : video)
            WriteU32(avi, entry + 12, 0);
        break;
    case AviDamage::EveryEntryHuge:
        for (qsizetype i = 0; i < count; ++i)
            WriteU32(avi, first + i * 16 + 12, kHuge);
        break;
    case AviDamage::FrameCountZero:
        WriteU32(avi, avih + 8 + 16, 0); // total frames
        WriteU32(avi, *strh + 8 + 32, 0); // the stream's length
        break;
    case AviDamage::VideoRateZero:
        WriteU32(avi, *strh + 8 + 24, 0);
        break;
    case AviDamage::VideoScaleZero:
        WriteU32(avi, *strh + 8 + 20, 0);
        break;
    case AviDamage::VideoLengthHuge:
        WriteU32(avi, *strh + 8 + 32, kHuge);
        break;
    case AviDamage::IndexMissing:
        avi.remove(*index, 8 + static_cast<qsizetype>(ReadU32(avi, *index + 4)));
        WriteU32(avi, 4, static_cast<quint32>(avi.size() - 8));
        break;
    case AviDamage::IndexCut:
        avi.truncate(first + count / 2 * 16 + 7);
        break;
    case AviDamage::IndexOversized:
        WriteU32(avi, *index + 4, ReadU32(avi, *index + 4) + (1u << 20));
        WriteU32(avi, 4, ReadU32(avi, 4) + (1u << 20));
        break;
    case AviDamage::MidVideoEntryHuge:
        WriteU32(avi, video[video.size() / 2] + 12, kHuge);
        break;
    case AviDamage::EntriesReversed: {
        QByteArray entries = avi.mid(first, count * 16);
        for (qsizetype i = 0; i < count; ++i)
            avi.replace(first + i * 16, 16, entries.mid((count - 1 - i) * 16, 16));
        break;
    }
    case AviDamage::FirstAudioEntryHuge:
        WriteU32(avi, audio.front() + 12, kHuge);
        break;
    case AviDamage::EveryVideoEntryKey:
        for (const qsizetype entry : video)
            WriteU32(avi, entry + 4, ReadU32(avi, entry + 4) | 0x10);
        break;
    }
    return avi;
}

// A copy of the AVI at `intact` with the damage, written into dir under a name of its own; empty
// on failure.
inline QString DamagedAviFile(const QTemporaryDir& dir, const QString& intact, AviDamage damage)
{
    QFile in(intact);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = DamageAvi(in.readAll(), damage);
    if (bytes.isEmpty())
        return {};
    const QString path = dir.filePath(
        QStringLiteral("damaged-%1-%2").arg(static_cast<int>(damage)).arg(QFileInfo(intact).fileName()));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return {};
    return path;
}

// The pictures of an intact AVI as its idx1 lists them: where each chunk's data ends in the file and
// whether the muxer marked it a key frame.
struct AviPicture {
    qint64 start = 0; // the chunk's data
    qint64 end = 0;
    bool key = false;
};

inline std::vector<AviPicture> AviPictures(const QByteArray& avi)
{
    using detail::ReadU32;
    std::vector<AviPicture> pictures;
    const auto index = detail::TopChunk(avi, "idx1");
    const auto movi = avi.indexOf("movi");
    if (!index || movi < 0)
        return pictures;
    const qsizetype first = *index + 8;
    const qsizetype count = static_cast<qsizetype>(ReadU32(avi, *index + 4)) / 16;
    for (qsizetype i = 0; i < count && first + i * 16 + 16 <= avi.size(); ++i) {
        const qsizetype entry = first + i * 16;
        if (!detail::IsVideoEntry(avi, entry))
            continue;
        const qint64 start = movi + ReadU32(avi, entry + 8) + 8;
        pictures.push_back(
            { start, start + ReadU32(avi, entry + 12), (ReadU32(avi, entry + 4) & 0x10) != 0 });
    }
    return pictures;
}

// A copy of the first `bytes` bytes of the file at `intact`, as a power loss leaves it; empty on
// failure.
inline QString CutFile(const QTemporaryDir& dir, const QString& intact, qint64 bytes, const QString& name)
{
    QFile in(intact);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = in.read(bytes);
    const QString path = dir.filePath(name);
    QFile out(path);
    if (head.size() != bytes || !out.open(QIODevice::WriteOnly) || out.write(head) != head.size())
        return {};
    return path;
}

// An H.264 AVI of `frames` frames at 25 a second with a key frame every `gop` and `bframes`
// B-frames between reference frames, with 16-bit PCM sound or without.
inline VideoSpec H264AviSpec(int frames, int gop, int bframes, bool audio = true)
{
    VideoSpec spec;
    spec.h264 = true;
    spec.frames = frames;
    spec.gop = gop;
    spec.bframes = bframes;
    spec.audio = audio;
    return spec;
}

// An MJPEG AVI of `frames` frames at 25 a second with 16-bit PCM sound.
inline VideoSpec MjpegAviSpec(int frames)
{
    VideoSpec spec;
    spec.frames = frames;
    return spec;
}

// A 20 s recording as the recorders write it: H.264 at 25 frames a second (500 frames, every
// frame barcoded) with 16-bit PCM sound, in an AVI with an idx1 index.
inline QString RecorderAvi(bool audio = true)
{
    VideoSpec spec;
    spec.h264 = true;
    spec.frames = 500;
    spec.audio = audio;
    return TestVideo(spec);
}

} // namespace quorvel_test
