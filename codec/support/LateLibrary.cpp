#include "LateLibrary.h"

#include <SystemLibrary.h>

#include <dlfcn.h>

namespace Codec {

LateLibrary::LateLibrary(const char* soname) : soname(soname)
{
    // Libraries that set up implementations for the processor when loaded (pixman,
    // libdeflate) never free them: unloading them is neither needed nor safe. Opened through
    // the platform library, the add-on's own run path is not searched for them.
    handle = BPrivate::open_system_library(soname, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (handle == nullptr) {
        const char* error = dlerror();
        problem = error != nullptr ? error : soname;
    }
}

void* LateLibrary::Symbol(const char* name)
{
    if (handle == nullptr)
        return nullptr;
    void* symbol = dlsym(handle, name);
    if (symbol == nullptr && problem.empty())
        problem = soname + " lacks " + name;
    return symbol;
}

} // namespace Codec
