// The grid over a recording that cannot open any more: the single view shows a 1080p H.264
// recording, which is then replaced under the viewer by a copy cut to its first 20% (its index,
// at the end of the file, is gone), and the 25-pane command is given, as a menu gives it, while a
// 2 ms heartbeat runs on the user-interface thread. Once on a quiet machine and once beside 8
// threads that keep the cores busy (other programs working), five rounds each, alternating:
//   command  the longest block of the user-interface thread from the command until the grid has
//            told the user (goal < 250 ms), how many boxes came (goal: one, "재생할 수 없는 형식의
//            미디어 입니다.") and after how long;
//   single   then the single-view command: the longest block until the single view has come back
//            (or found that it cannot), and how many pipelines were built on the cut file for it;
//   other    a grid on a good recording, and another recording opened from the list while it
//            shows: the longest block until the new recording is open, and how many pipelines
//            were built for the recording the grid showed (goal: none).
// With --stacks, the stacks of the user-interface thread while it was held are printed too.

#include "BrokenGrid.h"

#include "BlockSampler.h"
#include "common/Figures.h"
#include "common/Heartbeat.h"
#include "common/VideoViewHost.h"
#include "testing/FileGate.h"
#include "testing/GridPanes.h"

#include "platform/MessageBox.h"
#include "platform/media/WorkerThreads.h"
#include "playback/MediaPlayView.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace bench
{

namespace
{

constexpr int kPanes = 25;
const int kBusyThreads = qEnvironmentVariableIsSet("QUORVEL_BENCH_BUSY")
    ? qEnvironmentVariableIntValue("QUORVEL_BENCH_BUSY")
    : 8;
constexpr int kRounds = 5;

// Threads that keep every core busy while they run, as other programs working beside the viewer.
class BusyThreads
{
public:
    explicit BusyThreads(int count)
    {
        for (int i = 0; i < count; ++i) {
            m_threads.emplace_back([this] {
                volatile unsigned long long x = 0;
                while (!m_stop.load(std::memory_order_relaxed))
                    x = x * 6364136223846793005ULL + 1442695040888963407ULL;
            });
        }
    }
    ~BusyThreads()
    {
        m_stop = true;
        for (std::thread& t : m_threads)
            t.join();
    }

private:
    std::atomic<bool> m_stop { false };
    std::vector<std::thread> m_threads;
};

// Rewrites path in place with its first fifth, as a copy over it would.
bool CutInPlace(const QString& path, const QByteArray& whole)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray cut = whole.left(whole.size() / 5);
    return file.write(cut) == cut.size();
}

struct Round {
    double commandBlockMs = -1;
    double boxAfterMs = -1;
    int boxes = 0;
    double singleBlockMs = -1;
    double singleBackMs = -1;
    int singleOpens = 0;
};

// Runs `command` from the event loop under a heartbeat and waits until `done`; the longest block
// and the time until done, or -1 when it was not done within the limit.
BlockSampler* g_sampler = nullptr;

template <typename Command, typename Done>
std::pair<double, double> Timed(QObject* context, Command command, Done done, int limitMs = 60000)
{
    if (g_sampler)
        g_sampler->Arm(true);
    Heartbeat heartbeat;
    heartbeat.Start();
    QElapsedTimer t;
    bool issued = false;
    QTimer::singleShot(0, context, [&] {
        t.start();
        command();
        issued = true;
    });
    double doneMs = -1;
    (void)QTest::qWaitFor(
        [&] {
            if (issued && doneMs < 0 && done())
                doneMs = Ms(t);
            return doneMs >= 0;
        },
        limitMs);
    if (g_sampler)
        g_sampler->Arm(false);
    return { heartbeat.Stop(), doneMs };
}

Round BrokenRound(const QString& source, const QByteArray& whole, const QString& folder, bool loaded)
{
    Round round;
    const QString path = folder + QStringLiteral("/broken.mp4");
    QFile::remove(path);
    if (!QFile::copy(source, path))
        return round;
    VideoViewHost frame;
    if (!frame.OpenVideo(path))
        return round;
    CMediaPlayView* view = frame.view;
    frame.view->SeekChecked(100);
    frame.document.SetCurrentFrame(100);
    QCoreApplication::processEvents();
    if (!CutInPlace(path, whole))
        return round;

    platform::MessageBoxInterceptor boxes;
    QElapsedTimer sinceCommand;
    boxes.SetOnShow([&](const platform::MessageBoxRecord&) {
        if (round.boxAfterMs < 0)
            round.boxAfterMs = Ms(sinceCommand);
    });
    quorvel_test::FileGate builds;
    std::unique_ptr<BusyThreads> busy;
    if (loaded)
        busy = std::make_unique<BusyThreads>(kBusyThreads);

    const auto command = Timed(
        view,
        [&] {
            sinceCommand.start();
            view->SetLayout(TRUE, kPanes, TRUE);
        },
        [&] { return view->OpeningPaneCount() == 0 && boxes.Count() > 0; });
    round.commandBlockMs = command.second >= 0 ? command.first : -1;
    // A second box would come soon after the first.
    QTest::qWait(300);
    round.boxes = boxes.Count();

    const int buildsBefore = builds.BuildsOf(path);
    const auto single = Timed(
        view, [&] { view->SetLayout(FALSE, 1, TRUE); },
        [&] { return !view->IsMultiView() && !view->GetPlayer()->IsSuspended(); });
    round.singleBlockMs = single.second >= 0 ? single.first : -1;
    round.singleBackMs = single.second;
    round.singleOpens = builds.BuildsOf(path) - buildsBefore;
    busy.reset();
    quorvel_test::WaitForWorkers();
    return round;
}

struct OtherRound {
    double blockMs = -1;
    double openMs = -1;
    int oldBuilds = -1;
};

OtherRound OtherRecordingRound(const QString& source, const QString& folder, bool loaded)
{
    OtherRound round;
    const QString other = folder + QStringLiteral("/other.mp4");
    if (!QFile::exists(other) && !QFile::copy(source, other))
        return round;
    VideoViewHost frame;
    if (!frame.OpenVideo(source))
        return round;
    CMediaPlayView* view = frame.view;
    view->SetLayout(TRUE, kPanes, FALSE);
    if (!quorvel_test::WaitForPanes(view, 60000))
        return round;
    quorvel_test::FileGate builds;
    std::unique_ptr<BusyThreads> busy;
    if (loaded)
        busy = std::make_unique<BusyThreads>(kBusyThreads);
    HRESULT opened = E_FAIL;
    const auto open = Timed(
        view,
        [&] {
            frame.document.SetCurrentPath(other);
            opened = view->OpenCurrent();
        },
        [&] { return opened == S_OK && !view->IsMultiView(); });
    round.blockMs = open.first;
    round.openMs = open.second;
    round.oldBuilds = builds.BuildsOf(source);
    busy.reset();
    quorvel_test::WaitForWorkers();
    return round;
}

} // namespace

