// Recordings cut short by a power loss and recordings whose idx1 is missing, cut short or too
// large, played in the video view: every way of moving the picture shows the frame the counter
// names, read back by the barcode each frame carries. The intact files are the guard.

#include "PlaybackTestFrame.h"
#include "testing/GridPanes.h"

#include "platform/media/tests/DamagedAvi.h"
#include "playback/MultiPlayView.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace playback_test;
using quorvel_test::AviDamage;
using quorvel_test::TestVideo;
using quorvel_test::VideoSpec;

namespace
{

enum class Harm { None, CutAtHalf, CutAtThird, CutInsidePicture, Damage };

struct CutCase {
    const char* name;
    VideoSpec spec;
    Harm harm;
    AviDamage damage = AviDamage::None;
};

VideoSpec H264(int gop, int bframes)
{
    return quorvel_test::H264AviSpec(250, gop, bframes);
}

VideoSpec Mjpeg()
{
    return quorvel_test::MjpegAviSpec(250);
}

std::ostream& operator<<(std::ostream& out, const CutCase& c)
{
    return out << c.name;
}

// The damaged copy of the case's recording in dir, and how many whole frames it holds.
std::pair<QString, int> MakeRecording(const QTemporaryDir& dir, const CutCase& c)
{
    const QString intact = TestVideo(c.spec);
    QFile in(intact);
    if (intact.isEmpty() || !in.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = in.readAll();
    const std::vector<quorvel_test::AviPicture> pictures = quorvel_test::AviPictures(bytes);
    if (pictures.empty())
        return {};
    const QString name = QStringLiteral("a.avi");
    if (c.harm == Harm::Damage || c.harm == Harm::None) {
        const QByteArray damaged = quorvel_test::DamageAvi(bytes, c.damage);
        QFile out(dir.filePath(name));
        if (damaged.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(damaged) != damaged.size())
            return {};
        return { out.fileName(), static_cast<int>(pictures.size()) };
    }
    qint64 cut = bytes.size() / 2;
    if (c.harm == Harm::CutAtThird)
        cut = bytes.size() / 3;
    else if (c.harm == Harm::CutInsidePicture)
        cut = (pictures[171].start + pictures[171].end) / 2;
    const auto whole = std::count_if(
        pictures.begin(), pictures.end(), [&](const quorvel_test::AviPicture& p) { return p.end <= cut; });
    return { quorvel_test::CutFile(dir, intact, cut, name), static_cast<int>(whole) };
}

class CutRecording : public testing::TestWithParam<CutCase>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        std::tie(path, frames) = MakeRecording(dir, GetParam());
        ASSERT_FALSE(path.isEmpty());
        ASSERT_GT(frames, 60);
        frame.LoadFolder(dir.path());
        frame.OpenRow(0);
        video = frame.video;
        ASSERT_EQ(video->GetPlayState(), PlayViewPaused);
    }

    // Moves the position as another view does (the frame's one-frame commands, the graph, the map).
    void MoveTo(LONGLONG position)
    {
        frame.doc.SetCurrentFrame(position);
        frame.doc.UpdateAllViews(&other);
    }

    // The counter names the frame on show: the frame the position names, or at the end of the
    // recording (the position is then the frame count) its last frame.
    void ExpectCounterOnShow(const std::string& what)
    {
        const LONGLONG position = frame.doc.GetCurrentFrame();
        EXPECT_EQ(ShownFrame(video->GetPlayer()), std::min<LONGLONG>(position, frames - 1)) << what;
    }

    // The same for a frame the stepping worker decoded.
    void ExpectSteppedOnShow(const std::string& what)
    {
        const LONGLONG position = frame.doc.GetCurrentFrame();
        EXPECT_EQ(ShownFrame(video), std::min<LONGLONG>(position, frames - 1)) << what;
    }

    QTemporaryDir dir;
    QString path;
    int frames = 0;
    PlaybackTestFrame frame;
    PositionObserver other { &frame.doc };
    CMediaPlayView* video = nullptr;
};

} // namespace

TEST_P(CutRecording, TheCounterNamesTheFrameOnShowWhereverThePictureGoes)
{
    // A cut file counts its whole frames: the frame its last chunk held in part is not one of them.
    EXPECT_EQ(video->GetPlayer()->GetFrameCount(), frames);
    EXPECT_EQ(frame.doc.GetFrameCount(), frames);
    // Its frames last as long as the intact file's, whatever the sound left after the last picture.
    EXPECT_EQ(video->GetPlayer()->GetFrameTime(), 400000);
    ExpectCounterOnShow("open");

    // Twelve frames forward and back, from the middle of a group of pictures across a key frame.
    MoveTo(40);
    ExpectCounterOnShow("at 40");
    for (int i = 1; i <= 12; ++i) {
        MoveTo(40 + i);
        ExpectCounterOnShow("forward to " + std::to_string(40 + i));
    }
    for (int i = 11; i >= 0; --i) {
        MoveTo(40 + i);
        ExpectCounterOnShow("back to " + std::to_string(40 + i));
    }

    // Twenty seeks spread over the file: odd frames, frames inside groups, the last frame.
    std::set<LONGLONG> targets { frames - 1, 1 };
    for (int i = 0; targets.size() < 20; ++i)
        targets.insert((i * 37 + 13) % frames | 1);
    for (const LONGLONG target : targets) {
        MoveTo(target);
        ExpectCounterOnShow("seek to " + std::to_string(target));
    }

    // To the end, one frame back, to the start, three frames on.
    ASSERT_EQ(video->GoToEnd(), S_OK);
    EXPECT_EQ(frame.doc.GetCurrentFrame(), frames);
    ExpectCounterOnShow("at the end");
    MoveTo(frames - 1);
    ExpectCounterOnShow("one back from the end");
    ASSERT_EQ(video->GoToStart(), S_OK);
    ExpectCounterOnShow("at the start");
    for (int i = 1; i <= 3; ++i) {
        MoveTo(i);
        ExpectCounterOnShow("on to " + std::to_string(i));
    }
}

