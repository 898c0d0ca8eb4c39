// The index of AVIs that a power loss or a failing recorder left without a usable idx1: the
// pictures and key frames learned from the chunks against what the muxer's own index of the
// intact file says, the repaired view of the file, and the pipelines that read through it.

#include "platform/media/AviIndex.h"
#include "platform/media/FrameGrabber.h"
#include "platform/media/KeyframeProbe.h"
#include "platform/media/tests/DamagedAvi.h"
#include "platform/media/tests/TestVideos.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using platform::media::AviIndex;
using platform::media::AviRepair;
using quorvel_test::AviDamage;
using quorvel_test::TestVideo;
using quorvel_test::VideoSpec;

namespace
{

AviIndex::Reader ReaderOf(const QByteArray& bytes)
{
    return [&bytes](std::uint64_t offset, char* out, std::int64_t length) -> std::int64_t {
        if (offset >= static_cast<std::uint64_t>(bytes.size()))
            return 0;
        const std::int64_t n = std::min<std::int64_t>(length, bytes.size() - static_cast<qsizetype>(offset));
        std::memcpy(out, bytes.constData() + offset, static_cast<std::size_t>(n));
        return n;
    };
}

std::optional<AviRepair> Examine(const QByteArray& bytes)
{
    return AviIndex::Examine(ReaderOf(bytes), static_cast<std::uint64_t>(bytes.size()));
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The whole repaired view, read in pieces of an odd size so that patches and the tail are met
// across piece boundaries.
QByteArray View(const AviRepair& repair, const QByteArray& file)
{
    QByteArray view;
    char piece[4093];
    for (std::uint64_t at = 0;;) {
        const std::int64_t n = AviIndex::Read(repair, ReaderOf(file), at, piece, sizeof piece);
        if (n <= 0)
            break;
        view.append(piece, n);
        at += static_cast<std::uint64_t>(n);
    }
    return view;
}

// The key marks of the video entries of the view's idx1, in order.
std::vector<bool> VideoKeyMarks(const QByteArray& view)
{
    std::vector<bool> marks;
    const qsizetype index = view.lastIndexOf("idx1");
    if (index < 0)
        return marks;
    const quint32 size = qFromLittleEndian<quint32>(view.constData() + index + 4);
    for (qsizetype at = index + 8; at + 16 <= index + 8 + size && at + 16 <= view.size(); at += 16) {
        const QByteArray kind = view.mid(at + 2, 2);
        if (kind == "dc" || kind == "db")
            marks.push_back((qFromLittleEndian<quint32>(view.constData() + at + 4) & 0x10) != 0);
    }
    return marks;
}

std::vector<bool> KeyMarksOf(const std::vector<quorvel_test::AviPicture>& pictures, std::size_t count)
{
    std::vector<bool> marks;
    for (std::size_t i = 0; i < count && i < pictures.size(); ++i)
        marks.push_back(pictures[i].key);
    return marks;
}

struct Source {
    const char* name;
    VideoSpec spec;
};

VideoSpec H264(int gop, int bframes, bool audio = true)
{
    return quorvel_test::H264AviSpec(250, gop, bframes, audio);
}

VideoSpec Mjpeg()
{
    return quorvel_test::MjpegAviSpec(250);
}

const Source kSources[] = {
    { "H.264 + PCM, a key frame every 25", H264(25, 0) },
    { "H.264 + PCM with B-frames, a key frame every 50", H264(50, 2) },
    { "H.264 without sound", H264(25, 0, false) },
    { "MJPEG + PCM", Mjpeg() },
};

} // namespace

TEST(AviIndex, ClassifiesPicturesByTheirBitstream)
{
    using Picture = AviIndex::Picture;
    const auto fourcc = [](const char* id) {
        std::uint32_t code = 0;
        std::memcpy(&code, id, 4);
        return code;
    };
    const struct {
        const char* what;
        const char* codec;
        QByteArray data;
        Picture expected;
    } cases[] = {
        { "H.264 IDR after SPS, PPS", "H264",
            QByteArray::fromHex("0000000167640016ac0000000168ee3cb000000165888400"), Picture::Key },
        { "H.264 access unit delimiter, then a P slice", "H264",
            QByteArray::fromHex("00000001091000000001419a2021"), Picture::Delta },
        // first_mb 0 (1), slice_type 7 = I (0001000): an intra picture that is no IDR
        { "H.264 non-IDR I slice", "h264", QByteArray::fromHex("000001418880"), Picture::Intra },
        // first_mb 0 (1), slice_type 6 = B (00111)
        { "H.264 B slice", "H264", QByteArray::fromHex("00000001019c"), Picture::Bidirectional },
        { "H.264 three-byte start code, SEI, P slice", "X264",
            QByteArray::fromHex("00000106050102800000014190"), Picture::Delta },
        { "H.264 with length prefixes, IDR", "avc1", QByteArray::fromHex("0000000265880000000365888400"),
            Picture::Key },
        { "H.264 with no slice in sight", "H264", QByteArray::fromHex("0000000167640016"), Picture::Unknown },
        { "HEVC IDR", "HEVC", QByteArray::fromHex("000000014001000000012601af"), Picture::Key },
        { "HEVC trailing picture", "hevc", QByteArray::fromHex("00000001020100"), Picture::Delta },
        { "MPEG-4 I-VOP", "XVID", QByteArray::fromHex("000001b0f5000001b61020"), Picture::Key },
        { "MPEG-4 P-VOP", "DX50", QByteArray::fromHex("000001b65020"), Picture::Delta },
        { "MPEG-4 B-VOP", "XVID", QByteArray::fromHex("000001b69020"), Picture::Bidirectional },
        { "MJPEG", "MJPG", QByteArray::fromHex("ffd8ffe0"), Picture::Key },
    };
    for (const auto& c : cases)
        EXPECT_EQ(AviIndex::Classify(fourcc(c.codec), c.data.constData(), c.data.size()), c.expected)
            << c.what;
    EXPECT_TRUE(AviIndex::IsInterFrameCodec(fourcc("H264")));
    EXPECT_FALSE(AviIndex::IsInterFrameCodec(fourcc("MJPG")));
}

TEST(AviIndex, FilesWithAnIndexTheDemuxerCanTrustAreReadAsTheyAre)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Source& source : kSources) {
        const QString path = TestVideo(source.spec);
        ASSERT_FALSE(path.isEmpty()) << source.name;
        const QByteArray bytes = ReadAll(path);
        EXPECT_FALSE(Examine(bytes)) << source.name;
        // Header damage leaves the index to the demuxer, as before.
        for (const AviDamage damage : { AviDamage::FrameCountZero, AviDamage::VideoLengthHuge }) {
            const QByteArray damaged = quorvel_test::DamageAvi(bytes, damage);
            ASSERT_FALSE(damaged.isEmpty());
            EXPECT_FALSE(Examine(damaged)) << source.name << ", " << quorvel_test::AviDamageName(damage);
        }
    }
    // Neither an MP4 nor a file that is no AVI at all.
    VideoSpec mp4;
    mp4.container = QStringLiteral("mp4");
    EXPECT_FALSE(Examine(ReadAll(TestVideo(mp4))));
    EXPECT_FALSE(Examine(QByteArray("RIFF\x04\0\0\0WAVE", 12)));
    EXPECT_FALSE(Examine(QByteArray()));
}

