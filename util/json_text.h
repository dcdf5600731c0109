// SPDX-License-Identifier: GPL-3.0-or-later
// JSON text for any bytes, file names included: valid UTF-8 is kept as it is, and each byte that
// is not part of valid UTF-8 becomes the escape \udcXX (XX its value), as Python's
// surrogateescape does, so that the original bytes can be recovered from the JSON string
// (in Python: os.fsencode(json.loads(line)["source"])).
#pragma once

#include <string>
#include <string_view>

namespace zendavo {

// The JSON string literal, quotes included.
std::string jsonString(std::string_view bytes);

}  // namespace zendavo
