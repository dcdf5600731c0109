// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/shared_library.h"

#include <dlfcn.h>

namespace zendavo {

void* loadLibrary(const char* soname)
{
    // RTLD_NOW makes missing symbols fail here; RTLD_LOCAL hides them from later loads.
    return ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
}

void* librarySymbol(void* library, const char* name)
{
    // A null handle yields null.
    return library ? ::dlsym(library, name) : nullptr;
}

}  // namespace zendavo