TEST(AviIndex, TellsFilesWhosePicturesAreStoredOutOfOrder)
{
    // B-frames: intact or rebuilt, the file says so; without them, or without pictures that
    // depend on each other, it does not.
    const struct {
        VideoSpec spec;
        bool reordered;
    } cases[] = { { H264(25, 0), false }, { H264(50, 2), true }, { Mjpeg(), false } };
    for (const auto& c : cases) {
        const QByteArray intact = ReadAll(TestVideo(c.spec));
        ASSERT_FALSE(intact.isEmpty());
        for (const QByteArray& file : { intact, intact.left(intact.size() / 2) }) {
            bool reordered = !c.reordered;
            AviIndex::Examine(ReaderOf(file), static_cast<std::uint64_t>(file.size()), &reordered);
            EXPECT_EQ(reordered, c.reordered)
                << c.spec.Arguments().join(QLatin1Char(' ')).toStdString() << ", " << file.size() << " bytes";
        }
    }
}

TEST(AviIndex, ACutFileListsItsWholePicturesWithTheirTrueKeyFrames)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Source& source : kSources) {
        const QByteArray intact = ReadAll(TestVideo(source.spec));
        ASSERT_FALSE(intact.isEmpty()) << source.name;
        const std::vector<quorvel_test::AviPicture> pictures = quorvel_test::AviPictures(intact);
        ASSERT_EQ(pictures.size(), 250u) << source.name;
        // Cut at half, at a third, in the middle of a picture's chunk, and right after one.
        const quorvel_test::AviPicture& middle = pictures[171];
        const struct {
            const char* where;
            qint64 bytes;
        } cuts[] = {
            { "half", intact.size() / 2 },
            { "a third", intact.size() / 3 },
            { "inside picture 171", (middle.start + middle.end) / 2 },
            { "right after picture 171", middle.end },
        };
        for (const auto& cut : cuts) {
            SCOPED_TRACE(std::string(source.name) + ", cut at " + cut.where);
            const QByteArray file = intact.left(cut.bytes);
            std::size_t whole = 0;
            while (whole < pictures.size() && pictures[whole].end <= cut.bytes)
                ++whole;
            // What the walk reads of the pictures: an intra-only codec's need not be looked at.
            std::int64_t pictureBytesRead = 0;
            const AviIndex::Reader reader = ReaderOf(file);
            const AviIndex::Reader counting
                = [&](std::uint64_t offset, char* out, std::int64_t length) -> std::int64_t {
                const qint64 from = static_cast<qint64>(offset);
                for (const quorvel_test::AviPicture& p : pictures)
                    pictureBytesRead
                        += std::max<qint64>(0, std::min(from + length, p.end) - std::max(from, p.start));
                return reader(offset, out, length);
            };
            const std::optional<AviRepair> repair
                = AviIndex::Examine(counting, static_cast<std::uint64_t>(file.size()));
            ASSERT_TRUE(repair);
            EXPECT_EQ(repair->videoFrames, static_cast<std::int64_t>(whole));
            EXPECT_LE(repair->keptBytes, static_cast<std::uint64_t>(cut.bytes));
            if (source.spec.h264)
                EXPECT_GT(pictureBytesRead, 0);
            else
                EXPECT_EQ(pictureBytesRead, 0);
            const QByteArray view = View(*repair, file);
            ASSERT_EQ(static_cast<std::uint64_t>(view.size()), repair->Size());
            // The muxer of the intact file marked its key frames by what it encoded: the index
            // rebuilt from the bitstream marks the same.
            EXPECT_EQ(VideoKeyMarks(view), KeyMarksOf(pictures, whole));
            EXPECT_EQ(repair->keyFrames,
                std::count_if(pictures.begin(), pictures.begin() + static_cast<std::ptrdiff_t>(whole),
                    [](const quorvel_test::AviPicture& p) { return p.key; }));
        }
    }
}

