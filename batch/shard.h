// SPDX-License-Identifier: GPL-3.0-or-later
// Shares of one run for several processes or machines: a photo's share depends only on the
// name its outputs get, so photos whose names the collision rule numbers against each other
// always land in the same share and get the names one whole run gives them.
#pragma once

#include <cstdint>
#include <string>

#include "batch/run_plan.h"

namespace zendavo {

struct Shard {
    int index = 1;  // 1 to count
    int count = 1;
};

// The output name with any " (N)" numbering taken off and ASCII letters folded, below its
// relative folder: every name the collision rule could number against this one has the same key.
std::string shareKey(const std::string& relativeFolder, const std::string& outputName);

// Whether the photo is in `shard`'s share (always, for a single share).
bool inShare(const PlannedPhoto& photo, EncoderFormat format, Shard shard);

}  // namespace zendavo
