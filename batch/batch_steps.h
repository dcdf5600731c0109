// SPDX-License-Identifier: GPL-3.0-or-later
// The steps of a run: making a photo's working copy, loading a slot's picture, writing one
// watermarked output, and where outputs go.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "batch/file_identities.h"
#include "batch/run_listener.h"
#include "formats/decode_warning.h"
#include "formats/image_encoder.h"
#include "imaging/picture_metadata.h"
#include "imaging/bmp_buffer.h"
#include "imaging/compositor.h"
#include "imaging/watermark_scaling.h"
#include "imaging/watermark_settings.h"

namespace zendavo {

struct PreparedSource {
    std::optional<RowFailure> failure;
    PictureMetadata metadata;  // what the outputs carry; small, kept per source row
    DecodeWarning warning = DecodeWarning::None;
    int width = 0;  // of the upright working copy
    int height = 0;
};

// Converts a listed image into its working copy, the decoder using up to `threads` threads.
// When that fails the copy is removed, so a copy left by an earlier run can never be composed
// in its place.
PreparedSource prepareSource(const std::string& sourcePath, const std::filesystem::path& copyPath,
                             int threads = 1);

// The slot's picture converted into `copyPath` and read back; an empty buffer when it cannot
// be used (the copy is removed either way). `systemError` receives the reason the picture
// could not be opened, 0 when it opened.
BmpBuffer loadWatermark(const std::string& picturePath, const std::filesystem::path& copyPath,
                        int* systemError = nullptr);

bool isUsable(const BmpBuffer& picture);

// Removes a working copy that is no longer needed; a copy already gone is fine.
void removeWorkingCopy(const std::filesystem::path& copyPath);

struct OutputRequest {
    std::filesystem::path output;  // the final file name, extension included
    EncoderFormat format = EncoderFormat::Jpeg;
    int quality = kDefaultJpegQuality;
    const PictureMetadata* metadata = nullptr;  // the source's, carried into the output
    bool sourceQuality = false;                 // JPEG: the source's own tables when it has them
    int opacity = kFullOpacity;
};

// Creates the slot's output folder inside `base` (one folder, never its parents: a missing
// base means the outputs fail rather than a tree appearing somewhere) and removes what killed
// runs left there. The errno when the folder is not there afterwards, else 0.
int createSlotFolder(const std::filesystem::path& base, int slot);

// The warnings drawing `mark` into a photo of this size gives, the height first.
std::vector<SizeWarning> sizeWarningsFor(int photoWidth, int photoHeight, const BmpBuffer& mark);

// Reads the working copy, draws `mark` into it and writes the output into its existing
// folder. Refuses to replace a file in `protectedFiles`. nullopt when written.
std::optional<RowFailure> writeWatermarked(const std::filesystem::path& copyPath,
                                           const BmpBuffer& mark,
                                           const WatermarkSettings& settings,
                                           const OutputRequest& request,
                                           const FileIdentities& protectedFiles);

// The folder of the first listed image ("" when its path holds no folder).
std::filesystem::path baseFolderOf(const std::string& firstPath);

// k of n rows done as the progress bar shows it: k / n * 100 in double, truncated, kept
// within 0..100.
int progressPercent(int k, int n);

}  // namespace zendavo
