// copy_bench [--runs N] [--size-mib M] [--rate-mbps R]
//
// A recording of M MiB (64) with its data file, copied with the list's copy command onto a drive
// that takes R MB/s (10): the writer's writes are paced through its test seam, and it names its
// files as on FAT or exFAT through FUSE (named partial files, no exclusive rename, no links). The
// program runs as main() runs it, in a process of its own, on the offscreen platform.
//
// 1. reference: the same copy run on the user-interface thread, as the list ran it before: the
//    longest gap of a 2 ms heartbeat timer on that thread.
// 2. copy (3 runs): the copy command in the program: the longest block of the user-interface
//    thread from the command to the success box (goal < 250 ms), the copy's time, the boxes (the
//    success box once, no other), the popup's steps, and the copy byte-exact with nothing else
//    left in the target folder.
// 3. close (N runs, 20): the main window closed once a tenth of the copy is done: the time from
//    the close to the process gone (goal < 2 s) and what is left in the target folder (goal:
//    nothing under the recording's name and no partial file).
//
// The program's runs print "mark <name> <value>" lines (times in steady clock ns, figures
// as "figure-..." marks) that the measuring process reads.

#include "common/Figures.h"
#include "common/Heartbeat.h"
#include "shell/tests/probe/ProgramEndRun.h"

#include "DataGenerator.h"
#include "catalogue/QuorvelDoc.h"
#include "platform/Application.h"
#include "platform/AtomicFileWriter.h"
#include "platform/CommandIds.h"
#include "platform/FolderBrowser.h"
#include "platform/MessageBox.h"
#include "platform/ProcessSetup.h"
#include "shell/MainFrame.h"
#include "shell/ProgramEnd.h"
#include "shell/QtRuntime.h"
#include "shell/QuorvelApp.h"
#include "skin/ProgressViewer.h"
#include "testing/WriteGate.h"
#include "views/ContentFileCopy.h"
#include "views/ContentListModel.h"
#include "views/ContentListView.h"
#include "views/ThumbnailLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

const char kStem[] = "20261204_083000N";

void Mark(const char* name, long long value)
{
    std::printf("mark %s %lld\n", name, value);
    std::fflush(stdout);
}

void Mark(const char* name)
{
    Mark(name, program_end::SteadyNs());
}

void Error(const QString& text)
{
    std::printf("error %s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

QString Option(int argc, char** argv, const char* name, const QString& fallback = {})
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0)
            return QString::fromLocal8Bit(argv[i + 1]);
    }
    return fallback;
}

// The writers see the target as FAT or exFAT through FUSE: named partial files, neither an
// exclusive rename nor hard links.
void AsFatThroughFuse()
{
    platform::AtomicFileWriter::SetUnnamedFilesAllowed(false);
    platform::AtomicFileWriter::SetLinksAllowed(false);
}

// Answers the folder choices in turn: the card, then the copy's target.
class FolderSequence : public platform::FolderBrowser
{
public:
    explicit FolderSequence(QStringList folders)
        : m_folders(std::move(folders))
    {
    }
    platform::FolderChoice Browse(QWidget*, const QString&, const QString&) override
    {
        if (m_folders.isEmpty())
            return {};
        return { platform::FolderChoice::Kind::Folder, m_folders.takeFirst() };
    }

private:
    QStringList m_folders;
};

// Drives the running program from its event loop, as the user's commands come.
class Driver : public QObject
{
public:
    Driver(CQuorvelApp& app, QString scenario, const platform::MessageBoxInterceptor& boxes)
        : m_app(app)
        , m_scenario(std::move(scenario))
        , m_boxes(boxes)
    {
    }

    void Start()
    {
        CMainFrame* frame = m_app.GetMainWnd();
        if (!frame) {
            Error(QStringLiteral("no main frame"));
            return;
        }
        frame->SendCommand(ID_SELECT_FOLDER);
        m_list = frame->GetContentListView();
        if (!m_list || m_list->Model()->rowCount() != 1) {
            Error(QStringLiteral("the card's folder does not show its one recording"));
            Close();
            return;
        }
        m_clock.start();
        Settle();
    }

private:
    // The window settles first (the row's picture, the map page): the copy is measured alone.
    void Settle()
    {
        if (m_list->Thumbnails()->Pending() > 0 && m_clock.elapsed() < 30000) {
            QTimer::singleShot(10, this, [this] { Settle(); });
            return;
        }
        QTimer::singleShot(500, this, [this] { StartCopy(); });
    }

