// A named lock that the thread holding it may take again.
#ifndef _LOCKER_H
#define _LOCKER_H

#include <SupportDefs.h>

#include <pthread.h>

class BLocker {
public:
    BLocker();
    explicit BLocker(const char* name);
    ~BLocker();

    // Blocks until the lock is held by the calling thread; true on success.
    bool Lock();
    // Gives up one level of holding; the lock is free after as many Unlock as Lock calls.
    void Unlock();

    const char* Name() const;
    bool IsLocked() const;    // held by the calling thread
    int32 CountLocks() const; // nesting depth, as seen by the holder

private:
    BLocker(const BLocker&);
    BLocker& operator=(const BLocker&);

    char name[64];
    pthread_mutex_t mutex;
    // Written by the holder only, read atomically by anyone.
    pthread_t owner;
    int32 ownerValid;
    int32 nesting;
};

// Holds a BLocker for the lifetime of a scope.
class BAutolock {
public:
    explicit BAutolock(BLocker& locker) : locker(locker), locked(locker.Lock()) {}
    explicit BAutolock(BLocker* locker) : locker(*locker), locked(locker->Lock()) {}
    ~BAutolock()
    {
        if (locked)
            locker.Unlock();
    }
    bool IsLocked() const { return locked; }

private:
    BAutolock(const BAutolock&);
    BAutolock& operator=(const BAutolock&);

    BLocker& locker;
    bool locked;
};

#endif
