// SPDX-License-Identifier: GPL-3.0-or-later
// Which links may be handed to the desktop to open: web pages only.
#pragma once

#include <string>

namespace zendavo {

// Only http and https URLs with a host, and nothing a browser could read another way.
bool isOpenableLink(const std::string& link);

}  // namespace zendavo
