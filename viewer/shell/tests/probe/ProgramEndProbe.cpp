// quorvel-end-probe: the viewer's end while its grid panes open or decode, the way a user gets
// there, without a person. Built with the tests, never shipped.
//
//   quorvel-end-probe run --card DIR --scenario grid|report|stuck
//       Runs the program as main() does (the same application object, main frame, views and end),
//       in settings of its own. On the event loop it opens the card's folder with the folder
//       command, opens its first recording through the list, gives the 25-pane grid command and
//       closes the main window:
//         grid    at once, while the panes open;
//         report  once the panes are open, right after asking every pane for its full-size
//                 picture (what the report's print preview asks), while they decode;
//         stuck   as grid, with a worker started first that never stops: the end must leave it.
//       Prints "mark <name> <steady clock ns>" at each step and "error <text>" when a step fails.
//
//   quorvel-end-probe measure [--runs N] [--size 1080p|4k|WxH] [--scenarios grid,report]
//                             [--cards DIR] [--limit-ms MS]
//       Runs the above N times (20) per scenario on a card of one 10 s recording (made once under
//       DIR) and prints, per scenario, the runs that crashed or failed and the close-to-exit times
//       (the worst and the median) against the goal of 2 s. Exit code 0 when every run ended
//       cleanly within the goal, 1 when not, 2 when it could not run.

#include "shell/tests/probe/ProgramEndRun.h"

#include "catalogue/QuorvelDoc.h"
#include "platform/Application.h"
#include "platform/CommandIds.h"
#include "platform/FolderBrowser.h"
#include "platform/MessageBox.h"
#include "platform/ProcessSetup.h"
#include "platform/media/WorkerThreads.h"
#include "playback/MediaPlayView.h"
#include "shell/MainFrame.h"
#include "shell/ProgramEnd.h"
#include "shell/QtRuntime.h"
#include "shell/QuorvelApp.h"
#include "views/ContentListView.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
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
        list->OpenContent(0);
        if (doc->GetCurrentIndex() != 0 || !video->GetPlayer()) {
            Error(QStringLiteral("the recording did not open"));
            Close();
            return;
        }
        Mark("opened");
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
int RunProgram(int argc, char** argv)
{
    const QString card = Option(argc, argv, "--card");
    const QString scenario = Option(argc, argv, "--scenario", QStringLiteral("grid"));
    // Settings of its own: the probe never reads or writes the user's profile.
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir settings;
    if (!settings.isValid()) {
        Error(QStringLiteral("no temporary settings folder"));
        return 2;
    }
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    // A headless machine has no sound device.
    if (qEnvironmentVariableIsEmpty("QUORVEL_AUDIO_SINK"))
        qputenv("QUORVEL_AUDIO_SINK", "fakesink sync=true");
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
    const QStringList scenarios = Option(argc, argv, "--scenarios", QStringLiteral("grid,report"))
                                      .split(QLatin1Char(','), Qt::SkipEmptyParts);
    const int limitMs = Option(argc, argv, "--limit-ms", QStringLiteral("300000")).toInt();
    // A process still there this long after its window closed is counted as hung.
    constexpr int closeLimitMs = 30000;
    const QString self = QCoreApplication::applicationFilePath();
    const QString cards
        = Option(argc, argv, "--cards", QFileInfo(self).absolutePath() + QStringLiteral("/end-probe"));
    const QString card = cards + QStringLiteral("/card-") + size;
    std::printf("program end: %d runs per scenario, one 10 s H.264 recording %s at 29.97 fps, 25 panes\n",
        runs, size.toUtf8().constData());
    std::fflush(stdout);
    if (!program_end::MakeCard(card, QStringLiteral(QUORVEL_VIDEOGEN), size, 10)) {
        std::printf("could not make the card under %s\n", card.toUtf8().constData());
        return 2;
    }
    constexpr double kGoalMs = 2000;
    bool allMet = true;
    for (const QString& scenario : scenarios) {
        std::vector<double> closeToExit, closeToHidden, frameGone, afterFrame, applicationEnd;
        int crashes = 0, failures = 0, forced = 0;
        for (int i = 0; i < runs; ++i) {
            const QString errors = cards + QStringLiteral("/stderr-%1-%2.txt").arg(scenario).arg(i);
            const program_end::RunResult r = program_end::RunProbe(self,
                { QStringLiteral("run"), QStringLiteral("--card"), card, QStringLiteral("--scenario"),
                    scenario },
                errors, limitMs, closeLimitMs);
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
        "usage: quorvel-end-probe run --card DIR --scenario grid|report|stuck\n"
        "       quorvel-end-probe measure [--runs N] [--size 1080p|4k|WxH] [--scenarios grid,report]\n"
        "                                 [--cards DIR] [--limit-ms MS]\n");
    return 2;
}
