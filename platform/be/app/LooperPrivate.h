// Looper internals shared by the application and interface kits.
#ifndef BE_APP_LOOPER_PRIVATE_H
#define BE_APP_LOOPER_PRIVATE_H

#include <Locker.h>
#include <OS.h>

#include <atomic>

namespace BPrivate {

// The kits' internal request to draw a window's views again. Like B_QUIT_REQUESTED it always
// finds room in a looper's queue: a full queue must not cost a window its next picture.
enum { kMsgUpdateContent = '_UPD' };

// A looper's lock: the platform's re-entrant lock, plus what the looper needs beside it. It
// outlives the looper, so another thread can take it and then learn whether the looper
// still exists.
struct LooperLock {
    BLocker locker{"looper lock"};
    std::atomic<thread_id> ownerID{-1};
    // False once the looper is about to be destroyed; written with the lock held.
    bool alive = true;

    // A looper that quits while its quitter holds the lock goes with the lock still taken;
    // the last holder, who drops this, gives it back first.
    ~LooperLock()
    {
        while (locker.IsLocked())
            locker.Unlock();
    }

    bool Lock();
    void Unlock();
    bool IsLockedByCaller() const { return locker.IsLocked(); }
    int32 CountLocks() const { return locker.CountLocks(); }
    thread_id Owner() const { return ownerID.load(); }
};

// Waits until every looper thread has ended, at most timeout microseconds; true if all did.
bool wait_for_looper_threads(bigtime_t timeout);

} // namespace BPrivate

#endif
