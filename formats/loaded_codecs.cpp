// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/loaded_codecs.h"

#include <optional>

#include "util/shared_library.h"

namespace zendavo {
namespace {

// Each call found in `library` or the whole table refused: a table is never half filled.
#define ZENDAVO_FIND_CALL(name)                                                           \
    calls.name = reinterpret_cast<decltype(calls.name)>(librarySymbol(library, #name)); \
    if (!calls.name) return false;

bool findHeif(HeifCalls& calls)
{
    void* const library = loadLibrary(ZENDAVO_HEIF_SONAME);
    ZENDAVO_HEIF_CALLS(ZENDAVO_FIND_CALL)
    return true;
}

bool findJxl(JxlCalls& calls)
{
    void* library = loadLibrary(ZENDAVO_JXL_SONAME);
    ZENDAVO_JXL_CALLS(ZENDAVO_FIND_CALL)
    library = loadLibrary(ZENDAVO_JXL_THREADS_SONAME);
    ZENDAVO_JXL_THREADS_CALLS(ZENDAVO_FIND_CALL)
    return true;
}

#undef ZENDAVO_FIND_CALL

// Thread-safe through the initialisation of a function's static.
template <typename Calls>
const Calls* loadedOnce(bool (*find)(Calls&))
{
    static const std::optional<Calls> calls = [find]() -> std::optional<Calls> {
        Calls found;
        if (!find(found)) return std::nullopt;
        return found;
    }();
    return calls ? &*calls : nullptr;
}

}  // namespace

const HeifCalls* heifCalls()
{
    return loadedOnce(findHeif);
}

const JxlCalls* jxlCalls()
{
    return loadedOnce(findJxl);
}

}  // namespace zendavo