    void StartCopy()
    {
        CProgressViewer* popup = m_app.GetMainWnd()->GetProgressViewer();
        if (popup && popup->ProgressBar()) {
            connect(popup->ProgressBar(), &QProgressBar::valueChanged, this,
                [this](int v) { m_values.push_back(v); });
        }
        connect(m_list, &CContentListView::CopyFinished, this, [this] { CopyFinished(); });
        m_list->OnSelectAll();
        m_heartbeat.Start();
        Mark("copy-start");
        m_list->OnCopySelected();
        Mark("copy-command-returned");
        if (!m_list->IsCopying())
            Error(QStringLiteral("the copy did not start"));
        if (m_scenario == QLatin1String("close"))
            CloseMidway();
    }

    void CloseMidway()
    {
        if (!m_values.empty() && m_values.back() >= 10) {
            Mark("figure-closed-at-percent", m_values.back());
            Figures();
            Close();
            return;
        }
        if (!m_list->IsCopying()) {
            Error(QStringLiteral("the copy ended before the window closed"));
            Close();
            return;
        }
        QTimer::singleShot(5, this, [this] { CloseMidway(); });
    }

    void CopyFinished()
    {
        Mark("copy-done");
        Figures();
        QTimer::singleShot(0, this, [this] { Close(); });
    }

    void Figures()
    {
        const double longest = m_heartbeat.Stop();
        Mark("figure-longest-block-us", static_cast<long long>(longest * 1000));
        int success = 0;
        for (const platform::MessageBoxRecord& box : m_boxes.Records())
            success += box.text == QString::fromUtf8("컨텐츠 복사에 성공 하였습니다.") ? 1 : 0;
        Mark("figure-success-boxes", success);
        Mark("figure-other-boxes", m_boxes.Count() - success);
        Mark("figure-progress-steps", static_cast<long long>(m_values.size()));
        Mark("figure-progress-rising", std::is_sorted(m_values.begin(), m_values.end()) ? 1 : 0);
        Mark("figure-progress-last", m_values.empty() ? -1 : m_values.back());
    }

    void Close()
    {
        CMainFrame* frame = m_app.GetMainWnd();
        Mark("close");
        if (frame)
            frame->close();
        Mark("window-gone");
    }

    CQuorvelApp& m_app;
    QString m_scenario;
    const platform::MessageBoxInterceptor& m_boxes;
    CContentListView* m_list = nullptr;
    QElapsedTimer m_clock;
    bench::Heartbeat m_heartbeat;
    std::vector<int> m_values;
};

// The program, as main() runs it, with the card's folder chosen and its recording copied.
int RunProgram(int argc, char** argv)
{
    const QString card = Option(argc, argv, "--card");
    const QString target = Option(argc, argv, "--target");
    const QString scenario = Option(argc, argv, "--scenario", QStringLiteral("copy"));
    const double rate = Option(argc, argv, "--rate", QStringLiteral("10000000")).toDouble();
    QTemporaryDir settings;
    if (!program_end::IsolateProgram(settings)) {
        Error(QStringLiteral("no temporary settings folder"));
        return 2;
    }
    FolderSequence folders({ card, target });
    const platform::ScopedFolderBrowser scopedFolders(&folders);
    AsFatThroughFuse();
    quorvel_test::WriteGate drive;
    drive.SetRate(rate);

    platform::SetUpProcess();
    QtRuntime::EnsurePrivateRuntimeFolder();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    platform::Application app(argc, argv);
    platform::MessageBoxInterceptor boxes;
    auto theApp = std::make_unique<CQuorvelApp>();
    Driver driver(*theApp, scenario, boxes);
    int exitCode = 0;
    if (theApp->InitInstance()) {
        QTimer::singleShot(0, &driver, [&driver] { driver.Start(); });
        exitCode = platform::Application::exec();
    } else {
        Error(QStringLiteral("the program did not start"));
    }
    exitCode = ProgramEnd::Finish(std::move(theApp), exitCode);
    Mark("end-returned");
    return exitCode;
}