TEST_P(CutRecording, SteppingAndPlayingStopOnTheFrameTheCounterNames)
{
    // Stepping at several rates, both ways, on the stepping worker's own decoder.
    const struct {
        double rate;
        LONGLONG from;
    } steps[] = { { 1.0, 33 }, { 4.0, 33 }, { -1.0, 61 }, { -4.0, 61 }, { -32.0, frames - 1 } };
    for (const auto& s : steps) {
        ASSERT_TRUE(SUCCEEDED(video->PausePlayback()));
        MoveTo(s.from);
        video->SetPlayRate(s.rate);
        // Three steps that stay clear of both ends (at an end the player itself shows the frame).
        for (int i = 0; i < 3; ++i) {
            const LONGLONG next = frame.doc.GetCurrentFrame() + static_cast<LONGLONG>(s.rate);
            if (next <= 0 || next >= frames - 1)
                break;
            const HRESULT hr = StepShown(video);
            video->KillTimer(ID_TIMER_FRAME);
            ASSERT_TRUE(SUCCEEDED(hr)) << s.rate;
            ExpectSteppedOnShow("rate " + std::to_string(s.rate) + ", step " + std::to_string(i));
        }
    }
    ASSERT_TRUE(SUCCEEDED(video->PausePlayback()));

    // A pause after playing at 1x and at -1x.
    for (const double rate : { 1.0, -1.0 }) {
        MoveTo(rate > 0 ? 20 : frames - 30);
        const LONGLONG from = frame.doc.GetCurrentFrame();
        video->SetPlayRate(rate);
        ASSERT_TRUE(SUCCEEDED(video->StartPlayback())) << rate;
        ASSERT_TRUE(QTest::qWaitFor([&] { return std::abs(frame.doc.GetCurrentFrame() - from) >= 8; }, 20000))
            << rate;
        ASSERT_TRUE(SUCCEEDED(video->PausePlayback())) << rate;
        if (frame.doc.GetSteppingFlag())
            ExpectSteppedOnShow("paused after " + std::to_string(rate));
        else
            ExpectCounterOnShow("paused after " + std::to_string(rate));
    }
}

TEST_P(CutRecording, GridPanesAndTheCaptureShowTheirFrames)
{
    MoveTo(frames - 30 + 1);
    video->SetLayout(TRUE, 4, FALSE);
    ASSERT_TRUE(quorvel_test::WaitForPanes(video));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ShownFrame(video->GetPane(i)->GetPlayer()), frames - 30 + 1 + i) << "pane " << i;
    // Back to the single view, moved while its player opens again.
    video->SetLayout(FALSE, 1, FALSE);
    MoveTo(frames / 2 + 1);
    ASSERT_TRUE(quorvel_test::WaitForSingleView(video));
    EXPECT_EQ(ShownFrame(video->GetPlayer()), frames / 2 + 1);
    QImage captured;
    ASSERT_EQ(video->GetCurrentImage(IMediaPlayView::kSingleView, &captured), S_OK);
    EXPECT_EQ(quorvel_test::ReadFrameIndex(captured), frames / 2 + 1);
}

INSTANTIATE_TEST_SUITE_P(Recordings, CutRecording,
    testing::Values(CutCase { "H264PcmIntact", H264(25, 0), Harm::None },
        CutCase { "H264PcmCutAtHalf", H264(25, 0), Harm::CutAtHalf },
        CutCase { "H264PcmCutAtAThird", H264(25, 0), Harm::CutAtThird },
        CutCase { "H264PcmCutInsideAPicture", H264(25, 0), Harm::CutInsidePicture },
        CutCase { "H264PcmIndexMissing", H264(25, 0), Harm::Damage, AviDamage::IndexMissing },
        CutCase { "H264PcmIndexCutShort", H264(25, 0), Harm::Damage, AviDamage::IndexCut },
        CutCase { "H264PcmIndexOversized", H264(25, 0), Harm::Damage, AviDamage::IndexOversized },
        CutCase { "H264PcmEveryPictureMarkedKey", H264(25, 0), Harm::Damage, AviDamage::EveryVideoEntryKey },
        CutCase { "BFramesIntact", H264(50, 2), Harm::None },
        CutCase { "BFramesCutAtHalf", H264(50, 2), Harm::CutAtHalf },
        CutCase { "BFramesIndexMissing", H264(50, 2), Harm::Damage, AviDamage::IndexMissing },
        CutCase { "MjpegPcmCutInsideAPicture", Mjpeg(), Harm::CutInsidePicture }),
    [](const testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });
