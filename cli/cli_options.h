// SPDX-License-Identifier: GPL-3.0-or-later
// The command line of zendavo-cli: what to stamp, where, and how.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "batch/shard.h"
#include "util/messages.h"
#include "formats/image_encoder.h"
#include "formats/jpeg_encoder.h"
#include "imaging/watermark_settings.h"

namespace zendavo {

struct CliOptions {
    std::map<int, std::string> slots;  // slot number 1..kSlotCount -> watermark picture
    WatermarkSettings settings;
    EncoderFormat format = EncoderFormat::Jpeg;
    int quality = kDefaultJpegQuality;
    bool sourceQuality = false;  // --quality source: a JPEG photo's own tables
    int opacity = 100;
    std::optional<int> scale;    // percent of each photo's width; the picture's own size when unset
    bool recursive = false;
    std::optional<std::filesystem::path> outputDir;
    int jobs = 1;
    bool quiet = false;
    bool verbose = false;
    std::vector<std::string> inputs;  // images and folders, in argument order
    std::optional<std::string> filesFrom;  // a list of more inputs, "-" for standard input
    bool nullSeparated = false;            // that list is separated by NUL bytes, not lines
    bool skipExisting = false;             // leave outputs newer than photo and picture
    Shard shard;                           // this run's share of the photos
    std::optional<std::string> report;     // JSON Lines report, "-" for standard output
};

// Either options to run with, or what to print and the exit status: 0 after --help or
// --version, 2 for a usage error (a one-line hint on standard error).
struct ParsedCommandLine {
    std::optional<CliOptions> options;
    int exitCode = 0;
    std::string out;
    std::string err;
};

// Messages come through tr(); `language` only says whether CLI11's own (English) wording of a
// mistake may be shown.
ParsedCommandLine parseCommandLine(int argc, const char* const* argv,
                                   MessageLanguage language = MessageLanguage::English);

}  // namespace zendavo
