// Looper internals shared by the application and interface kits.
#ifndef BE_APP_LOOPER_PRIVATE_H
#define BE_APP_LOOPER_PRIVATE_H

#include <OS.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <pthread.h>

namespace BPrivate {

// A looper's lock. It outlives the looper, so another thread can take it and then learn
// whether the looper still exists.
struct LooperLock {
    std::mutex mutex;
    std::condition_variable released;
    bool held = false;
    pthread_t owner;
    thread_id ownerID = -1;
    int32 count = 0;
    // False once the looper is about to be destroyed; written with the lock held.
    bool alive = true;

    bool Lock();
    void Unlock();
    bool IsLockedByCaller();
    int32 CountLocks();
    thread_id Owner();
};

// Waits until every looper thread has ended, at most timeout microseconds; true if all did.
bool wait_for_looper_threads(bigtime_t timeout);

} // namespace BPrivate

#endif
