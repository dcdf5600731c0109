// SPDX-License-Identifier: GPL-3.0-or-later
// How many watermark slots there are: one number for the window's rows, the run's passes and
// the command line's --slot, so none of them can drift from the others.
#pragma once

namespace zendavo {

inline constexpr int kSlotCount = 10;  // slots 1 to 10, written into 水印1 to 水印10

}  // namespace zendavo
