// The program's end, whole: the program run as main() runs it (quorvel-end-probe) and its main
// window closed while something still runs: while a 25-pane grid's panes open, while they decode
// their full-size pictures for the report, with a worker that never stops, while the list's
// thumbnails of a card of broken recordings load from a slow card, and while a recording plays in
// the single view. Each time the process must end by itself, with status 0 and no crash, well
// within a bound; the worker that never stops is left to the system rather than waited for. (The
// 2-second figure is measured by tools/program-end.sh; the bound here is generous so that a busy
// machine cannot fail the test.)
#include "shell/tests/probe/ProgramEndRun.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

// From the window's close to the process gone; the sanitizers make every step several times
// slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr double kEndBoundMs = 30000;
#else
constexpr double kEndBoundMs = 10000;
#endif
constexpr int kRunLimitMs = 180000; // the whole run, start-up included; killed after it
constexpr int kCloseLimitMs = 60000; // from the close; killed after it

const QString kProbe = QStringLiteral(QUORVEL_BINARY_DIR "/viewer/quorvel-end-probe");
const QString kVideogen = QStringLiteral(QUORVEL_BINARY_DIR "/tools/videogen/videogen");

} // namespace

TEST(ProgramEnd, TheProcessEndsByItselfSoonAfterTheWindowClosesWhateverStillRuns)
{
    ASSERT_TRUE(QFileInfo(kProbe).isExecutable()) << kProbe.toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString card = dir.filePath(QStringLiteral("card"));
    ASSERT_TRUE(program_end::MakeCard(card, kVideogen, QStringLiteral("640x360"), 10));
    const QString broken = dir.filePath(QStringLiteral("broken"));
    ASSERT_TRUE(program_end::MakeBrokenCard(broken, kVideogen, QStringLiteral("640x360"), 30));

    struct Case {
        const char* scenario;
        const char* reached; // the mark of the step before the close
        bool workersLeft; // a worker is still running at the end: the process ends without its destructors
        bool brokenCard = false;
        const char* readDelayMs = "0";
    };
    const Case cases[] = {
        { "grid", "grid", false }, // closed while the 25 panes open
        { "report", "panes-open", false }, // closed while the panes decode their report pictures
        { "stuck", "grid", true }, // closed with a worker that never stops
        // Closed while the thumbnails load, every read of the card taking 200 ms: grabs that did
        // not hear their stop would hold the end for seconds.
        { "thumbnails", "thumbnails-loading", false, true, "200" },
        { "playing", "playing", false }, // closed while the single view plays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        const QString errors = dir.filePath(QStringLiteral("stderr-%1.txt").arg(QLatin1String(c.scenario)));
        const program_end::RunResult r = program_end::RunProbe(kProbe,
            { QStringLiteral("run"), QStringLiteral("--card"), c.brokenCard ? broken : card,
                QStringLiteral("--scenario"), QLatin1String(c.scenario), QStringLiteral("--read-delay-ms"),
                QLatin1String(c.readDelayMs) },
            errors, kRunLimitMs, kCloseLimitMs);
        ASSERT_TRUE(r.started);
        EXPECT_TRUE(r.Clean()) << r.Describe() << "\n" << r.errorOutput;
        // It got as far as it should, and the window went with the close.
        EXPECT_TRUE(r.Has(c.reached));
        ASSERT_TRUE(r.Has("close"));
        EXPECT_TRUE(r.Has("window-gone"));
        EXPECT_TRUE(r.Has("frame-destroyed"));
        if (c.brokenCard) {
            // The close came while the thumbnails were still loading.
            ASSERT_EQ(r.figures.count("thumbnails-pending"), 1u);
            EXPECT_GT(r.figures.at("thumbnails-pending"), 0);
        }
        const double endMs = r.Ms("close", "gone");
        EXPECT_GE(endMs, 0);
        EXPECT_LT(endMs, kEndBoundMs);
        // A worker still running is left to the system: the end stops short of main()'s return.
        if (c.workersLeft) {
            EXPECT_FALSE(r.Has("end-returned"));
        }
    }
}
