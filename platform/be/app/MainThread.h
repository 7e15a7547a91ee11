// The program's main thread (the one that started the process) and what it serves: a queue
// of tasks that any thread may post and, once a kit plugs one in, a source of events that it
// waits in between tasks.
//
// The application kit owns the queue and the wait; it knows the event source only through
// EventSource below. The interface kit's toolkit installs itself as the source when it opens
// a display, so the application serves the display without knowing the interface kit.
#ifndef BE_APP_MAIN_THREAD_H
#define BE_APP_MAIN_THREAD_H

#include <functional>

namespace BPrivate {

// What the main thread waits in besides its own queue.
class EventSource {
public:
    // Main thread only: blocks until the source has an event to serve or Awake is called.
    virtual void WaitForEvents() = 0;
    // Any thread: interrupts WaitForEvents.
    virtual void Awake() = 0;

protected:
    ~EventSource() {}
};

namespace MainThread {
bool IsCurrent();
// Queues a task for the main thread and wakes it.
void Post(std::function<void()> task);
// Wakes the main thread from Wait.
void Wake();
// Main thread only: runs every queued task.
void RunPending();
// Main thread only: waits until something is posted or the event source has events to serve.
void Wait();
// Main thread only, called by the kit that serves a display once it does: from then on Wait
// waits inside source, which only its own Awake can interrupt.
void ServeEvents(EventSource* source);
} // namespace MainThread

} // namespace BPrivate

#endif
