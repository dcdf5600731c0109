// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/image_names.h"

#include <array>

#include "util/ascii_case.h"

namespace zendavo {
namespace {

// Phones and browsers write these with either case, so case is ignored for them.
constexpr std::array<std::string_view, 6> kPhoneAndWebExtensions{".heic", ".heif", ".hif",
                                                                  ".avif", ".webp", ".jxl"};

bool endsWithIgnoringCase(std::string_view name, std::string_view ending)
{
    return name.size() >= ending.size() &&
           equalIgnoringAsciiCase(name.substr(name.size() - ending.size()), ending);
}

}  // namespace

bool isListedImageName(std::string_view name)
{
    for (const std::string_view extension : kPhoneAndWebExtensions)
        if (endsWithIgnoringCase(name, extension)) return true;
    if (name.size() < 3) return false;
    const std::string_view tail = name.substr(name.size() - 3);
    return tail == "jpg" || tail == "JPG" || tail == "png" || tail == "PNG";
}

}  // namespace zendavo
