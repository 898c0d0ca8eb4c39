// quorvel-end-probe: the viewer's end while something still runs, the way a user gets there,
// without a person. Built with the tests, never shipped.
//
//   quorvel-end-probe run --card DIR --scenario NAME [--read-delay-ms MS]
//       Runs the program as main() does (the same application object, main frame, views and end),
//       in settings of its own. On the event loop it opens the card's folder with the folder
//       command and then, by scenario, closes the main window:
//         grid        its first recording opened through the list, the 25-pane grid command given,
//                     closed at once, while the panes open;
//         report      the same, closed once the panes are open, right after asking every pane for
//                     its full-size picture (what the report's print preview asks), while they
//                     decode;
//         stuck       as grid, with a worker started first that never stops: the end must leave it;
//         thumbnails  closed while the list's thumbnails load (a card of broken recordings), once
//                     the first pictures are in;
//         playing     its first recording opened and played in the single view, closed once the
//                     position has moved on.
//       (A copy under way, the list's copy command onto a slow drive, is a scenario of the same
//       kind: it would start the copy here and close while it runs.)
//       --read-delay-ms makes every read of a file the pipelines read take that long, as a slow
//       card does. Prints "mark <name> <steady clock ns>" at each step, "figure <name> <n>" for
//       what it counted, and "error <text>" when a step fails.
//
//   quorvel-end-probe measure [--runs N] [--size 1080p|4k|WxH] [--scenarios LIST]
//                             [--cards DIR] [--limit-ms MS]
//       Runs the above N times (20) per scenario and prints, per scenario, the runs that crashed or
//       failed and the close-to-exit times (the worst and the median) against the goal of 2 s.
//       Scenarios (default all but stuck): grid and report on a card of one 10 s recording of
//       --size; thumbnails on a card of 30 broken recordings (1080p), and thumbnails-slow, the same
//       on a card whose reads take 40 ms each; playing on a 10 s 4K recording. The cards are made
//       once under DIR. Exit code 0 when every run ended cleanly within the goal, 1 when not, 2
//       when it could not run.

#include "shell/tests/probe/ProgramEndRun.h"

#include "catalogue/QuorvelDoc.h"
#include "platform/Application.h"
#include "platform/CommandIds.h"
#include "platform/FolderBrowser.h"
#include "platform/MessageBox.h"
#include "platform/ProcessSetup.h"
#include "platform/media/FileSourceBuilder.h"
#include "platform/media/WorkerThreads.h"
#include "playback/MediaPlayView.h"
#include "shell/MainFrame.h"
#include "shell/ProgramEnd.h"
#include "shell/QtRuntime.h"
#include "shell/QuorvelApp.h"
#include "views/ContentListView.h"
#include "views/ThumbnailLoader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <gst/gst.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

void Mark(const char* name)
{
    std::printf("mark %s %lld\n", name, program_end::SteadyNs());
    std::fflush(stdout);
}