// A card with one recording and its data file; the video is `mib` MiB of bytes that never repeat
// (what is copied matters, not what it shows).
bool MakeCard(const QString& root, int mib)
{
    const QString video = root + QStringLiteral("/NORMAL/") + QLatin1String(kStem) + QStringLiteral(".mp4");
    if (QFileInfo(video).size() == qint64(mib) * 1024 * 1024)
        return true;
    QDir(root).removeRecursively();
    datagen::RecordingSpec recording;
    recording.folder = "NORMAL";
    recording.stem = kStem;
    recording.extension = "mp4";
    recording.data.seconds = 60;
    try {
        datagen::WriteCard(root.toStdString(), { recording });
    } catch (const std::exception&) {
        return false;
    }
    QFile f(video);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    std::mt19937_64 random(20261204);
    std::vector<quint64> block(1024 * 1024 / sizeof(quint64));
    for (int i = 0; i < mib; ++i) {
        for (quint64& word : block)
            word = random();
        if (f.write(reinterpret_cast<const char*>(block.data()), 1024 * 1024) != 1024 * 1024)
            return false;
    }
    return true;
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file under folder, hidden ones included, relative to it.
QStringList Files(const QString& folder)
{
    QStringList files;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        files << name;
    for (const QString& sub : dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        for (const QString& name : Files(dir.filePath(sub)))
            files << sub + QLatin1Char('/') + name;
    }
    files.sort();
    return files;
}

long long Figure(const program_end::RunResult& r, const char* name)
{
    const auto it = r.marks.find(name);
    return it == r.marks.end() ? -1 : it->second;
}

// The copy on the user-interface thread, as before: the heartbeat's longest gap, in ms.
double ReferenceBlock(const QString& media, const QString& data, const QString& target, double rate)
{
    AsFatThroughFuse();
    quorvel_test::WriteGate drive;
    drive.SetRate(rate);
    bench::Heartbeat heartbeat;
    heartbeat.Start();
    double longest = -1;
    QTimer::singleShot(20, [&] {
        QDir(target).mkpath(QStringLiteral("data"));
        const bool ok
            = ContentFileCopy::CopyNoReplace(media, QDir(target).filePath(QFileInfo(media).fileName()))
            && ContentFileCopy::CopyNoReplace(
                data, QDir(target).filePath(QStringLiteral("data/") + QFileInfo(data).fileName()));
        if (!ok)
            std::printf("  the reference copy failed\n");
        QTimer::singleShot(20, [&] {
            longest = heartbeat.Stop();
            QCoreApplication::quit();
        });
    });
    QCoreApplication::exec();
    return longest;
}

int Measure(int argc, char** argv)
{
    const int runs = std::max(1, Option(argc, argv, "--runs", QStringLiteral("20")).toInt());
    const int mib = std::max(1, Option(argc, argv, "--size-mib", QStringLiteral("64")).toInt());
    const double rate = Option(argc, argv, "--rate-mbps", QStringLiteral("10")).toDouble() * 1e6;
    constexpr int kCopyRuns = 3;
    const QString self = QCoreApplication::applicationFilePath();
    const QString root = QStringLiteral(QUORVEL_BENCH_DIR);
    const QString card = root + QStringLiteral("/copy-card");
    const QString target = root + QStringLiteral("/copy-target");
    if (!MakeCard(card, mib)) {
        std::printf("could not make the card under %s\n", card.toUtf8().constData());
        return 2;
    }
    const QString media = card + QStringLiteral("/NORMAL/") + QLatin1String(kStem) + QStringLiteral(".mp4");
    const QString data
        = card + QStringLiteral("/NORMAL/data/") + QLatin1String(kStem) + QStringLiteral(".dat");
    if (!QFileInfo::exists(data)) {
        std::printf("the card has no data file at %s\n", data.toUtf8().constData());
        return 2;
    }
    const QByteArray mediaBytes = ReadAll(media);
    const QByteArray dataBytes = ReadAll(data);
    std::printf("copy: one recording of %d MiB and its data file (%lld bytes) onto a drive of %.0f MB/s, "
                "named as on FAT through FUSE\n",
        mib, static_cast<long long>(dataBytes.size()), rate / 1e6);
    std::fflush(stdout);

    const auto fresh = [&] {
        QDir(target).removeRecursively();
        QDir().mkpath(target);
    };
    // One run of the program in a process of its own, on an empty target folder; its standard
    // error goes to `errors`.
    const auto run = [&](const QString& scenario, const QString& errors) {
        fresh();
        return program_end::RunProbe(self,
            { QStringLiteral("run"), QStringLiteral("--card"), card, QStringLiteral("--target"), target,
                QStringLiteral("--scenario"), scenario, QStringLiteral("--rate"),
                QString::number(rate, 'f', 0) },
            errors, 300000, 30000);
    };
    fresh();
    const double reference = ReferenceBlock(media, data, target, rate);
    std::printf("reference, the copy on the user-interface thread: longest block %.0f ms\n", reference);
    std::fflush(stdout);

    constexpr double kBlockGoalMs = 250;
    constexpr double kEndGoalMs = 2000;
    bool allMet = true;
    std::vector<double> blocks;
    int copyFailures = 0;
    for (int i = 0; i < kCopyRuns; ++i) {
        const QString errors = root + QStringLiteral("/copy-stderr-%1.txt").arg(i);
        const program_end::RunResult r = run(QStringLiteral("copy"), errors);
        const double block = static_cast<double>(Figure(r, "figure-longest-block-us")) / 1000.0;
        const bool exact = ReadAll(target + QStringLiteral("/") + QFileInfo(media).fileName()) == mediaBytes
            && ReadAll(target + QStringLiteral("/data/") + QFileInfo(data).fileName()) == dataBytes;
        const QStringList left = Files(target);
        const bool nothingElse = left.size() == 2;
        const bool ok = r.Clean() && r.Has("copy-done") && exact && nothingElse
            && Figure(r, "figure-success-boxes") == 1 && Figure(r, "figure-other-boxes") == 0
            && Figure(r, "figure-progress-rising") == 1 && Figure(r, "figure-progress-last") == 100;
        copyFailures += ok ? 0 : 1;
        if (r.Has("copy-done"))
            blocks.push_back(block);
        std::printf("  copy  run %d: longest block %6.1f ms, command returned after %5.1f ms, copy %6.0f ms "
                    "(%.1f MB/s), success boxes %lld, other boxes %lld, popup steps %lld ending at %lld, "
                    "byte-exact %s, files left %lld, program end %.0f ms%s%s\n",
            i + 1, block, r.Ms("copy-start", "copy-command-returned"), r.Ms("copy-start", "copy-done"),
            (mediaBytes.size() + dataBytes.size()) / 1e3 / std::max(1.0, r.Ms("copy-start", "copy-done")),
            Figure(r, "figure-success-boxes"), Figure(r, "figure-other-boxes"),
            Figure(r, "figure-progress-steps"), Figure(r, "figure-progress-last"), exact ? "yes" : "NO",
            static_cast<long long>(left.size()), r.Ms("close", "gone"), ok ? "" : " FAILED: ",
            ok ? "" : (r.Describe() + " (stderr in " + errors.toStdString() + ")").c_str());
        std::fflush(stdout);
        if (ok)
            QFile::remove(errors);
    }
    const bool blockMet = copyFailures == 0 && Worst(blocks) < kBlockGoalMs;
    allMet = allMet && blockMet;
    std::printf(
        "copy: %d runs, %d failed; longest block of the user-interface thread %.1f ms median, %.1f ms "
        "worst (goal < %.0f ms; %.0f ms on that thread before, %.0fx): %s\n",
        kCopyRuns, copyFailures, Median(blocks), Worst(blocks), kBlockGoalMs, reference,
        reference / std::max(1.0, Worst(blocks)), blockMet ? "met" : "MISSED");
    std::fflush(stdout);

    std::vector<double> ends;
    int endFailures = 0;
    for (int i = 0; i < runs; ++i) {
        const QString errors = root + QStringLiteral("/close-stderr-%1.txt").arg(i);
        const program_end::RunResult r = run(QStringLiteral("close"), errors);
        const double end = r.Ms("close", "gone");
        const QStringList left = Files(target);
        bool partial = false;
        for (const QString& name : left)
            partial = partial || platform::IsPartialFileName(QFileInfo(name).fileName());
        const bool underName = left.contains(QFileInfo(media).fileName());
        const bool ok = r.Clean() && r.Has("end-returned") && !partial && !underName && end >= 0;
        endFailures += ok ? 0 : 1;
        if (end >= 0)
            ends.push_back(end);
        std::printf("  close run %2d: closed at %lld%%, close -> process gone %7.1f ms, longest block before "
                    "%5.1f ms, left in the target: %s%s%s\n",
            i + 1, Figure(r, "figure-closed-at-percent"), end,
            static_cast<double>(Figure(r, "figure-longest-block-us")) / 1000.0,
            left.isEmpty() ? "nothing" : left.join(QLatin1Char(' ')).toUtf8().constData(),
            ok ? "" : " FAILED: ",
            ok ? "" : (r.Describe() + " (stderr in " + errors.toStdString() + ")").c_str());
        std::fflush(stdout);
        if (ok)
            QFile::remove(errors);
    }
    const bool endMet = endFailures == 0 && Worst(ends) < kEndGoalMs;
    allMet = allMet && endMet;
    std::printf("close: %d runs, %d failed (crash, stuck worker, file left under its name or partial); "
                "close -> process gone %.1f ms median, %.1f ms worst (goal < %.0f ms): %s\n",
        runs, endFailures, Median(ends), Worst(ends), kEndGoalMs, endMet ? "met" : "MISSED");
    std::fflush(stdout);
    fresh();
    return allMet ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "run") == 0)
        return RunProgram(argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (::getuid() == 0) {
        // The map's web view cannot run its sandbox as root.
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    QCoreApplication app(argc, argv);
    return Measure(argc, argv);
}