TEST(AviIndex, AnIndexThatIsMissingCutOversizedOrMarksEveryPictureKeyIsRebuilt)
{
    const QByteArray intact = ReadAll(TestVideo(H264(25, 2)));
    ASSERT_FALSE(intact.isEmpty());
    const std::vector<quorvel_test::AviPicture> pictures = quorvel_test::AviPictures(intact);
    ASSERT_EQ(pictures.size(), 250u);
    for (const AviDamage damage : { AviDamage::IndexMissing, AviDamage::IndexCut, AviDamage::IndexOversized,
             AviDamage::EveryVideoEntryKey }) {
        SCOPED_TRACE(quorvel_test::AviDamageName(damage));
        const QByteArray file = quorvel_test::DamageAvi(intact, damage);
        ASSERT_FALSE(file.isEmpty());
        const std::optional<AviRepair> repair = Examine(file);
        ASSERT_TRUE(repair);
        EXPECT_EQ(repair->videoFrames, 250);
        EXPECT_EQ(VideoKeyMarks(View(*repair, file)), KeyMarksOf(pictures, pictures.size()));
    }
    // Every picture of an intra-only codec is a key frame: such an index is right as it is.
    const QByteArray mjpeg
        = quorvel_test::DamageAvi(ReadAll(TestVideo(Mjpeg())), AviDamage::EveryVideoEntryKey);
    ASSERT_FALSE(mjpeg.isEmpty());
    EXPECT_FALSE(Examine(mjpeg));
}

