/*
 * Tests the download layer against a loopback HTTP server: the percentage a download job's status
 * callback keeps, the results of DownloadToFile and the files it leaves in a temporary folder, and
 * the answers and time limits of CheckConnection. The DownloadToFile tests inspect the folder
 * afterwards, so a leftover temporary file or a cut-off target shows. Abort and stall cases are
 * timed against generous bounds, proving a prompt end without depending on exact speeds.
 */
#include "LoopbackServer.h"
#include "testing/TestFiles.h"

#include "update/DownloadJob.h"
#include "update/HttpTransfer.h"

#include "testing/CappedChild.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

using namespace std::chrono_literals;

namespace
{

using testfiles::RandomBytes;
using testfiles::ReadAllOrEmpty;

// Records the last progress pair and the number of calls; abortOnProgress makes every notification
// answer E_ABORT, and abort is atomic because another thread sets it while the download polls
// AbortRequested.
class RecordingCallback : public IDownloadCallback
{
public:
    HRESULT OnProgress(qint64 progress, qint64 progressMax) override
    {
        last = { progress, progressMax };
        ++calls;
        return abortOnProgress ? E_ABORT : S_OK;
    }
    bool AbortRequested() const override { return abort.load(); }

    std::pair<qint64, qint64> last { -1, -1 };
    int calls = 0;
    bool abortOnProgress = false;
    std::atomic<bool> abort { false };
};

struct PercentCase {
    qint64 progress;
    qint64 max;
    int expected; // -1: unchanged from the 7 the job starts with here
};

class StatusCallBackPercentTest : public ::testing::TestWithParam<PercentCase>
{
};

TEST_P(StatusCallBackPercentTest, PercentStaysWithinZeroToHundred)
{
    const auto& c = GetParam();
    std::atomic<int> stop { 0 };
    DownloadJob job(QStringLiteral("http://127.0.0.1/x"), QStringLiteral("/tmp/x"), stop);
    job.m_percent = 7;
    StatusCallBack callback(job);
    // Every case must return S_OK and signal the progress event, including those that leave the
    // percentage unchanged.
    EXPECT_EQ(callback.OnProgress(c.progress, c.max), S_OK);
    EXPECT_EQ(job.m_percent.load(), c.expected < 0 ? 7 : c.expected);
    EXPECT_TRUE(job.m_progressEvent.TryWait());
}

// Percentages are truncated and clamped: 1 of 3 gives 33, 2 of 3 gives 66, 150 of 100 and 2^62 of
// 3 give 100, -5 gives 0; a maximum of 0 or below leaves the 7.
INSTANTIATE_TEST_SUITE_P(Cases, StatusCallBackPercentTest,
    ::testing::Values(PercentCase { 50, 100, 50 }, PercentCase { 1, 3, 33 }, PercentCase { 2, 3, 66 },
        PercentCase { 100, 100, 100 }, PercentCase { 0, 100, 0 }, PercentCase { 150, 100, 100 },
        PercentCase { -5, 100, 0 }, PercentCase { 1LL << 62, 3, 100 }, PercentCase { 5, 0, -1 },
        PercentCase { 5, -1, -1 }));

TEST(StatusCallBackTest, AbortAndStopRequestsEndTheDownload)
{
    std::atomic<int> stop { 0 };
    DownloadJob job(QStringLiteral("http://127.0.0.1/x"), QStringLiteral("/tmp/x"), stop);
    StatusCallBack callback(job);
    EXPECT_FALSE(callback.AbortRequested());
    // The job's own abort request refuses the notification without signalling progress or moving
    // the percentage from 0.
    job.m_abortRequest = 1;
    EXPECT_EQ(callback.OnProgress(10, 100), E_ABORT);
    EXPECT_FALSE(job.m_progressEvent.TryWait());
    EXPECT_EQ(job.m_percent.load(), 0);
    job.m_abortRequest = 0;
    // The shared stop flag alone, with the job's own request cleared, is enough for the callback
    // to report an abort.
    stop = 1;
    EXPECT_TRUE(callback.AbortRequested());
    EXPECT_EQ(callback.OnProgress(10, 100), E_ABORT);
    EXPECT_EQ(job.GetResult(), -1) << "a job is a failure until its download says otherwise";
}

class DownloadToFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.IsListening());
        ASSERT_TRUE(dir.isValid());
        // The target carries the update program's name; Files lists hidden entries too, so a
        // leftover temporary file would show.
        target = dir.filePath(QStringLiteral("quorvelupdate"));
    }
    QString Url(const char* path) const { return server.BaseUrl() + QLatin1String(path); }
    QStringList Files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

    LoopbackServer server;
    QTemporaryDir dir;
    QString target;
    RecordingCallback callback;
};

