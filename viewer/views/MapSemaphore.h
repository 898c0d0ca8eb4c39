#pragma once
// A named lock shared by every viewer of one user, in place of the map view's named semaphores
// "SEM_1" and "SEM_2" (count 1). It is an advisory lock on a file in the user's runtime folder:
// the system drops it with the process that holds it, so a viewer that crashes while holding it
// leaves nothing taken, and other users' viewers never share it.
//
// Every wait is bounded and can be cut short by a stop request; nobody can hang on it.

#include <QString>

#include <atomic>
#include <functional>

class MapSemaphore
{
public:
    // name: "SEM_1" or "SEM_2"; the file name also carries the user id.
    explicit MapSemaphore(const QString& name);
    ~MapSemaphore();
    MapSemaphore(const MapSemaphore&) = delete;
    MapSemaphore& operator=(const MapSemaphore&) = delete;

    // Waits at most timeoutMs (polling every 10 ms) and gives up early when stop becomes true.
    // True when the lock is now held by this object.
    bool Acquire(int timeoutMs, const std::atomic<bool>* stop = nullptr);
    // The same, giving up early when stopped() answers true.
    bool Acquire(int timeoutMs, const std::function<bool()>& stopped);
    void Release();
    bool IsHeld() const { return m_held; }

    // Where the lock files live (for tests).
    static QString LockPath(const QString& name);

private:
    int m_fd = -1;
    bool m_held = false;
};
