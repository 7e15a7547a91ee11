// Libraries of the system opened while a program runs, as far as the kits' users need them.
#ifndef _SYSTEM_LIBRARY_H
#define _SYSTEM_LIBRARY_H

namespace BPrivate {

// dlopen(soname, flags), asked from this library, which has no run path of its own: the
// library is looked for where the system keeps libraries (LD_LIBRARY_PATH, the loader's
// cache, its default folders) and nowhere else. Asked from an add-on, dlopen looks in the
// add-on's run path first, about two dozen failed lookups for each library it opens.
void* open_system_library(const char* soname, int flags);

} // namespace BPrivate

#endif
