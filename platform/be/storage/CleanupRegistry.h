// The named temporary files of the process that a signal removes before the process ends.
// The registry is a fixed table that the handler reads without locks or allocation, so
// that it is safe in a signal handler.
#ifndef CLEANUP_REGISTRY_H
#define CLEANUP_REGISTRY_H

namespace BPrivate {

// As many temporary files as may be pending at once (one per worker of a busy program, and
// the groups of outputs it holds to flush together); a file beyond them is still removed on
// every other path, only not by a signal.
const int kCleanupSlots = 640;
// The longest name a slot holds, with its terminator.
const int kCleanupNameSize = 32;

// Installs the handler for SIGINT, SIGTERM and SIGHUP; a signal ignored when it is called
// stays ignored.
void install_signal_cleanup();

// Registers the file name in the folder of the descriptor directory for removal on a
// signal. Returns a slot to give back, or -1 when the name is too long or every slot is
// taken.
int register_for_cleanup(int directory, const char* name);
// The file was renamed or removed: a signal no longer removes it. -1 is no slot.
void unregister_cleanup(int slot);

} // namespace BPrivate

#endif
