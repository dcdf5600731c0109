// SPDX-License-Identifier: GPL-3.0-or-later
// The run without a window: zendavo-cli's face of the run engine. Every slot's picture is
// checked first, then every image converted once, composed and written for every slot on
// --jobs workers, with the same outputs whatever --jobs is.
#pragma once

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "batch/run_report.h"
#include "cli/cli_messages.h"
#include "cli/cli_options.h"
#include "cli/image_list.h"
#include "formats/decode_warning.h"

namespace zendavo {

// Told what happens, photo by photo in list order, from the thread that called runImages.
class CliReporter {
public:
    virtual ~CliReporter() = default;
    virtual void sizeWarning(const std::string& imagePath) = 0;
    // The photo was damaged and is written with the missing part filled in.
    virtual void decodeWarning(const std::string& imagePath, DecodeWarning warning) = 0;
    virtual void imageDone(int done, int total) = 0;
};

struct CliRunResult {
    int images = 0;  // distinct images
    int outputsWritten = 0;
    int outputsSkipped = 0;  // up to date (--skip-existing)
    // In image order, then slot order. When a slot's picture cannot be used these are the
    // pictures, and nothing was processed or created.
    std::vector<CliFailure> failures;
    bool slotPictureUnusable = false;
    bool interrupted = false;
};

// Working copies go into workFolder and are removed as each image is done. Workers stop taking
// images once `stop` is set; what they are writing then is finished whole. Each photo's
// outcome also goes into `report` when one is given.
CliRunResult runImages(const CliOptions& options, ImageList images, const std::filesystem::path& workFolder,
                       CliReporter& reporter, const std::atomic<bool>& stop, RunReport* report = nullptr);

// Where the 水印N folders go: --output-dir, else the first argument when it is a folder,
// else the folder of the first image found (in this share or not).
std::filesystem::path outputBase(const CliOptions& options, const ImageList& images);

}  // namespace zendavo
