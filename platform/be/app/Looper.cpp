/*
 * Gives each looper a message queue, a loop that dispatches one message at a time under the
 * looper's lock, and a shutdown that settles which thread deletes the object. PostMessage puts
 * copies into the queue, NextMessage takes them out, and RunLoop owns each one until its dispatch
 * is over. Two locks are at work: queueMutex guards the queue and the wake function, while the
 * shared LooperLock covers dispatch and the choice of who deletes. Holders of that second lock can
 * keep it after the looper has gone.
 */
#include <Looper.h>

#include <AppDefs.h>
#include <Message.h>

#include "LooperPrivate.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace BPrivate {

// The lock nests, so the owner is recorded only at the outermost level, when the count has just
// become 1.
bool LooperLock::Lock()
{
    if (!locker.Lock())
        return false;
    if (locker.CountLocks() == 1)
        ownerID = find_thread(NULL);
    return true;
}

void LooperLock::Unlock()
{
    if (!locker.IsLocked())
        return; // not the caller's to give up
    // Cleared before the last release: afterwards another thread may already have taken the lock
    // and stored its own id, which this would overwrite.
    if (locker.CountLocks() == 1)
        ownerID = -1;
    locker.Unlock();
}

namespace {

struct LiveThreads {
    std::mutex mutex;
    std::condition_variable ended;
    int32 count = 0;
};

// Allocated once and never destroyed, so a looper thread that ends while the process is exiting
// still finds a valid mutex and count.
LiveThreads& live_threads()
{
    static LiveThreads* threads = new LiveThreads;
    return *threads;
}

} // namespace

// Counts only threads started by BLooper::Run; a loop run on the caller's own thread, as
// BApplication does, is not waited for. Gives false on a timeout.
bool wait_for_looper_threads(bigtime_t timeout)
{
    LiveThreads& threads = live_threads();
    std::unique_lock<std::mutex> guard(threads.mutex);
    return threads.ended.wait_for(guard, std::chrono::microseconds(timeout),
        [&threads] { return threads.count == 0; });
}

} // namespace BPrivate

using BPrivate::live_threads;

struct BLooper::Private {
    std::shared_ptr<BPrivate::LooperLock> lock = std::make_shared<BPrivate::LooperLock>();

    std::mutex queueMutex;
    std::condition_variable queueChanged;
    std::deque<BMessage*> queue;
    int32 capacity;
    bool closed = false;

    std::atomic<bool> quitting{false};
    // Set by a thread that quits the looper from outside; it then joins and deletes.
    bool quitterDeletes = false;

    bool threadStarted = false;
    pthread_t thread;
    std::atomic<thread_id> threadID{-1};

    BMessage* current = NULL;
    std::vector<BHandler*> handlers;
    void (*wake)() = NULL;

    // Messages still queued when the looper goes were never delivered, and the queue owns them.
    ~Private()
    {
        for (BMessage* message : queue)
            delete message;
    }
};

BLooper::BLooper(const char* name, int32, int32 portCapacity)
    : BHandler(name), looperData(new Private)
{
    looperData->capacity = portCapacity > 0 ? portCapacity : B_LOOPER_PORT_DEFAULT_CAPACITY;
    // The looper is its own first handler, so it starts out at index 0 of HandlerAt.
    AddHandler(this);
}

BLooper::~BLooper()
{
    {
        std::lock_guard<std::mutex> guard(looperData->queueMutex);
        looperData->closed = true;
    }
    // Handlers are detached, not deleted. The looper's own entry is among them.
    for (BHandler* handler : looperData->handlers)
        handler->looper = NULL;
    looperData->handlers.clear();
    delete looperData;
    looperData = NULL;
}

