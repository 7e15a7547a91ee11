/*
 * Runs the application's message loop on the thread that calls Run() and keeps the list of open
 * windows. On the main thread the loop alternates between toolkit work and messages, and sleeps in
 * MainThread::Wait when there is neither. The window list has its own mutex and holds each
 * window's lock beside its pointer, so that a window can be checked for being alive before it is
 * touched. Destruction quits the windows first and frees the shared data last.
 */
#include <Application.h>

#include <AppDefs.h>
#include <Message.h>
#include <Window.h>

#include "../interface/Backend.h"
#include "LooperPrivate.h"

#include <string.h>
#include <strings.h>

#include <string>
#include <utility>
#include <vector>

BApplication* be_app = NULL;

namespace {

// How long the application waits for window threads to finish when it goes.
const bigtime_t kWindowThreadsTimeout = 10 * 1000000;

// Case does not matter, and something must follow the 12 characters of the supertype:
// "application/x-demo" passes, while "application/" fails because its character at index 12 is the
// terminator.
bool is_application_signature(const char* signature)
{
    static const char kSupertype[] = "application/";
    return signature != NULL && strncasecmp(signature, kSupertype, sizeof(kSupertype) - 1) == 0 &&
        signature[sizeof(kSupertype) - 1] != '\0';
}

} // namespace

struct BApplication::Private {
    std::string signature;
    status_t initStatus = B_OK;
    std::mutex windowsMutex;
    // Each window with its lock, which outlives the window.
    std::vector<std::pair<BWindow*, std::shared_ptr<BPrivate::LooperLock>>> windows;
};

BApplication::BApplication(const char* signature) : BApplication(signature, NULL) {}

// A refused application is still a complete object; the failure shows only in 'error' and
// InitCheck(). A bad signature is reported ahead of B_ALREADY_RUNNING.
BApplication::BApplication(const char* signature, status_t* error)
    : BLooper(signature), appData(new Private)
{
    SetWakeFunction(BPrivate::MainThread::Wake);
    appData->signature = signature != NULL ? signature : "";
    if (!is_application_signature(signature))
        appData->initStatus = B_BAD_VALUE;
    else if (be_app != NULL)
        appData->initStatus = B_ALREADY_RUNNING;
    // The first application becomes be_app even when its signature was refused.
    if (be_app == NULL)
        be_app = this;
    if (error != NULL)
        *error = appData->initStatus;
}

BApplication::~BApplication()
{
    // UnregisterWindow uses appData, so the windows must go before it is deleted.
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

void BApplication::Quit()
{
    SetQuitting();
}

bool BApplication::QuitRequested()
{
    // Works on a copy, so that windowsMutex is not held while waiting for a window's lock or
    // running its code. UnregisterWindow takes the same mutex, which is not recursive.
    std::vector<std::pair<BWindow*, std::shared_ptr<BPrivate::LooperLock>>> windows;
    {
        std::lock_guard<std::mutex> guard(appData->windowsMutex);
        windows = appData->windows;
    }
    for (auto& entry : windows) {
        entry.second->Lock();
        // The window may have gone since the copy was made; then only the shared lock is valid and
        // the pointer must not be used.
        if (!entry.second->alive) {
            entry.second->Unlock();
            continue;
        }
        if (!entry.first->QuitRequested()) {
            entry.second->Unlock();
            return false;
        }
        // No unlock follows: for a looper running in another thread, BLooper::Quit gives up the
        // caller's locks itself.
        entry.first->Quit();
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
    return appData->windows[index].first;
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
        BPrivate::MainThread::Wait();
    }
}

void BApplication::RegisterWindow(BWindow* window)
{
    std::lock_guard<std::mutex> guard(appData->windowsMutex);
    appData->windows.emplace_back(window, window->SharedLock());
}

void BApplication::UnregisterWindow(BWindow* window)
{
    std::lock_guard<std::mutex> guard(appData->windowsMutex);
    for (auto entry = appData->windows.begin(); entry != appData->windows.end(); ++entry) {
        if (entry->first == window) {
            appData->windows.erase(entry);
            return;
        }
    }
}

// Quits every window that is left, without asking.
void BApplication::QuitWindows()
{
    for (;;) {
        std::pair<BWindow*, std::shared_ptr<BPrivate::LooperLock>> entry;
        {
            std::lock_guard<std::mutex> guard(appData->windowsMutex);
            if (appData->windows.empty())
                return;
            entry = appData->windows.front();
        }
        entry.second->Lock();
        if (entry.second->alive) {
            entry.first->Quit();
        } else {
            entry.second->Unlock();
            // A dead entry has to be taken out here, or the next round would find it at the front
            // again.
            UnregisterWindow(entry.first);
        }
    }
}