TEST_F(DownloadToFileTest, WholeBodyArrivesUnderTheTargetName)
{
    const QByteArray body = RandomBytes(300 * 1024, 1);
    server.Serve(QStringLiteral("/p"), body);
    EXPECT_EQ(DownloadToFile(Url("/p"), target, callback, {}), S_OK);
    EXPECT_EQ(ReadAllOrEmpty(target), body);
    // The last notification must report the whole body, its size against its size.
    EXPECT_EQ(callback.last, std::make_pair(qint64(body.size()), qint64(body.size())));
    EXPECT_EQ(Files(), QStringList { QStringLiteral("quorvelupdate") });
}

TEST_F(DownloadToFileTest, ALinkPlantedAtTheTargetIsNeverWrittenThrough)
{
    server.Serve(QStringLiteral("/p"), RandomBytes(10 * 1024, 6));
    const QString victim = dir.filePath(QStringLiteral("victim"));
    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("precious");
    file.close();
    // The program's and the version file's names, each a link to a file or to one not there yet.
    for (const char* name : { "quorvelupdate", "version.txt" }) {
        // Each of the two names is tried as a link to the existing victim and to a path that does
        // not exist yet; the download must fail, the link stay a link, the victim keep its text
        // and no "created" file appear.
        for (const QString& leadsTo : { victim, dir.filePath(QStringLiteral("created")) }) {
            SCOPED_TRACE(std::string(name) + " -> " + leadsTo.toStdString());
            const QString link = dir.filePath(QString::fromLatin1(name));
            ASSERT_TRUE(QFile::link(leadsTo, link));
            EXPECT_LT(DownloadToFile(Url("/p"), link, callback, {}), 0);
            EXPECT_TRUE(QFileInfo(link).isSymLink());
            EXPECT_EQ(ReadAllOrEmpty(victim), QByteArray("precious"));
            EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("created"))));
            QStringList entries
                = QDir(dir.path())
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            entries.sort();
            QStringList expected { QString::fromLatin1(name), QStringLiteral("victim") };
            expected.sort();
            EXPECT_EQ(entries, expected);
            // The link is removed so that the next pass can plant a new one under the same name.
            ASSERT_TRUE(QFile::remove(link));
        }
    }
}

TEST_F(DownloadToFileTest, FailuresLeaveNoFileAndKeepAnOlderOne)
{
    const QByteArray body = RandomBytes(200 * 1024, 2);
    const struct {
        LoopbackServer::Mode mode;
        HRESULT expected;
    } cases[] = {
        { LoopbackServer::Mode::NotFound, INET_E_RESOURCE_NOT_FOUND },
        { LoopbackServer::Mode::Cut, INET_E_DOWNLOAD_FAILURE },
        { LoopbackServer::Mode::StallAfterPart, INET_E_CONNECTION_TIMEOUT },
        { LoopbackServer::Mode::StallBeforeHeaders, INET_E_CONNECTION_TIMEOUT },
    };
    DownloadOptions options;
    // A 300 ms stall limit lets both stall modes end quickly.
    options.stallTimeoutMs = 300;
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.mode));
        QFile::remove(target);
        server.SetRoute(QStringLiteral("/p"), { c.mode, body });
        // Each failure mode maps to its own result code and leaves no file at all.
        EXPECT_EQ(DownloadToFile(Url("/p"), target, callback, options), c.expected);
        EXPECT_TRUE(Files().isEmpty()) << Files().join(QLatin1Char(' ')).toStdString();

        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        // With an older file at the target, the same failure must keep its content and add no
        // file.
        EXPECT_LT(DownloadToFile(Url("/p"), target, callback, options), 0);
        EXPECT_EQ(ReadAllOrEmpty(target), QByteArray("old"));
        EXPECT_EQ(Files().size(), 1);
    }
}

TEST_F(DownloadToFileTest, WriteCutShortByAFullDiskIsAFailure)
{
    // 5,000 bytes arrive whole, but the disk takes 4,096 per file: the download must fail and
    // leave neither the cut-off file under the target name nor a temporary file.
    const QByteArray body = RandomBytes(5000, 6);
    server.Serve(QStringLiteral("/p"), body);
    const int code = ExitCodeOfCappedChild(4096, [&] {
        const HRESULT hr = DownloadToFile(Url("/p"), target, callback, {});
        // The child's exit code carries the result: 0 for a failure, 1 for S_OK, 2 for another
        // success code.
        return hr == S_OK ? 1 : (SUCCEEDED(hr) ? 2 : 0);
    });
    EXPECT_EQ(code, 0) << "1: reported S_OK, 2: another success code";
    EXPECT_TRUE(Files().isEmpty()) << Files().join(QLatin1Char(' ')).toStdString();

    // An older file at the target stays as it was.
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    // Here the lambda returns 1 on S_OK, so 0 means the capped download failed.
    EXPECT_EQ(
        ExitCodeOfCappedChild(4096, [&] { return DownloadToFile(Url("/p"), target, callback, {}) == S_OK; }),
        0);
    EXPECT_EQ(ReadAllOrEmpty(target), QByteArray("old"));
    EXPECT_EQ(Files(), QStringList { QStringLiteral("quorvelupdate") });

    // Room enough: the same download arrives whole.
    EXPECT_EQ(ExitCodeOfCappedChild(
                  8192, [&] { return DownloadToFile(Url("/p"), target, callback, {}) == S_OK ? 0 : 1; }),
        0);
    // 8192 bytes per file hold the 5000-byte body, and the lambda above returned 0 only on S_OK,
    // so the whole body must now be at the target.
    EXPECT_EQ(ReadAllOrEmpty(target), body);
}

