// The program's end, whole: the program run as main() runs it (quorvel-end-probe) is brought to a
// 25-pane grid and its main window closed while the panes open, while they decode their full-size
// pictures for the report, and with a worker that never stops. Each time the process must end by
// itself, with status 0 and no crash, well within a bound; the worker that never stops is left to
// the system rather than waited for. (The 2-second figure is measured by tools/program-end.sh;
// the bound here is generous so that a busy machine cannot fail the test.)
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

    struct Case {
        const char* scenario;
        bool workersLeft; // a worker is still running at the end: the process ends without its destructors
    };
    const Case cases[] = {
        { "grid", false }, // closed while the 25 panes open
        { "report", false }, // closed while the panes decode their report pictures
        { "stuck", true }, // closed with a worker that never stops
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        const QString errors = dir.filePath(QStringLiteral("stderr-%1.txt").arg(QLatin1String(c.scenario)));
        const program_end::RunResult r = program_end::RunProbe(kProbe,
            { QStringLiteral("run"), QStringLiteral("--card"), card, QStringLiteral("--scenario"),
                QLatin1String(c.scenario) },
            errors, kRunLimitMs, kCloseLimitMs);
        ASSERT_TRUE(r.started);
        EXPECT_TRUE(r.Clean()) << r.Describe() << "\n" << r.errorOutput;
        // It got as far as it should, and the window went with the close.
        EXPECT_TRUE(r.Has("grid"));
        ASSERT_TRUE(r.Has("close"));
        EXPECT_TRUE(r.Has("window-gone"));
        EXPECT_TRUE(r.Has("frame-destroyed"));
        if (std::string(c.scenario) == "report") {
            EXPECT_TRUE(r.Has("panes-open"));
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
