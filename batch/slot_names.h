// SPDX-License-Identifier: GPL-3.0-or-later
// The watermark slots' output folders, named alike in every language.
#pragma once

#include <string>

#include "batch/run_texts.h"
#include "imaging/slot_count.h"

namespace zendavo {

// "水印N": the output folder of slot N. A file name, not a text: never translated.
std::string slotFolderName(int slot);

}  // namespace zendavo
