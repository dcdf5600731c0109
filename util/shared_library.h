// SPDX-License-Identifier: GPL-3.0-or-later
// Shared libraries opened while the program runs, for code it should pay for only when it is
// needed. A library once opened stays loaded until the process ends.
#pragma once

namespace zendavo {

// The library's handle, or null when it cannot be loaded.
void* loadLibrary(const char* soname);
// The address of `name` in a loaded library, or null.
void* librarySymbol(void* library, const char* name);

}  // namespace zendavo
