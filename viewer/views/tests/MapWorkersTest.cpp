// The map's workers run on the viewer's worker owner: a stop of the owner ends each of their
// waits early, and a worker stopped that way posts nothing. Every wait here is far longer than the
// test waits for the worker to end, so a worker that does not hear the stop fails the test.
#include "views/MapWorkers.h"
#include "views/MapSemaphore.h"

#include "platform/Message.h"
#include "platform/media/WorkerThreads.h"

#include <QCoreApplication>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <future>
#include <vector>

namespace
{

constexpr int kEndWaitMs = 20000; // how long a stopped worker may take to end, on a busy machine
constexpr int kLongWaitMs = 60000; // a worker's own wait, never reached in these tests

// Records the messages posted to it.
class Inbox : public QObject
{
public:
    bool event(QEvent* e) override
    {
        if (e->type() != platform::MessageEvent::EventType())
            return QObject::event(e);
        messages.push_back(static_cast<platform::MessageEvent*>(e)->Message());
        return true;
    }
    std::vector<UINT> messages;
};

// The workers' locks are shared by every viewer of the user, test processes running side by side
// included: each test takes them in a runtime folder of its own.
class PrivateLocks
{
public:
    PrivateLocks()
        : m_old(qgetenv("XDG_RUNTIME_DIR"))
        , m_had(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
    {
        // A temporary folder is made private (0700), as a runtime folder must be.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));
    }
    ~PrivateLocks()
    {
        if (m_had)
            qputenv("XDG_RUNTIME_DIR", m_old);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }
    PrivateLocks(const PrivateLocks&) = delete;
    PrivateLocks& operator=(const PrivateLocks&) = delete;
    bool Active() const
    {
        return m_dir.isValid() && MapSemaphore::LockPath(QStringLiteral("SEM_1")).startsWith(m_dir.path());
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_old;
    bool m_had;
};

// Another viewer holding one of the locks.
struct HeldLock {
    explicit HeldLock(const char* name)
        : lock(QString::fromLatin1(name))
    {
    }
    MapSemaphore lock;
};

bool WorkersEnd()
{
    return QTest::qWaitFor([] { return RunningMapWorkers() == 0; }, kEndWaitMs);
}

} // namespace

TEST(MapWorkersTest, TheOwnersStopEndsEveryWaitOfAWorkerAndNothingIsPosted)
{
    const PrivateLocks locks;
    ASSERT_TRUE(locks.Active());
    ASSERT_TRUE(WorkersEnd());
    struct Case {
        const char* what;
        bool holdLock; // another viewer holds the checker's lock: the checker waits for its turn
    };
    const Case cases[] = {
        { "waiting for its turn", true },
        { "waiting for the loading page", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Inbox inbox;
        HeldLock other("SEM_2");
        if (c.holdLock) {
            ASSERT_TRUE(other.lock.Acquire(1000));
        }
        ConnectivityRequest request;
        request.mailbox = std::make_shared<MapMailbox>(&inbox);
        request.pageComplete = std::make_shared<std::atomic<int>>(0); // the page never completes
        request.stop = std::make_shared<std::atomic<bool>>(false); // the view never stops it
        request.serial = 1;
        request.ownHost = true; // a verdict without a network test
        request.semaphoreWaitMs = kLongWaitMs;
        StartConnectivityChecker(request);
        ASSERT_EQ(RunningMapWorkers(), 1);
        platform::media::WorkerThreads::Instance().RequestStop();
        EXPECT_TRUE(WorkersEnd());
        QCoreApplication::processEvents();
        // Without the stop the checker would post its verdict after the page's 5 seconds.
        EXPECT_TRUE(inbox.messages.empty());
        request.mailbox->Close();
    }
}

TEST(MapWorkersTest, APositionWorkerStoppedWhileWaitingForItsTurnPostsNothing)
{
    const PrivateLocks locks;
    ASSERT_TRUE(locks.Active());
    ASSERT_TRUE(WorkersEnd());
    Inbox inbox;
    HeldLock other("SEM_1");
    ASSERT_TRUE(other.lock.Acquire(1000));
    auto mailbox = std::make_shared<MapMailbox>(&inbox);
    auto job = std::make_shared<PositionJob>();
    job->serial = 7;
    StartPositionWorker(mailbox, job);
    ASSERT_EQ(RunningMapWorkers(), 1);
    platform::media::WorkerThreads::Instance().RequestStop();
    EXPECT_TRUE(WorkersEnd());
    QCoreApplication::processEvents();
    // Its turn would have come after 3 seconds, with its calls posted.
    EXPECT_TRUE(inbox.messages.empty());
    mailbox->Close();
}

TEST(MapWorkersTest, APositionWorkerHandsItsCallsOverAndWaitsForThemOrForAStop)
{
    const PrivateLocks locks;
    ASSERT_TRUE(locks.Active());
    ASSERT_TRUE(WorkersEnd());
    Inbox inbox;
    auto mailbox = std::make_shared<MapMailbox>(&inbox);

    // The view takes the calls and reports them handed to the page: the worker ends.
    auto taken = std::make_shared<PositionJob>();
    taken->serial = 1;
    StartPositionWorker(mailbox, taken);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !inbox.messages.empty(); }, kEndWaitMs));
    EXPECT_EQ(inbox.messages.front(), WM_MAP_POSITION);
    taken->Finish();
    EXPECT_TRUE(WorkersEnd());

    // Nobody takes them: the owner's stop ends the hand-over wait (5 seconds of its own).
    inbox.messages.clear();
    auto left = std::make_shared<PositionJob>();
    left->serial = 2;
    StartPositionWorker(mailbox, left);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !inbox.messages.empty(); }, kEndWaitMs));
    platform::media::WorkerThreads::Instance().RequestStop();
    EXPECT_TRUE(WorkersEnd());
    mailbox->Close();
}

TEST(MapWorkersTest, TheHandOverWaitEndsOnFinishOnTheViewsStopAndOnAStopFlag)
{
    // A wait far longer than the test's: each way out must end it.
    struct Case {
        const char* what;
        bool finished; // what the wait answers
        std::function<void(PositionJob&, std::atomic<bool>&)> release;
    };
    const Case cases[] = {
        { "finished", true, [](PositionJob& job, std::atomic<bool>&) { job.Finish(); } },
        { "the view stops it", false, [](PositionJob& job, std::atomic<bool>&) { job.Stop(); } },
        { "the owner stops it", false, [](PositionJob&, std::atomic<bool>& stop) { stop = true; } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PositionJob job;
        std::atomic<bool> stop { false };
        std::promise<void> waiting;
        auto answer = std::async(std::launch::async, [&] {
            waiting.set_value();
            return job.WaitFinished(kLongWaitMs, &stop);
        });
        waiting.get_future().wait();
        c.release(job, stop);
        ASSERT_EQ(answer.wait_for(std::chrono::milliseconds(kEndWaitMs)), std::future_status::ready);
        EXPECT_EQ(answer.get(), c.finished);
    }
    // Without a flag and with nothing happening, the wait ends at its own bound.
    PositionJob idle;
    EXPECT_FALSE(idle.WaitFinished(20));
}
