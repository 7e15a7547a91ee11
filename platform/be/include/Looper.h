// A thread with a message queue that dispatches each message to a handler.
#ifndef _LOOPER_H
#define _LOOPER_H

#include <Handler.h>
#include <OS.h>

#include <memory>

class BMessage;

namespace BPrivate {
struct LooperLock;
}

#define B_LOOPER_PORT_DEFAULT_CAPACITY 200

class BLooper : public BHandler {
public:
    explicit BLooper(const char* name = NULL, int32 priority = B_NORMAL_PRIORITY,
        int32 portCapacity = B_LOOPER_PORT_DEFAULT_CAPACITY);
    // Only Quit destroys a looper that has been run.
    virtual ~BLooper();

    // Starts the looper's own thread, which receives messages until the looper quits.
    virtual thread_id Run();
    // Ends the loop and destroys the looper. On the looper's own thread this takes effect
    // once the current message is handled; another thread must hold the lock, and Quit
    // returns when the looper's thread has ended.
    virtual void Quit();
    // Asked before a B_QUIT_REQUESTED message quits the looper; the default allows it.
    virtual bool QuitRequested();

    // Queues a copy of the message. B_WOULD_BLOCK when the queue is full, B_BAD_VALUE for a
    // null message, B_ERROR once the looper has quit.
    status_t PostMessage(uint32 command);
    status_t PostMessage(BMessage* message);

    // B_QUIT_REQUESTED asks QuitRequested and quits; everything else goes to the handler.
    virtual void DispatchMessage(BMessage* message, BHandler* handler);
    virtual void MessageReceived(BMessage* message);
    // The message being dispatched, or NULL.
    BMessage* CurrentMessage() const;

    // The looper's lock, which the looper's thread holds while it handles a message. The
    // holder may take it again.
    bool Lock();
    void Unlock();
    bool IsLocked() const; // by the calling thread
    thread_id LockingThread() const;
    int32 CountLocks() const;

    thread_id Thread() const;

    void AddHandler(BHandler* handler);
    bool RemoveHandler(BHandler* handler);
    int32 CountHandlers() const;
    BHandler* HandlerAt(int32 index) const;

protected:
    // Hands back the next queued message, waiting for one; NULL when the queue was closed.
    // An application overrides it to serve the display while it waits.
    virtual BMessage* NextMessage();
    // Takes a queued message without waiting; NULL when there is none.
    BMessage* TakeMessage();
    // A function, touching no looper, that is called after each message is queued; the
    // application's wakes the main thread.
    void SetWakeFunction(void (*wake)());
    // Runs the loop on the calling thread until the looper is told to quit.
    void RunLoop();
    bool IsQuitting() const;
    // Marks the loop to end after the current message and wakes a waiting loop.
    void SetQuitting();

private:
    friend class BWindow;
    friend class BApplication;
    struct Private;

    BLooper(const BLooper&);
    BLooper& operator=(const BLooper&);

    static void* ThreadEntry(void* looper);
    // The lock, which stays valid after the looper is gone.
    std::shared_ptr<BPrivate::LooperLock> SharedLock() const;

    Private* looperData;
};

#endif
