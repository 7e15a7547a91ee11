/*
 * Implements a named lock that its holder may take repeatedly, built on a recursive pthread mutex.
 * Beside the mutex it records the owning thread and the nesting depth, which let Unlock ignore a
 * caller that does not hold the lock.
 */
#include <Locker.h>

#include <stdio.h>
#include <string.h>

BLocker::BLocker() : BLocker("some BLocker") {}

BLocker::BLocker(const char* lockName) : owner(), ownerValid(0), nesting(0)
{
    snprintf(name, sizeof(name), "%s", lockName != NULL ? lockName : "");
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

BLocker::~BLocker()
{
    pthread_mutex_destroy(&mutex);
}

bool BLocker::Lock()
{
    if (pthread_mutex_lock(&mutex) != 0)
        return false;
    // Only the outermost lock records the owner. The owner is stored before the flag, so a thread
    // that sees the flag set does not read an owner that was never written.
    if (nesting++ == 0) {
        pthread_t self = pthread_self();
        __atomic_store(&owner, &self, __ATOMIC_RELEASE);
        __atomic_store_n(&ownerValid, 1, __ATOMIC_RELEASE);
    }
    return true;
}

void BLocker::Unlock()
{
    if (!IsLocked())
        return; // not ours to give up
    // The flag is cleared while the mutex is still held; done later, it could wipe out the next
    // holder's mark.
    if (--nesting == 0)
        __atomic_store_n(&ownerValid, 0, __ATOMIC_RELEASE);
    pthread_mutex_unlock(&mutex);
}

const char* BLocker::Name() const
{
    return name;
}

bool BLocker::IsLocked() const
{
    // Only the holder can see its own thread here, so a racy read cannot give a false yes.
    if (__atomic_load_n(&ownerValid, __ATOMIC_ACQUIRE) == 0)
        return false;
    pthread_t holder;
    __atomic_load(&owner, &holder, __ATOMIC_ACQUIRE);
    return pthread_equal(holder, pthread_self()) != 0;
}

int32 BLocker::CountLocks() const
{
    return IsLocked() ? nesting : 0;
}
