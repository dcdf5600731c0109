// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/shard.h"

#include <string_view>

#include "batch/source_table.h"
#include "util/ascii_case.h"

namespace zendavo {

namespace {

// " (12)" at the end of `stem`: its length, or 0.
std::size_t numberingLength(std::string_view stem)
{
    if (stem.size() < 4 || stem.back() != ')') return 0;
    std::size_t k = stem.size() - 1;
    while (k > 0 && stem[k - 1] >= '0' && stem[k - 1] <= '9') --k;
    if (k == stem.size() - 1 || k < 2 || stem[k - 1] != '(' || stem[k - 2] != ' ') return 0;
    return stem.size() - (k - 2);
}

// FNV-1a: the same on every machine and in every build.
std::uint64_t stableHash(std::string_view text)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

}  // namespace

std::string shareKey(const std::string& relativeFolder, const std::string& outputName)
{
    // Split as numberedName does: a leading dot starts a hidden name, not an extension.
    const std::size_t dot = outputName.rfind('.');
    const std::size_t cut = (dot == std::string::npos || dot == 0) ? outputName.size() : dot;
    std::string_view stem = std::string_view(outputName).substr(0, cut);
    while (const std::size_t numbering = numberingLength(stem)) stem.remove_suffix(numbering);
    return relativeFolder + '/' + lowerAscii(std::string(stem) + outputName.substr(cut));
}

bool inShare(const PlannedPhoto& photo, EncoderFormat format, Shard shard)
{
    if (shard.count <= 1) return true;
    const std::string name = encodedFileName(safeFileName(photo.fileName), format);
    const std::uint64_t hash = stableHash(shareKey(photo.relativeFolder, name));
    return static_cast<int>(hash % static_cast<std::uint64_t>(shard.count)) + 1 == shard.index;
}

}  // namespace zendavo