void Error(const QString& text)
{
    std::printf("error %s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

void Figure(const char* name, long long value)
{
    std::printf("figure %s %lld\n", name, value);
    std::fflush(stdout);
}

// The folder browser answers the card's folder, as a user choosing it would.
class CardFolder : public platform::FolderBrowser
{
public:
    explicit CardFolder(QString path)
        : m_path(std::move(path))
    {
    }
    platform::FolderChoice Browse(QWidget*, const QString&, const QString&) override
    {
        return { platform::FolderChoice::Kind::Folder, m_path };
    }

private:
    QString m_path;
};

constexpr int kPanes = 25;
constexpr int kPanesOpenLimitMs = 120000;
// Playing: how far the position moves on before the close, and the longest wait for it.
constexpr LONGLONG kPlayedFrames = 15;
constexpr int kPlayLimitMs = 60000;
constexpr int kThumbnailLimitMs = 60000;

// Drives the running program from its event loop, one step per turn, as a user's commands come.
class Driver : public QObject
{
public:
    Driver(CQuorvelApp& app, QString scenario)
        : m_app(app)
        , m_scenario(std::move(scenario))
    {
    }

    void Start()
    {
        CMainFrame* frame = m_app.GetMainWnd();
        if (!frame) {
            Error(QStringLiteral("no main frame"));
            return;
        }
        QObject::connect(frame, &QObject::destroyed, [] { Mark("frame-destroyed"); });
        Mark("shown");
        frame->SendCommand(ID_SELECT_FOLDER);
        CQuorvelDoc* doc = m_app.GetDocument();
        CContentListView* list = frame->GetContentListView();
        CMediaPlayView* video = frame->GetMediaPlayView();
        if (!doc || !list || !video || doc->GetPathArray().isEmpty()) {
            Error(QStringLiteral("the card's folder shows no recording"));
            Close();
            return;
        }
        if (m_scenario == QLatin1String("thumbnails")) {
            Figure("recordings", doc->GetPathArray().size());
            m_clock.start();
            WaitForThumbnails();
            return;
        }
        list->OpenContent(0);
        if (doc->GetCurrentIndex() != 0 || !video->GetPlayer()) {
            Error(QStringLiteral("the recording did not open"));
            Close();
            return;
        }
        Mark("opened");
        if (m_scenario == QLatin1String("playing")) {
            frame->SendCommand(ID_PLAY);
            m_clock.start();
            WaitForPlay();
            return;
        }
        if (m_scenario == QLatin1String("stuck")) {
            // A worker that does not hear its stop (say, caught in a broken file).
            platform::media::WorkerThreads::Instance().Start([](const platform::media::WorkerStop&) {
                std::this_thread::sleep_for(std::chrono::minutes(10));
            });
        }
        frame->SendCommand(ID_MULTI_VIEW_25);
        Mark("grid");
        if (!video->IsMultiView() || video->GetPaneCount() != kPanes)
            Error(QStringLiteral("the grid command made no 25-pane grid"));
        if (m_scenario == QLatin1String("report")) {
            m_clock.start();
            WaitForPanes();
            return;
        }
        QTimer::singleShot(0, this, [this] { Close(); });
    }

private:
    void WaitForThumbnails()
    {
        CMainFrame* frame = m_app.GetMainWnd();
        CContentListView* list = frame ? frame->GetContentListView() : nullptr;
        ThumbnailLoader* loader = list ? list->Thumbnails() : nullptr;
        const int total
            = m_app.GetDocument() ? static_cast<int>(m_app.GetDocument()->GetPathArray().size()) : 0;
        // Closed once the first pictures are in, while the others still load.
        if (loader && loader->Pending() == total && m_clock.elapsed() < kThumbnailLimitMs) {
            QTimer::singleShot(1, this, [this] { WaitForThumbnails(); });
            return;
        }
        if (!loader || loader->Pending() == total)
            Error(QStringLiteral("no thumbnail came"));
        Figure("thumbnails-pending", loader ? loader->Pending() : -1);
        Figure("thumbnail-workers", loader ? loader->Working() : -1);
        Mark("thumbnails-loading");
        Close();
    }

    void WaitForPlay()
    {
        CQuorvelDoc* doc = m_app.GetDocument();
        if (doc && doc->GetCurrentFrame() < kPlayedFrames && m_clock.elapsed() < kPlayLimitMs) {
            QTimer::singleShot(10, this, [this] { WaitForPlay(); });
            return;
        }
        if (!doc || doc->GetCurrentFrame() < kPlayedFrames)
            Error(QStringLiteral("the recording did not play"));
        Mark("playing");
        Close();
    }

    void WaitForPanes()
    {
        CMediaPlayView* video = m_app.GetMainWnd() ? m_app.GetMainWnd()->GetMediaPlayView() : nullptr;
        if (video && video->OpeningPaneCount() > 0 && m_clock.elapsed() < kPanesOpenLimitMs) {
            QTimer::singleShot(10, this, [this] { WaitForPanes(); });
            return;
        }
        if (!video || video->OpeningPaneCount() > 0)
            Error(QStringLiteral("the panes did not open in time"));
        Mark("panes-open");
        if (video) {
            std::vector<int> panes(kPanes);
            for (int i = 0; i < kPanes; ++i)
                panes[static_cast<std::size_t>(i)] = i;
            video->PrepareImages(panes, [] { Mark("pictures-ready"); });
        }
        QTimer::singleShot(0, this, [this] { Close(); });
    }

    void Close()
    {
        CMainFrame* frame = m_app.GetMainWnd();
        Mark("close");
        if (frame)
            frame->close();
        if (frame && frame->isVisible())
            Error(QStringLiteral("the main window is still shown after its close"));
        Mark("window-gone");
    }

    CQuorvelApp& m_app;
    QString m_scenario;
    QElapsedTimer m_clock;
};

QString Option(int argc, char** argv, const char* name, const QString& fallback = {})
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0)
            return QString::fromLocal8Bit(argv[i + 1]);
    }
    return fallback;
}

// The program, as main() runs it.
// Every read of the files that pipelines read takes `delay` (a slow card).
void SlowDownReads(std::chrono::milliseconds delay)
{
    platform::media::FileSourceBuilder::SetSourceHook([delay](const QString&, GstElement* source) {
        GstPad* pad = gst_element_get_static_pad(source, "src");
        auto* ms = new long long(delay.count());
        gst_pad_add_probe(
            pad, static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
            [](GstPad*, GstPadProbeInfo*, gpointer data) {
                std::this_thread::sleep_for(std::chrono::milliseconds(*static_cast<long long*>(data)));
                return GST_PAD_PROBE_OK;
            },
            ms, [](gpointer data) { delete static_cast<long long*>(data); });
        gst_object_unref(pad);
    });
}

