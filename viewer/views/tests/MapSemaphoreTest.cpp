// The map view's per-user named locks: exclusive between holders, bounded waits, stop requests,
// and nothing left taken when a holder goes.
#include "views/MapSemaphore.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <thread>
#include <unistd.h>

TEST(MapSemaphoreTest, OneHolderAtATimeWithBoundedWaits)
{
    const QString name = QStringLiteral("TEST_%1").arg(::getpid());
    MapSemaphore a(name);
    MapSemaphore b(name);
    ASSERT_TRUE(a.Acquire(1000));
    EXPECT_TRUE(a.IsHeld());

    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(b.Acquire(200));
    EXPECT_GE(clock.elapsed(), 190);
    EXPECT_LT(clock.elapsed(), 5000);

    // A stop request ends the wait early.
    std::atomic<bool> stop { true };
    clock.restart();
    EXPECT_FALSE(b.Acquire(10000, &stop));
    EXPECT_LT(clock.elapsed(), 5000);

    // Released by another thread while b waits: b gets it.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        a.Release();
    });
    EXPECT_TRUE(b.Acquire(10000));
    releaser.join();
    b.Release();

    // A holder that goes away leaves the lock free.
    {
        MapSemaphore c(name);
        ASSERT_TRUE(c.Acquire(1000));
    }
    EXPECT_TRUE(a.Acquire(0));
    a.Release();
}

TEST(MapSemaphoreTest, LockFileIsTheUsersOwn)
{
    const QString path = MapSemaphore::LockPath(QStringLiteral("SEM_1"));
    EXPECT_TRUE(path.contains(QString::number(::getuid()))) << path.toStdString();
    MapSemaphore s(QStringLiteral("SEM_1"));
    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(QFileInfo(path).permissions()
            & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
        QFile::Permissions());
}
