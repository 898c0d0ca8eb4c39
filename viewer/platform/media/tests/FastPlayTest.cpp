// Fast native play: the seek chosen for each rate, the keyframe interval measured from the file,
// and what reaches the screen at 32x, read back by barcode.
#include "platform/media/ClassRegistry.h"
#include "platform/media/FilterGraph.h"
#include "platform/media/KeyframeProbe.h"
#include "platform/media/SeekChoice.h"
#include "platform/media/VideoRenderer.h"
#include "platform/media/tests/TestGraphs.h"
#include "platform/media/tests/TestVideos.h"

#include <QTest>
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace platform::media;
using quorvel_test::BuildFor;
using quorvel_test::Built;
using quorvel_test::ReadFrameIndex;
using quorvel_test::TestVideo;
using quorvel_test::VideoSpec;

namespace
{

constexpr LONGLONG kTick = 400'000; // 40 ms
constexpr LONGLONG kGop30 = 30 * 400'000; // a keyframe every 30 frames at 25 fps
constexpr LONGLONG kIntra = 400'000; // every frame a key frame at 25 fps

// The player's graph without sound.
Built OpenSilent(const QString& path)
{
    Built b = BuildFor(path, nullptr, false);
    EXPECT_EQ(b.hr, S_OK);
    return b;
}

int Shown(Built& p)
{
    QImage image;
    return p.video->GetCurrentImage(&image) == S_OK ? ReadFrameIndex(image) : -1;
}

// Plays from `from` at `rate` until the end (or 20 s) and collects every frame index seen on the
// way, looking every few milliseconds.
std::set<int> PlayAndWatch(Built& p, double rate, LONGLONG from, long long* drawn)
{
    std::set<int> seen;
    EXPECT_EQ(p.graph->Pause(), S_OK);
    EXPECT_EQ(p.graph->SetPositions(&from, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning),
        S_OK);
    FilterState state;
    p.graph->GetState(10000, &state);
    EXPECT_EQ(p.graph->SetRate(rate), S_OK);
    const long long before = p.video->GetFramesDrawn();
    EXPECT_TRUE(SUCCEEDED(p.graph->Run()));
    const bool ended = QTest::qWaitFor(
        [&] {
            seen.insert(Shown(p));
            long code = 0;
            LONG_PTR p1 = 0;
            LONG_PTR p2 = 0;
            return p.graph->GetEvent(&code, &p1, &p2, 0) == S_OK && code == EC_COMPLETE;
        },
        20000);
    EXPECT_TRUE(ended) << rate;
    p.graph->Pause();
    *drawn = p.video->GetFramesDrawn() - before;
    seen.erase(-1);
    return seen;
}

} // namespace