int RunProgram(int argc, char** argv)
{
    const QString card = Option(argc, argv, "--card");
    const QString scenario = Option(argc, argv, "--scenario", QStringLiteral("grid"));
    const int readDelayMs = Option(argc, argv, "--read-delay-ms", QStringLiteral("0")).toInt();
    if (readDelayMs > 0)
        SlowDownReads(std::chrono::milliseconds(readDelayMs));
    QTemporaryDir settings;
    if (!program_end::IsolateProgram(settings)) {
        Error(QStringLiteral("no temporary settings folder"));
        return 2;
    }
    CardFolder folder(card);
    const platform::ScopedFolderBrowser scopedFolder(&folder);

    // From here as main() does it.
    platform::SetUpProcess();
    QtRuntime::EnsurePrivateRuntimeFolder();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    platform::Application app(argc, argv);
    // No box may wait for a person; what one would have said is printed.
    platform::MessageBoxInterceptor boxes;
    boxes.SetOnShow([](const platform::MessageBoxRecord& box) { Error(QStringLiteral("box: ") + box.text); });
    auto theApp = std::make_unique<CQuorvelApp>();
    Driver driver(*theApp, scenario);
    int exitCode = 0;
    if (theApp->InitInstance()) {
        QTimer::singleShot(0, &driver, [&driver] { driver.Start(); });
        exitCode = platform::Application::exec();
    } else {
        Error(QStringLiteral("the program did not start"));
    }
    Mark("loop-ended");
    exitCode = ProgramEnd::Finish(std::move(theApp), exitCode);
    Mark("end-returned");
    return exitCode;
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs the program N times per scenario and prints what it saw.
int Measure(int argc, char** argv)
{
    const int runs = std::max(1, Option(argc, argv, "--runs", QStringLiteral("20")).toInt());
    QString size = Option(argc, argv, "--size", QStringLiteral("1080p"));
    if (size == QLatin1String("1080p"))
        size = QStringLiteral("1920x1080");
    else if (size.compare(QLatin1String("4k"), Qt::CaseInsensitive) == 0)
        size = QStringLiteral("3840x2160");
    const QStringList scenarios
        = Option(argc, argv, "--scenarios", QStringLiteral("grid,report,thumbnails,thumbnails-slow,playing"))
              .split(QLatin1Char(','), Qt::SkipEmptyParts);
    const int limitMs = Option(argc, argv, "--limit-ms", QStringLiteral("300000")).toInt();
    // A process still there this long after its window closed is counted as hung.
    constexpr int closeLimitMs = 30000;
    const QString self = QCoreApplication::applicationFilePath();
    const QString cards
        = Option(argc, argv, "--cards", QFileInfo(self).absolutePath() + QStringLiteral("/end-probe"));
    const QString videogen = QStringLiteral(QUORVEL_VIDEOGEN);
    // Each scenario on its card, as run's arguments.
    struct Setup {
        QString card;
        QStringList args;
        std::string what;
    };
    auto setupOf = [&](const QString& scenario, Setup* setup) {
        if (scenario == QLatin1String("thumbnails") || scenario == QLatin1String("thumbnails-slow")) {
            setup->card = cards + QStringLiteral("/card-broken");
            setup->args = { QStringLiteral("--scenario"), QStringLiteral("thumbnails") };
            setup->what
                = "30 broken recordings (1080p MP4 and AVI: cut, zeroed, empty) whose thumbnails load";
            if (scenario == QLatin1String("thumbnails-slow")) {
                setup->args << QStringLiteral("--read-delay-ms") << QStringLiteral("40");
                setup->what += ", on a card whose every read takes 40 ms";
            }
            return program_end::MakeBrokenCard(setup->card, videogen, QStringLiteral("1920x1080"), 30);
        }
        if (scenario == QLatin1String("playing")) {
            setup->card = cards + QStringLiteral("/card-3840x2160");
            setup->args = { QStringLiteral("--scenario"), scenario };
            setup->what = "a 10 s 4K H.264 recording playing in the single view";
            return program_end::MakeCard(setup->card, videogen, QStringLiteral("3840x2160"), 10);
        }
        setup->card = cards + QStringLiteral("/card-") + size;
        setup->args = { QStringLiteral("--scenario"), scenario };
        setup->what = "a 25-pane grid on a 10 s H.264 recording " + size.toStdString() + " at 29.97 fps";
        return program_end::MakeCard(setup->card, videogen, size, 10);
    };
    std::printf("program end: %d runs per scenario\n", runs);
    std::fflush(stdout);
    constexpr double kGoalMs = 2000;
    bool allMet = true;
    for (const QString& scenario : scenarios) {
        Setup setup;
        if (!setupOf(scenario, &setup)) {
            std::printf("could not make the card under %s\n", setup.card.toUtf8().constData());
            return 2;
        }
        std::printf("%s: %s\n", scenario.toUtf8().constData(), setup.what.c_str());
        std::fflush(stdout);
        std::vector<double> pending;
        std::vector<double> closeToExit, closeToHidden, frameGone, afterFrame, applicationEnd;
        int crashes = 0, failures = 0, forced = 0;
        for (int i = 0; i < runs; ++i) {
            const QString errors = cards + QStringLiteral("/stderr-%1-%2.txt").arg(scenario).arg(i);
            const program_end::RunResult r = program_end::RunProbe(self,
                QStringList { QStringLiteral("run"), QStringLiteral("--card"), setup.card } + setup.args,
                errors, limitMs, closeLimitMs);
            if (r.figures.count("thumbnails-pending"))
                pending.push_back(static_cast<double>(r.figures.at("thumbnails-pending")));
            const double exitMs = r.Ms("close", "gone");
            std::printf("  %-7s run %2d: close->window gone %7.1f ms, close->frame destroyed %7.1f ms, "
                        "close->process gone %8.1f ms%s%s\n",
                scenario.toUtf8().constData(), i + 1, r.Ms("close", "window-gone"),
                r.Ms("close", "frame-destroyed"), exitMs,
                r.Has("end-returned") ? "" : " (left stuck workers to the system)",
                r.Clean() ? ""
                          : (" FAILED: " + r.Describe() + " (stderr kept in " + errors.toStdString() + ")")
                                .c_str());
            std::fflush(stdout);
            if (r.signal != 0 || r.sanitizerReport || r.timedOut)
                ++crashes;
            else if (!r.Clean())
                ++failures;
            else
                QFile::remove(errors);
            if (!r.Has("end-returned"))
                ++forced;
            if (exitMs >= 0)
                closeToExit.push_back(exitMs);
            if (r.Ms("close", "window-gone") >= 0)
                closeToHidden.push_back(r.Ms("close", "window-gone"));
            if (r.Ms("close", "frame-destroyed") >= 0)
                frameGone.push_back(r.Ms("close", "frame-destroyed"));
            if (r.Ms("frame-destroyed", "gone") >= 0)
                afterFrame.push_back(r.Ms("frame-destroyed", "gone"));
            if (r.Ms("end-returned", "application-gone") >= 0)
                applicationEnd.push_back(r.Ms("end-returned", "application-gone"));
        }
        const double worst
            = closeToExit.empty() ? -1 : *std::max_element(closeToExit.begin(), closeToExit.end());
        const double worstHidden
            = closeToHidden.empty() ? -1 : *std::max_element(closeToHidden.begin(), closeToHidden.end());
        const bool met = crashes == 0 && failures == 0 && static_cast<int>(closeToExit.size()) == runs
            && worst < kGoalMs;
        allMet = allMet && met;
        const double worstAfterFrame
            = afterFrame.empty() ? -1 : *std::max_element(afterFrame.begin(), afterFrame.end());
        std::printf(
            "%s: %d runs, %d crashed (signal, sanitizer report or hung), %d failed otherwise, %d left "
            "stuck workers; window gone after at most %.1f ms; frame destroyed after %.1f ms (median), "
            "the process gone at most %.1f ms after it (of which the application object's end %.1f ms "
            "median); process gone after %.1f ms median, %.1f ms worst (goal < %.0f ms, no crash): %s\n",
            scenario.toUtf8().constData(), runs, crashes, failures, forced, worstHidden, Median(frameGone),
            worstAfterFrame, Median(applicationEnd), Median(closeToExit), worst, kGoalMs,
            met ? "met" : "MISSED");
        if (!pending.empty())
            std::printf("  (thumbnails still to come at the close: %.0f of 30 median, %.0f to %.0f)\n",
                Median(pending), *std::min_element(pending.begin(), pending.end()),
                *std::max_element(pending.begin(), pending.end()));
        std::fflush(stdout);
    }
    return allMet ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "run") {
        const int code = RunProgram(argc, argv);
        Mark("application-gone");
        return code;
    }
    if (mode == "measure") {
        QCoreApplication app(argc, argv);
        return Measure(argc, argv);
    }
    std::fprintf(stderr,
        "usage: quorvel-end-probe run --card DIR --scenario grid|report|stuck|thumbnails|playing"
        " [--read-delay-ms MS]\n"
        "       quorvel-end-probe measure [--runs N] [--size 1080p|4k|WxH]"
        " [--scenarios grid,report,thumbnails,thumbnails-slow,playing]\n"
        "                                 [--cards DIR] [--limit-ms MS]\n");
    return 2;
}