int RunBrokenGrid(const QString& path, bool stacks)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray whole = file.readAll();
    if (whole.left(whole.size() / 5).contains("moov")) {
        std::fprintf(stderr, "grid_bench: the recording has its index in front; the cut would keep it\n");
        return 1;
    }
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    std::printf("a 25-pane grid over a recording cut to its first 20%% under the viewer (1080p H.264, no"
                " index), %d rounds each, quiet and beside %d busy threads:\n",
        kRounds, kBusyThreads);
    std::unique_ptr<BlockSampler> sampler;
    if (stacks)
        sampler = std::make_unique<BlockSampler>(std::chrono::milliseconds(60));
    g_sampler = sampler.get();
    bool ran = true;
    for (const bool loaded : { false, true }) {
        std::vector<double> blocks, boxAfter, singleBlocks, singleBack, otherBlocks, otherOpen;
        int boxesMin = 1000, boxesMax = -1, singleOpens = 0, oldBuilds = 0;
        for (int i = 0; i < kRounds; ++i) {
            const Round r = BrokenRound(path, whole, folder.path(), loaded);
            const OtherRound o = OtherRecordingRound(path, folder.path(), loaded);
            if (r.commandBlockMs < 0 || r.singleBlockMs < 0 || o.openMs < 0) {
                std::fprintf(stderr,
                    "grid_bench: a broken-recording round did not complete (command %.0f ms, boxes %d,"
                    " single view %.0f ms, other recording %.0f ms)\n",
                    r.commandBlockMs, r.boxes, r.singleBlockMs, o.openMs);
                ran = false;
                continue;
            }
            blocks.push_back(r.commandBlockMs);
            boxAfter.push_back(r.boxAfterMs);
            boxesMin = std::min(boxesMin, r.boxes);
            boxesMax = std::max(boxesMax, r.boxes);
            singleBlocks.push_back(r.singleBlockMs);
            singleBack.push_back(r.singleBackMs);
            singleOpens += r.singleOpens;
            otherBlocks.push_back(o.blockMs);
            otherOpen.push_back(o.openMs);
            oldBuilds += o.oldBuilds;
        }
        const char* what = loaded ? "loaded" : "quiet";
        std::printf("  %-6s 25-pane command: longest block %.0f ms worst, %.0f ms median (goal < 250 ms,"
                    " ratio %.2f); boxes per grid %d..%d (goal 1), the box after %.0f ms median\n",
            what, Worst(blocks), Median(blocks), Worst(blocks) / 250.0, boxesMin, boxesMax, Median(boxAfter));
        std::printf("  %-6s then the single view: longest block %.0f ms worst, %.0f ms median; back (or"
                    " failed) after %.0f ms median; pipelines built on the cut file %d in %d rounds\n",
            what, Worst(singleBlocks), Median(singleBlocks), Median(singleBack), singleOpens, kRounds);
        std::printf("  %-6s another recording opened from a grid: longest block %.0f ms worst, open after"
                    " %.0f ms median; pipelines built for the grid's recording %d in %d rounds (goal 0)\n",
            what, Worst(otherBlocks), Median(otherOpen), oldBuilds, kRounds);
        std::fflush(stdout);
    }
    g_sampler = nullptr;
    if (sampler)
        sampler->Print();
    return ran ? 0 : 1;
}

} // namespace bench
