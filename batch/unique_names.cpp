// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/unique_names.h"

#include "util/ascii_case.h"

namespace zendavo {

std::string numberedName(std::string_view name, int number)
{
    // A leading dot starts a hidden name, not an extension.
    const std::size_t dot = name.rfind('.');
    // With no dot, or only a leading one, the number goes at the end: ".profile" and 3 give
    // ".profile (3)".
    const std::size_t cut = (dot == std::string_view::npos || dot == 0) ? name.size() : dot;
    std::string result(name.substr(0, cut));
    result += " (" + std::to_string(number) + ")";
    result += name.substr(cut);
    return result;
}

std::string UniqueNames::claim(std::string_view name)
{
    std::string candidate(name);
    // Each try inserts its folded form, so a failed insert means a name equal up to A-Z case is
    // held; the name that wins stays recorded.
    for (int number = 2; !taken_.insert(lowerAscii(candidate)).second; ++number)
        candidate = numberedName(name, number);
    return candidate;
}

}  // namespace zendavo
