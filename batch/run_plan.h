// SPDX-License-Identifier: GPL-3.0-or-later
// A run decided once, before it starts: the photos, the slots with their pictures, the
// placement, how outputs are written and where. The window and zendavo-cli each build one;
// the run engine carries it out.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "formats/image_encoder.h"
#include "formats/jpeg_encoder.h"
#include "imaging/compositor.h"
#include "imaging/watermark_settings.h"

namespace zendavo {

struct PlannedPhoto {
    std::string path;            // as listed
    std::string fileName;        // as listed: names its working copy and its outputs
    std::string relativeFolder;  // below each 水印N folder; "" for most photos
};

struct PlannedSlot {
    int slot = 0;         // 1 to 10
    std::string picture;  // the watermark picture's path
};

struct OutputOptions {
    EncoderFormat format = EncoderFormat::Jpeg;
    int quality = kDefaultJpegQuality;
    bool sourceQuality = false;  // JPEG: a JPEG photo's own tables and sampling
    int opacity = kFullOpacity;
    std::optional<int> scale;    // the watermark at this percent of each photo's width
};

struct RunPlan {
    std::vector<PlannedPhoto> photos;
    std::vector<PlannedSlot> slots;  // in slot order
    WatermarkSettings settings;
    OutputOptions output;
    std::filesystem::path base;        // where the 水印N folders go
    bool makeBase = false;             // create base, parents included (an output folder asked for)
    std::filesystem::path workFolder;  // the run's own folder for working copies
    int workers = 0;                   // photos worked on at once; 0 for one per core
    // A slot picture that cannot be used ends the run before any photo is touched; otherwise
    // each photo fails in that slot.
    bool unusablePictureStops = false;
    // An output newer than both its photo and its slot's picture is left as it is (make's
    // rule); a photo whose outputs are all up to date is not even opened.
    bool skipExisting = false;
};

}  // namespace zendavo