TEST(SeekChoice, RateTickAndKeyframeIntervalChooseTheSeek)
{
    using Mode = SeekChoice::Mode;
    struct Case {
        double rate;
        LONGLONG tick;
        LONGLONG keyframes;
        Mode mode;
        LONGLONG decodeInterval;
    };
    const Case cases[] = {
        // normal speed and slower: every frame, either way
        { 1.0, kTick, kGop30, Mode::Accurate, 0 },
        { -1.0, kTick, kGop30, Mode::Accurate, 0 },
        { 0.5, kTick, kIntra, Mode::Accurate, 0 },
        { -1.0, kTick, kIntra, Mode::Accurate, 0 },
        // a long group of pictures: accurate until one tick covers it (32 x 40 ms >= 1.2 s)
        { 2.0, kTick, kGop30, Mode::Accurate, 0 },
        { 16.0, kTick, kGop30, Mode::Accurate, 0 },
        { 32.0, kTick, kGop30, Mode::KeyUnits, 16 * kTick },
        { -32.0, kTick, kGop30, Mode::KeyUnits, 16 * kTick },
        { -4.0, kTick, kGop30, Mode::Accurate, 0 },
        { -16.0, kTick, kGop30, Mode::Accurate, 0 },
        // every frame a key frame (MJPEG): key frames from 2x on, at most two per tick decoded
        { 2.0, kTick, kIntra, Mode::KeyUnits, kTick },
        { 32.0, kTick, kIntra, Mode::KeyUnits, 16 * kTick },
        { -8.0, kTick, kIntra, Mode::KeyUnits, 4 * kTick },
        // exactly one interval per tick is enough
        { 4.0, kTick, 4 * kTick, Mode::KeyUnits, 2 * kTick },
        { 4.0, kTick, 4 * kTick + 1, Mode::Accurate, 0 },
        // a longer tick (30 fps view: 33.3 ms) and an unknown interval (1 s taken)
        { 32.0, 333'333, kGop30, Mode::Accurate, 0 },
        { 30.0, kTick, 0, Mode::KeyUnits, 15 * kTick },
        { 16.0, kTick, 0, Mode::Accurate, 0 },
        { 32.0, 0, kGop30, Mode::KeyUnits, 16 * kTick },
    };
    for (const Case& c : cases) {
        const SeekChoice choice = SeekChoice::ForRate(c.rate, c.tick, c.keyframes);
        EXPECT_EQ(choice.mode, c.mode) << c.rate << " tick " << c.tick << " keyframes " << c.keyframes;
        EXPECT_EQ(choice.decodeInterval, c.decodeInterval) << c.rate << " keyframes " << c.keyframes;
    }
    EXPECT_EQ(SeekChoice::ForRate(32.0, kTick, kGop30).SeekFlags(),
        unsigned(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_TRICKMODE | GST_SEEK_FLAG_TRICKMODE_KEY_UNITS
            | GST_SEEK_FLAG_TRICKMODE_NO_AUDIO));
    EXPECT_EQ(SeekChoice::ForRate(2.0, kTick, kGop30).SeekFlags(),
        unsigned(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE));
}

TEST(KeyframeProbe, MeasuresTheGroupOfPicturesFromTheFile)
{
    VideoSpec mp4;
    mp4.container = QStringLiteral("mp4");
    mp4.frames = 100;
    EXPECT_EQ(KeyframeProbe::Measure(TestVideo(mp4), 5000), kGop30);
    VideoSpec avi; // MJPEG: every frame a key frame
    EXPECT_EQ(KeyframeProbe::Measure(TestVideo(avi), 5000), kIntra);
    VideoSpec sound;
    sound.video = false;
    EXPECT_EQ(KeyframeProbe::Measure(TestVideo(sound), 5000), 0);
    VideoSpec noise;
    noise.randomBytes = 4096;
    EXPECT_EQ(KeyframeProbe::Measure(TestVideo(noise), 5000), 0);
    VideoSpec oneGroup; // a single key frame: no interval to tell
    oneGroup.container = QStringLiteral("mp4");
    oneGroup.frames = 20;
    EXPECT_EQ(KeyframeProbe::Measure(TestVideo(oneGroup), 5000), 0);
}

// At 32x an all-intra stream hands the decoder only the frames that can be shown: a couple per
// tick, not all of them (which at full size leaves every one late and nothing on the screen).
TEST(FastPlay, AllIntraStreamDecodesOnlyWhatTheTicksShow)
{
    VideoSpec spec; // MJPEG AVI
    spec.frames = 1500;
    spec.audio = false;
    Built p = OpenSilent(TestVideo(spec));
    ASSERT_TRUE(p.source);
    long long drawn = 0;
    const std::set<int> seen = PlayAndWatch(p, 32.0, 0, &drawn);
    EXPECT_EQ(p.graph->CurrentSeekChoice().mode, SeekChoice::Mode::KeyUnits);
    // 1500 frames at 32x with at most one decoded every 16 frames (half a tick's span).
    EXPECT_LE(drawn, 1500 / 16 + 5);
    EXPECT_GE(drawn, 20);
    EXPECT_GE(seen.size(), 10u);
    EXPECT_GT(*seen.rbegin(), 1400);
}

// A long group of pictures at 32x shows its key frames; at 16x the frames between them too.
TEST(FastPlay, LongGroupsPlayKeyFramesOnlyWhereATickCoversThem)
{
    VideoSpec spec;
    spec.container = QStringLiteral("mp4");
    spec.frames = 600;
    spec.audio = false;
    Built p = OpenSilent(TestVideo(spec));
    ASSERT_TRUE(p.source);
    long long drawn = 0;
    std::set<int> seen = PlayAndWatch(p, 32.0, 0, &drawn);
    EXPECT_EQ(p.graph->KeyframeInterval(), kGop30);
    EXPECT_EQ(p.graph->CurrentSeekChoice().mode, SeekChoice::Mode::KeyUnits);
    ASSERT_GE(seen.size(), 5u);
    for (const int frame : seen)
        EXPECT_EQ(frame % 30, 0) << frame;
    seen = PlayAndWatch(p, 16.0, 0, &drawn);
    EXPECT_EQ(p.graph->CurrentSeekChoice().mode, SeekChoice::Mode::Accurate);
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](int frame) { return frame % 30 != 0; }));
}
