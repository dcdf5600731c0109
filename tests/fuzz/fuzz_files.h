// SPDX-License-Identifier: GPL-3.0-or-later
// Files for fuzz targets whose code under test writes them: one private folder per process,
// on a memory file system where there is one (the writer flushes every file it completes).
// Inputs are never files: the decoders read them from memory.
#pragma once

#include <filesystem>

namespace zendavo::fuzz {

// A path in the same folder for what the code under test writes.
std::filesystem::path outputPath();

}  // namespace zendavo::fuzz
