// The signal handler that removes pending temporary files, and the table it reads.
#include "CleanupRegistry.h"

#include <atomic>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

namespace {

// Keeps a fixed table of file names that a signal handler unlinks before the signal ends the
// process. Registering claims a free slot, fills it and then arms it; giving it back frees it. The
// atomic state ties the two sides together: the handler acts only on slots it finds armed.
enum SlotState { kFree, kFilling, kArmed };

struct CleanupSlot {
    std::atomic<int> state;
    int directory;
    char name[BPrivate::kCleanupNameSize];
};

CleanupSlot sSlots[BPrivate::kCleanupSlots];

const int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

void remove_pending_files(int signalNumber)
{
    for (CleanupSlot& slot : sSlots) {
        if (slot.state.load(std::memory_order_acquire) == kArmed)
            unlinkat(slot.directory, slot.name, 0);
    }
    // The handler was reset on entry: the signal now ends the process as it would have.
    raise(signalNumber);
}

} // namespace

static_assert(std::atomic<int>::is_always_lock_free, "the handler reads slots lock-free");

void BPrivate::install_signal_cleanup()
{
    struct sigaction action;
    memset(&action, 0, sizeof(action));
    action.sa_handler = remove_pending_files;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    // Holds back the other cleanup signals while the handler runs, so one pass over the table ends
    // before the next signal is delivered.
    for (int signalNumber : kCleanupSignals)
        sigaddset(&action.sa_mask, signalNumber);
    for (int signalNumber : kCleanupSignals) {
        struct sigaction previous;
        if (sigaction(signalNumber, NULL, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        sigaction(signalNumber, &action, NULL);
    }
}

int BPrivate::register_for_cleanup(int directory, const char* name)
{
    if (strlen(name) >= sizeof(sSlots[0].name))
        return -1;
    for (int i = 0; i < kCleanupSlots; i++) {
        // Set anew for each slot, because a failed exchange overwrites it with the state it found.
        int expected = kFree;
        if (!sSlots[i].state.compare_exchange_strong(expected, kFilling))
            continue;
        sSlots[i].directory = directory;
        strcpy(sSlots[i].name, name);
        // The release store pairs with the handler's acquire load, making directory and name
        // visible before the slot counts as armed.
        sSlots[i].state.store(kArmed, std::memory_order_release);
        return i;
    }
    return -1;
}

void BPrivate::unregister_cleanup(int slot)
{
    if (slot >= 0 && slot < kCleanupSlots)
        sSlots[slot].state.store(kFree, std::memory_order_release);
}
