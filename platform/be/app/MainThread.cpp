// The main thread's task queue and its wait, inside the event source once one is installed.
#include "MainThread.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <mutex>

namespace BPrivate {

namespace {

struct MainQueue {
    std::mutex mutex;
    std::condition_variable wakeup;
    std::deque<std::function<void()>> tasks;
    bool wakePending = false;
    // Set on the main thread once a kit serves a display; from then on the main thread
    // waits inside the source, which only its own wake-up can interrupt.
    EventSource* source = NULL;
};

MainQueue& main_queue()
{
    static MainQueue* queue = new MainQueue;
    return *queue;
}

} // namespace

bool MainThread::IsCurrent()
{
    return syscall(SYS_gettid) == getpid();
}

void MainThread::Wake()
{
    MainQueue& queue = main_queue();
    EventSource* nudge = NULL;
    {
        std::lock_guard<std::mutex> lock(queue.mutex);
        // One wake-up of the source per wait is enough; more would only fill its pipe.
        if (!queue.wakePending)
            nudge = queue.source;
        queue.wakePending = true;
    }
    queue.wakeup.notify_one();
    if (nudge != NULL)
        nudge->Awake();
}

void MainThread::Post(std::function<void()> task)
{
    {
        MainQueue& queue = main_queue();
        std::lock_guard<std::mutex> lock(queue.mutex);
        queue.tasks.push_back(std::move(task));
    }
    Wake();
}

void MainThread::RunPending()
{
    MainQueue& queue = main_queue();
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard<std::mutex> lock(queue.mutex);
            if (queue.tasks.empty())
                return;
            task = std::move(queue.tasks.front());
            queue.tasks.pop_front();
        }
        task();
    }
}

void MainThread::Wait()
{
    MainQueue& queue = main_queue();
    std::unique_lock<std::mutex> lock(queue.mutex);
    if (queue.source == NULL) {
        queue.wakeup.wait(lock, [&queue] { return queue.wakePending || queue.source != NULL; });
        queue.wakePending = false;
        return;
    }
    if (queue.wakePending) {
        queue.wakePending = false;
        return;
    }
    EventSource* source = queue.source;
    lock.unlock();
    source->WaitForEvents();
    lock.lock();
    queue.wakePending = false;
}

void MainThread::ServeEvents(EventSource* source)
{
    MainQueue& queue = main_queue();
    std::lock_guard<std::mutex> lock(queue.mutex);
    queue.source = source;
}

} // namespace BPrivate
