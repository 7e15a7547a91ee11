// Temporary files that an interrupt, termination or hang-up signal removes before the
// process ends. The handler touches only a fixed table, so it is safe in a signal.
#ifndef TRANSLATE_SIGNAL_CLEANUP_H
#define TRANSLATE_SIGNAL_CLEANUP_H

// As many temporary files as may be pending at once; one per worker.
const int kCleanupSlots = 256;

// Installs the handler for SIGINT, SIGTERM and SIGHUP. Call once, before any worker starts.
void install_signal_cleanup();

// Registers the file name in directory (a descriptor) for removal on a signal; name is at
// most 31 bytes. Returns a slot to give back, or -1 when every slot is taken.
int register_for_cleanup(int directory, const char* name);
// The file was renamed or removed: a signal no longer removes it.
void unregister_cleanup(int slot);

#endif
