// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/slot_names.h"

namespace zendavo {

std::string slotFolderName(int slot)
{
    return "水印" + std::to_string(slot);
}

}  // namespace zendavo
