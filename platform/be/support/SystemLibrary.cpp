#include <SystemLibrary.h>

#include <dlfcn.h>

namespace BPrivate {

void* open_system_library(const char* soname, int flags)
{
    void* handle = dlopen(soname, flags);
    // The loader takes the call's return address for its caller, whose run path it searches:
    // that must be this library, not the add-on a tail call would return to.
    __asm__ __volatile__("" ::: "memory");
    return handle;
}

} // namespace BPrivate
