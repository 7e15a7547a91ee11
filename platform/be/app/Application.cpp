/*
 * Runs the main thread's message loop and brings down the program's windows. Windows are listed
 * with their looper and its shared lock under windowsMutex; both quitting paths copy entries out,
 * take that lock and test alive before they touch the looper, which may have gone meanwhile.
 * windowsMutex is never held while a window quits, because UnregisterWindow needs it too. On the
 * main thread, NextMessage alternates between toolkit tasks and the looper's queue.
 */
#include <Application.h>

#include <AppDefs.h>
#include <Message.h>

#include "LooperPrivate.h"
#include "MainThread.h"

#include <string.h>
#include <strings.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

BApplication* be_app = NULL;

namespace {

// How long the application waits for window threads to finish when it goes.
const bigtime_t kWindowThreadsTimeout = 10 * 1000000;

// Case is ignored in the prefix, and something must follow it: "application/" alone fails because
// the character at index 12 is NUL. A matching prefix proves there are 12 characters, so reading
// index 12 stays inside the string.
bool is_application_signature(const char* signature)
{
    static const char kSupertype[] = "application/";
    return signature != NULL && strncasecmp(signature, kSupertype, sizeof(kSupertype) - 1) == 0 &&
        signature[sizeof(kSupertype) - 1] != '\0';
}

// A window as the application knows it: the looper it is, and that looper's lock, which
// outlives the window.
struct WindowEntry {
    BWindow* window;
    BLooper* looper;
    std::shared_ptr<BPrivate::LooperLock> lock;
};

} // namespace

struct BApplication::Private {
    std::string signature;
    status_t initStatus = B_OK;
    std::mutex windowsMutex;
    std::vector<WindowEntry> windows;
};

BApplication::BApplication(const char* signature) : BApplication(signature, NULL) {}

BApplication::BApplication(const char* signature, status_t* error)
    : BLooper(signature), appData(new Private)
{
    // The main thread sleeps in MainThread::Wait, not on the looper's own condition variable, so a
    // post has to wake it there.
    SetWakeFunction(BPrivate::MainThread::Wake);
    appData->signature = signature != NULL ? signature : "";
    if (!is_application_signature(signature))
        appData->initStatus = B_BAD_VALUE;
    else if (be_app != NULL)
        appData->initStatus = B_ALREADY_RUNNING;
    // An object with a bad signature still becomes be_app when there is none; a second object
    // leaves the first in place.
    if (be_app == NULL)
        be_app = this;
    if (error != NULL)
        *error = appData->initStatus;
}

BApplication::~BApplication()
{
    QuitWindows();
    BPrivate::wait_for_looper_threads(kWindowThreadsTimeout);
    if (BPrivate::MainThread::IsCurrent())
        BPrivate::MainThread::RunPending();
    if (be_app == this)
        be_app = NULL;
    delete appData;
}

status_t BApplication::InitCheck() const
{
    return appData->initStatus;
}

const char* BApplication::Signature() const
{
    return appData->signature.c_str();
}

thread_id BApplication::Run()
{
    ReadyToRun();
    RunLoop();
    // Windows that went meanwhile leave toolkit work behind.
    if (BPrivate::MainThread::IsCurrent())
        BPrivate::MainThread::RunPending();
    return find_thread(NULL);
}

// Replaces BLooper::Quit, which deletes a looper that never started a thread of its own. Run uses
// the caller's thread, so that would destroy the object inside its own loop.
void BApplication::Quit()
{
    SetQuitting();
}

bool BApplication::QuitRequested()
{
    std::vector<WindowEntry> windows;
    {
        std::lock_guard<std::mutex> guard(appData->windowsMutex);
        windows = appData->windows;
    }
    for (WindowEntry& entry : windows) {
        entry.lock->Lock();
        if (!entry.lock->alive) {
            entry.lock->Unlock();
            continue;
        }
        if (!entry.looper->QuitRequested()) {
            entry.lock->Unlock();
            return false;
        }
        // Called from another thread, BLooper::Quit gives the lock back itself, hence no Unlock
        // here. Windows quit before a later one refuses are not brought back.
        entry.looper->Quit();
    }
    return true;
}

void BApplication::ReadyToRun() {}

int32 BApplication::CountWindows() const
{
    std::lock_guard<std::mutex> guard(appData->windowsMutex);
    return (int32)appData->windows.size();
}

BWindow* BApplication::WindowAt(int32 index) const
{
    std::lock_guard<std::mutex> guard(appData->windowsMutex);
    if (index < 0 || index >= (int32)appData->windows.size())
        return NULL;
    return appData->windows[index].window;
}

// Serves the main thread's toolkit tasks and events while it waits for a message.
BMessage* BApplication::NextMessage()
{
    if (!BPrivate::MainThread::IsCurrent())
        return BLooper::NextMessage();
    for (;;) {
        BPrivate::MainThread::RunPending();
        if (BMessage* message = TakeMessage())
            return message;
        if (IsQuitting())
            return NULL;
        // A post made since TakeMessage found nothing is not lost: it leaves wakePending set, and
        // Wait then returns at once.
        BPrivate::MainThread::Wait();
    }
}

void BApplication::RegisterWindow(BWindow* window, BLooper* looper)
{
    std::lock_guard<std::mutex> guard(appData->windowsMutex);
    appData->windows.push_back({window, looper, looper->SharedLock()});
}

void BApplication::UnregisterWindow(BWindow* window)
{
    std::lock_guard<std::mutex> guard(appData->windowsMutex);
    for (auto entry = appData->windows.begin(); entry != appData->windows.end(); ++entry) {
        if (entry->window == window) {
            appData->windows.erase(entry);
            return;
        }
    }
}

// Quits every window that is left, without asking.
void BApplication::QuitWindows()
{
    for (;;) {
        WindowEntry entry;
        {
            std::lock_guard<std::mutex> guard(appData->windowsMutex);
            if (appData->windows.empty())
                return;
            entry = appData->windows.front();
        }
        entry.lock->Lock();
        if (entry.lock->alive) {
            entry.looper->Quit();
        } else {
            entry.lock->Unlock();
            // Without this, a dead looper's entry still at the front would come up again on every
            // pass.
            UnregisterWindow(entry.window);
        }
    }
}