TEST_F(DownloadToFileTest, AbortRequestEndsAStalledDownloadPromptly)
{
    server.SetRoute(QStringLiteral("/p"), { LoopbackServer::Mode::StallAfterPart, RandomBytes(100000, 3) });
    // The abort is set only once the server has seen the request, so it hits a download already
    // stalled on the server.
    std::thread requester([this] {
        if (server.WaitForRequest(QStringLiteral("/p"), 20s))
            callback.abort = true;
    });
    QElapsedTimer timer;
    timer.start();
    const HRESULT hr = DownloadToFile(Url("/p"), target, callback, {}); // stall limit 60 s
    // Joined before the checks so the thread never outlives the callback it writes to.
    requester.join();
    EXPECT_EQ(hr, E_ABORT);
    EXPECT_LT(timer.elapsed(), 15000) << "the abort must not wait for the 60 s stall limit";
    EXPECT_TRUE(Files().isEmpty());
}

TEST_F(DownloadToFileTest, ProgressCallbackCanAbort)
{
    server.Serve(QStringLiteral("/p"), RandomBytes(100000, 4));
    callback.abortOnProgress = true;
    // The first progress notification answers E_ABORT, and that code is what the download returns.
    EXPECT_EQ(DownloadToFile(Url("/p"), target, callback, {}), E_ABORT);
    EXPECT_TRUE(Files().isEmpty());
}

TEST_F(DownloadToFileTest, AnswerLargerThanTheLimitIsRefused)
{
    server.Serve(QStringLiteral("/p"), RandomBytes(70000, 5));
    DownloadOptions options;
    options.maxBytes = 64 * 1024;
    EXPECT_LT(DownloadToFile(Url("/p"), target, callback, options), 0);
    EXPECT_TRUE(Files().isEmpty());
    // The limit is inclusive: exactly 70000 bytes pass, while 70000 under a limit of 65536 are
    // refused.
    options.maxBytes = 70000;
    EXPECT_EQ(DownloadToFile(Url("/p"), target, callback, options), S_OK);
}

TEST_F(DownloadToFileTest, OnlyWebAddressesAreFetched)
{
    // An ftp or file address, one without a scheme and an empty one are all refused as invalid
    // before any file is made.
    for (const char* url : { "ftp://127.0.0.1/p", "file:///etc/hostname", "127.0.0.1/p", "" })
        EXPECT_EQ(DownloadToFile(QString::fromLatin1(url), target, callback, {}), E_INVALIDARG) << url;
    EXPECT_TRUE(Files().isEmpty());
}

TEST(CheckConnectionTest, AnyAnswerOfTheServerCounts)
{
    LoopbackServer server;
    ASSERT_TRUE(server.IsListening());
    // "/" is not routed: the server answers 404, which still proves the connection.
    EXPECT_TRUE(CheckConnection(server.BaseUrl(), 5000, {}));
    // The check sends exactly one HEAD request to "/".
    EXPECT_EQ(server.CountRequests(QStringLiteral("HEAD"), QStringLiteral("/")), 1);
}

TEST(CheckConnectionTest, NoServerOrNoAnswerIsNotConnected)
{
    quint16 closedPort = 0;
    {
        LoopbackServer gone;
        // The server is destroyed at the end of this block, so its port is closed for the first
        // check.
        closedPort = gone.Port();
    }
    EXPECT_FALSE(CheckConnection(QStringLiteral("http://127.0.0.1:%1").arg(closedPort), 5000, {}));

    LoopbackServer silent;
    silent.SetRoute(QStringLiteral("/"), { LoopbackServer::Mode::StallBeforeHeaders, {} });
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(CheckConnection(silent.BaseUrl(), 300, {}));
    EXPECT_LT(timer.elapsed(), 15000);

    timer.restart();
    // A stop function that always returns true must end the check long before its 60 s limit.
    EXPECT_FALSE(CheckConnection(silent.BaseUrl(), 60000, [] { return true; }));
    EXPECT_LT(timer.elapsed(), 15000);

    EXPECT_FALSE(CheckConnection(QStringLiteral("not a url"), 300, {}));
}

} // namespace
