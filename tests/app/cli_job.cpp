// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/app/cli_job.h"

#include <atomic>

#include "cli/cli_run.h"

namespace zendavo::testing {

// Builds the options the command line would build, with two jobs and the same slots, settings and
// output folder. It runs every image through runImages and returns only the number of outputs
// written.
int runCliJob(const std::vector<std::string>& images, const std::map<int, std::string>& pictures,
              const WatermarkSettings& settings, const std::filesystem::path& outputDir,
              const std::filesystem::path& workFolder)
{
    CliOptions options;
    options.slots = pictures;
    options.settings = settings;
    options.outputDir = outputDir;
    options.jobs = 2;
    // Quiet drops size warnings, decode warnings and per-image progress, so the caller judges the
    // run by its files alone.
    struct Quiet : CliReporter {
        void sizeWarning(const std::string&) override {}
        void decodeWarning(const std::string&, DecodeWarning) override {}
        void imageDone(int, int) override {}
    } quiet;
    ImageList listed;
    for (const std::string& path : images) listed.take({path, ""});
    // stop is never set, so the run is never asked to end early.
    const std::atomic<bool> stop{false};
    return runImages(options, listed, workFolder, quiet, stop).outputsWritten;
}

}  // namespace zendavo::testing
