// The temporary files of output files that a run killed outright (SIGKILL, a crash, a power
// cut) left behind, and the lock that tells them from those of runs still going: a run
// holds an exclusive lock (flock) on each temporary file it writes, from before the file has
// a name until it has taken its place or is gone, and the system drops the lock with the
// run. A temporary file that nobody holds is stale.
#ifndef STALE_TEMPORARIES_H
#define STALE_TEMPORARIES_H

#include <string>

namespace BPrivate {

// Takes the lock of a temporary file just made. False when another process holds it (one
// removing stale files, which will remove this one too); true, without a lock, on a file
// system that keeps no locks, where nothing can be told stale either.
bool lock_temporary(int fd);

// Whether the name in the folder of directory still stands for the file of fd.
bool names_file(int directory, const std::string& name, int fd);

// Removes, once per folder and prefix in a process, every regular file of the folder whose
// name is prefix and then exactly randomLength characters of alphabet, and whose lock
// nobody holds. A folder that cannot be listed is left as it is.
void remove_stale_temporaries(int directory, const std::string& prefix, size_t randomLength,
    const char* alphabet);

} // namespace BPrivate

#endif