TEST(AviIndex, TheRepairedViewIsAWholeAviWithItsIndexAfterTheLastWholeChunk)
{
    const QByteArray intact = ReadAll(TestVideo(Mjpeg()));
    ASSERT_FALSE(intact.isEmpty());
    const std::vector<quorvel_test::AviPicture> pictures = quorvel_test::AviPictures(intact);
    ASSERT_EQ(pictures.size(), 250u);
    // The cut leaves picture 124 short by a few bytes.
    const QByteArray file = intact.left(pictures[124].end - 3);
    const std::optional<AviRepair> repair = Examine(file);
    ASSERT_TRUE(repair);
    EXPECT_EQ(repair->videoFrames, 124);
    const QByteArray view = View(*repair, file);
    const auto u32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(view.constData() + at); };
    EXPECT_EQ(view.left(4), "RIFF");
    EXPECT_EQ(u32(4), static_cast<quint32>(view.size() - 8));
    const qsizetype movi = view.indexOf("LIST", view.indexOf("movi") - 8);
    ASSERT_EQ(view.mid(movi + 8, 4), "movi");
    const qsizetype index = movi + 8 + ((u32(movi + 4) + 1) & ~1u);
    ASSERT_EQ(view.mid(index, 4), "idx1");
    EXPECT_EQ(index + 8 + u32(index + 4), view.size());
    // The main header's index flag and frame count, and the video stream's length.
    const qsizetype avih = view.indexOf("avih") + 8;
    EXPECT_TRUE(u32(avih + 12) & 0x10);
    EXPECT_EQ(u32(avih + 16), 124u);
    // Apart from the patched header fields the file's bytes are served as they are, up to the end
    // of the last whole chunk.
    int differing = 0;
    for (qsizetype i = 0; i < static_cast<qsizetype>(repair->keptBytes); ++i)
        differing += view[i] != file[i] ? 1 : 0;
    EXPECT_GT(differing, 0);
    EXPECT_LE(differing, 4 * static_cast<int>(repair->patches.size()));
    EXPECT_EQ(view.mid(pictures[123].start, pictures[123].end - pictures[123].start),
        file.mid(pictures[123].start, pictures[123].end - pictures[123].start));
    // Reads past the end give nothing; a file that cannot be read fails the read.
    char byte = 0;
    EXPECT_EQ(AviIndex::Read(*repair, ReaderOf(file), repair->Size(), &byte, 1), 0);
    const AviIndex::Reader failing = [](std::uint64_t, char*, std::int64_t) -> std::int64_t { return -1; };
    EXPECT_EQ(AviIndex::Read(*repair, failing, 0, &byte, 1), -1);
}

TEST(AviIndex, PipelinesReadACutFileThroughItsRebuiltIndex)
{
    // The key-frame interval of a cut inter-frame stream is its group of pictures, never one frame,
    // and the first frame grabbed is frame 0.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString intact = TestVideo(H264(25, 0));
    ASSERT_FALSE(intact.isEmpty());
    const QString cut
        = quorvel_test::CutFile(dir, intact, QFileInfo(intact).size() / 2, QStringLiteral("cut.avi"));
    ASSERT_FALSE(cut.isEmpty());
    EXPECT_EQ(platform::media::KeyframeProbe::Measure(cut, 10000), 25 * 400000);
    EXPECT_EQ(platform::media::KeyframeProbe::Measure(intact, 10000), 25 * 400000);
    platform::media::FrameGrabOptions options;
    options.timeoutMs = 10000;
    platform::media::FrameGrabStatus status = platform::media::FrameGrabStatus::TimedOut;
    const QImage first = platform::media::GrabFirstFrame(cut, options, &status);
    EXPECT_EQ(status, platform::media::FrameGrabStatus::Ok);
    EXPECT_EQ(quorvel_test::ReadFrameIndex(first), 0);
}