thread_id BLooper::Run()
{
    if (looperData->threadStarted)
        return B_ALREADY_RUNNING;
    BPrivate::LiveThreads& threads = live_threads();
    {
        // Counted before the thread exists, so wait_for_looper_threads cannot miss one that is
        // just starting; a failed creation takes the count back.
        std::lock_guard<std::mutex> guard(threads.mutex);
        threads.count++;
    }
    // Set ahead of creation because the new thread may reach Quit at once, and Quit deletes the
    // looper on the spot while this is false.
    looperData->threadStarted = true;
    if (pthread_create(&looperData->thread, NULL, ThreadEntry, this) != 0) {
        looperData->threadStarted = false;
        std::lock_guard<std::mutex> guard(threads.mutex);
        threads.count--;
        threads.ended.notify_all();
        return B_ERROR;
    }
    // The thread publishes its id as it starts; wait for it so that Thread() is right.
    while (looperData->threadID.load() < 0)
        snooze(100);
    return looperData->threadID.load();
}

void* BLooper::ThreadEntry(void* data)
{
    BLooper* looper = (BLooper*)data;
    looper->looperData->threadID = find_thread(NULL);
    looper->RunLoop();

    // A reference of its own keeps the lock valid after the looper is deleted below.
    std::shared_ptr<BPrivate::LooperLock> lock = looper->looperData->lock;
    lock->Lock();
    // Read under the lock, under which a quitter on another thread sets it. Either that thread
    // joins and deletes, or this one marks the looper dead, detaches itself since nobody will join
    // it, and deletes.
    bool quitterDeletes = looper->looperData->quitterDeletes;
    if (!quitterDeletes)
        lock->alive = false;
    lock->Unlock();
    if (!quitterDeletes) {
        pthread_detach(pthread_self());
        delete looper;
    }
    BPrivate::LiveThreads& threads = live_threads();
    std::lock_guard<std::mutex> guard(threads.mutex);
    threads.count--;
    threads.ended.notify_all();
    return NULL;
}

void BLooper::RunLoop()
{
    // Tested before each message, so those still queued once quitting is set are normally dropped,
    // not dispatched.
    while (!IsQuitting()) {
        BMessage* message = NextMessage();
        if (message == NULL)
            break;
        std::unique_ptr<BMessage> owned(message);
        // Taken only for the dispatch: while NextMessage waits, other threads can have the lock.
        Lock();
        looperData->current = message;
        DispatchMessage(message, this);
        looperData->current = NULL;
        Unlock();
    }
}

// Ends the looper in one of four ways: one never started is deleted at once; on its own thread
// only the flag is set, and ThreadEntry deletes it later; if it is already quitting, the caller
// just gives up the lock; otherwise the caller stops the thread, joins it and deletes. A caller on
// another thread must hold the lock, and must not use the looper afterwards.
void BLooper::Quit()
{
    Private* data = looperData;
    if (!data->threadStarted) {
        data->lock->alive = false;
        delete this;
        return;
    }
    if (pthread_equal(pthread_self(), data->thread)) {
        SetQuitting();
        return;
    }
    // Another thread: it holds the lock, so the looper's thread is between messages.
    if (data->quitting.load()) {
        // Already on its way out; its own thread finishes the job.
        while (data->lock->IsLockedByCaller())
            data->lock->Unlock();
        return;
    }
    // Claimed before the lock is released, so that ThreadEntry sees it and leaves the deletion to
    // this thread.
    data->quitterDeletes = true;
    data->lock->alive = false;
    SetQuitting();
    std::shared_ptr<BPrivate::LooperLock> lock = data->lock;
    // Every nested level must go. If the caller locked twice and released once, the looper's
    // thread would block on the lock and the join would never return.
    while (lock->IsLockedByCaller())
        lock->Unlock();
    pthread_join(data->thread, NULL);
    delete this;
}

bool BLooper::QuitRequested()
{
    return true;
}

status_t BLooper::PostMessage(uint32 command)
{
    BMessage message(command);
    return PostMessage(&message);
}

status_t BLooper::PostMessage(BMessage* message)
{
    if (message == NULL)
        return B_BAD_VALUE;
    // The caller keeps its message; the queue gets this copy, which is freed again on each early
    // return below.
    std::unique_ptr<BMessage> copy(new BMessage(*message));
    void (*wake)();
    {
        // Once the message is queued the looper may handle it and be gone, so nothing of
        // it is touched after the queue's lock is given up.
        std::lock_guard<std::mutex> guard(looperData->queueMutex);
        if (looperData->closed || looperData->quitting.load())
            return B_ERROR;
        // Requests to quit and to redraw always find room.
        bool urgent =
            message->what == B_QUIT_REQUESTED || message->what == BPrivate::kMsgUpdateContent;
        if (!urgent && (int32)looperData->queue.size() >= looperData->capacity)
            return B_WOULD_BLOCK;
        looperData->queue.push_back(copy.release());
        looperData->queueChanged.notify_one();
        wake = looperData->wake;
    }
    if (wake != NULL)
        wake();
    return B_OK;
}

