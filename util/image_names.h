// SPDX-License-Identifier: GPL-3.0-or-later
// Which file names count as images for the source list: the window's drop target and the
// folders zendavo-cli is given take the same names.
#pragma once

#include <string_view>

namespace zendavo {

// The last three bytes "jpg", "JPG", "png" or "PNG" ("photojpg" passes, "a.Jpg" and "a.jpeg"
// do not), or a phone or web picture's extension in any letter case: .heic, .heif, .hif,
// .avif, .webp, .jxl.
bool isListedImageName(std::string_view name);

}  // namespace zendavo
