// SPDX-License-Identifier: GPL-3.0-or-later
// Converts a picture file, recognised by content, into a 24-bit .bmp file, turned upright as
// its EXIF orientation says, with transparency laid over white.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

#include "formats/convert_status.h"
#include "formats/decode_warning.h"
#include "imaging/picture_metadata.h"

namespace zendavo {

// What a conversion found besides the pixels.
struct ConvertDetails {
    PictureMetadata metadata;  // to carry into outputs (a CMYK profile is not carried)
    int orientation = 1;       // what the file said; the working copy is already upright
    DecodeWarning warning = DecodeWarning::None;
    // The system's reason (errno) when the source could not be opened or read (ENOENT, EACCES,
    // EISDIR, ...) or the destination could not be written; 0 otherwise.
    int systemError = 0;
};

// How a conversion may work.
struct ConvertOptions {
    // Threads the decoder may use at once (HEIF and JPEG XL decode in parallel); 1 keeps it on
    // the caller's thread.
    int threads = 1;
};

// An absent path (std::nullopt) gives MissingPath; an empty path is a present path. The
// destination is replaced only by a complete file.
ConvertStatus convertToBmp(const std::optional<std::filesystem::path>& source,
                           const std::optional<std::filesystem::path>& destination);
ConvertStatus convertToBmp(const std::optional<std::filesystem::path>& source,
                           const std::optional<std::filesystem::path>& destination,
                           ConvertDetails& details);
ConvertStatus convertToBmp(const std::optional<std::filesystem::path>& source,
                           const std::optional<std::filesystem::path>& destination,
                           ConvertDetails& details, const ConvertOptions& options);
// The same for a file's content already in memory (fuzzing, tests): the status and details
// convertToBmp gives once it has read the source.
ConvertStatus convertBytesToBmp(std::span<const std::uint8_t> bytes,
                                const std::filesystem::path& destination, ConvertDetails& details,
                                const ConvertOptions& options = {});

}  // namespace zendavo