void BLooper::SetWakeFunction(void (*wake)())
{
    std::lock_guard<std::mutex> guard(looperData->queueMutex);
    looperData->wake = wake;
}

// Never blocks, giving NULL on an empty queue, so a NextMessage that waits elsewhere can poll it.
// The caller owns the result.
BMessage* BLooper::TakeMessage()
{
    std::lock_guard<std::mutex> guard(looperData->queueMutex);
    if (looperData->queue.empty())
        return NULL;
    BMessage* message = looperData->queue.front();
    looperData->queue.pop_front();
    return message;
}

BMessage* BLooper::NextMessage()
{
    std::unique_lock<std::mutex> guard(looperData->queueMutex);
    looperData->queueChanged.wait(guard,
        [this] { return !looperData->queue.empty() || looperData->quitting.load(); });
    // Empty here means quitting. A message still queued at that point is handed out first.
    if (looperData->queue.empty())
        return NULL;
    BMessage* message = looperData->queue.front();
    looperData->queue.pop_front();
    return message;
}

bool BLooper::IsQuitting() const
{
    return looperData->quitting.load();
}

void BLooper::SetQuitting()
{
    void (*wake)();
    {
        std::lock_guard<std::mutex> guard(looperData->queueMutex);
        // Set under queueMutex although it is atomic: otherwise a waiter that had just tested it
        // could go to sleep after the notification and miss it.
        looperData->quitting = true;
        looperData->queueChanged.notify_all();
        wake = looperData->wake;
    }
    if (wake != NULL)
        wake();
}

void BLooper::DispatchMessage(BMessage* message, BHandler* handler)
{
    if (message->what == B_QUIT_REQUESTED && handler == this) {
        // On the looper's own thread Quit only sets the flag, so RunLoop can still finish with
        // this message and release the lock.
        if (QuitRequested())
            Quit();
        return;
    }
    if (handler != NULL)
        handler->MessageReceived(message);
}

void BLooper::MessageReceived(BMessage* message)
{
    BHandler::MessageReceived(message);
}

BMessage* BLooper::CurrentMessage() const
{
    // NULL outside a dispatch. RunLoop deletes the message afterwards, so the pointer must not be
    // kept.
    return looperData->current;
}

bool BLooper::Lock()
{
    return looperData->lock->Lock();
}

void BLooper::Unlock()
{
    looperData->lock->Unlock();
}

bool BLooper::IsLocked() const
{
    return looperData->lock->IsLockedByCaller();
}

thread_id BLooper::LockingThread() const
{
    return looperData->lock->Owner();
}

int32 BLooper::CountLocks() const
{
    return looperData->lock->CountLocks();
}

// For threads that may outlast the looper: they take this lock first, then test alive before using
// the looper.
std::shared_ptr<BPrivate::LooperLock> BLooper::SharedLock() const
{
    return looperData->lock;
}

thread_id BLooper::Thread() const
{
    return looperData->threadID.load();
}

void BLooper::AddHandler(BHandler* handler)
{
    // A handler that already has a looper, even this one, is left alone, so none is listed twice.
    if (handler == NULL || handler->looper != NULL)
        return;
    handler->looper = this;
    looperData->handlers.push_back(handler);
}

bool BLooper::RemoveHandler(BHandler* handler)
{
    auto& handlers = looperData->handlers;
    auto found = std::find(handlers.begin(), handlers.end(), handler);
    if (found == handlers.end())
        return false;
    handlers.erase(found);
    handler->looper = NULL;
    return true;
}

int32 BLooper::CountHandlers() const
{
    return (int32)looperData->handlers.size();
}

BHandler* BLooper::HandlerAt(int32 index) const
{
    if (index < 0 || index >= CountHandlers())
        return NULL;
    return looperData->handlers[index];
}
