// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_run.h"

#include "batch/batch_steps.h"
#include "batch/run_engine.h"

namespace zendavo {
namespace fs = std::filesystem;

namespace {

// Turns the options into the engine's RunPlan. The base is worked out from the whole list before
// the photos are moved out of it.
RunPlan planFrom(const CliOptions& options, ImageList images, const fs::path& workFolder)
{
    RunPlan plan;
    plan.base = outputBase(options, images);
    plan.photos = std::move(images.images);
    for (const auto& [slot, picture] : options.slots) plan.slots.push_back({slot, picture});
    plan.settings = options.settings;
    plan.output = {options.format, options.quality, options.sourceQuality, options.opacity, options.scale};
    // The base folder is made only for --output-dir. The other bases come from an input folder or
    // from a photo's folder.
    plan.makeBase = options.outputDir.has_value();
    plan.workFolder = workFolder;
    plan.workers = options.jobs;
    // A slot picture that cannot be used ends the run before any photo. runImages then reports
    // those pictures.
    plan.unusablePictureStops = true;
    plan.skipExisting = options.skipExisting;
    return plan;
}

// Warnings as each photo is done, the progress bar, and the failures for the end.
class CliListener : public RunListener {
public:
    CliListener(CliReporter& reporter, const std::atomic<bool>& stop, RunReport* report)
        : reporter_(reporter), stop_(stop), report_(report)
    {
    }

    void photosNamed(int photos) override { total_ = photos; }

    void photoDone(const PhotoOutcome& outcome) override
    {
        // Returning before the report and the counter keeps a repeated file out of the report
        // lines and out of done_.
        if (outcome.repeat) return;  // the same file twice writes one output
        if (report_) report_->photo(outcome);
        const std::string& path = outcome.photo->path;
        if (outcome.damage != DecodeWarning::None) reporter_.decodeWarning(path, outcome.damage);
        for (const SlotOutcome& slot : outcome.slots) {
            // One warning is printed per entry, and the entry's contents are not used.
            for (std::size_t k = 0; k < slot.sizeWarnings.size(); ++k) reporter_.sizeWarning(path);
            if (slot.failure)
                failures_.push_back({path, slot.slot, slot.failure->kind, slot.failure->systemError});
        }
        // done_ counts only photos that are not repeats, starting at 1.
        reporter_.imageDone(++done_, total_);
    }

    bool stopRequested() const override { return stop_; }

    std::vector<CliFailure> takeFailures() { return std::move(failures_); }

private:
    CliReporter& reporter_;
    const std::atomic<bool>& stop_;
    RunReport* report_;
    std::vector<CliFailure> failures_;  // in image order, then slot order
    int total_ = 0;
    int done_ = 0;
};

}  // namespace

// Example: "photos a.jpg" gives photos, while "a.jpg photos" gives the folder of the first image
// found. When the folder check fails with an error, it counts as "not a folder" and nothing is
// thrown.
fs::path outputBase(const CliOptions& options, const ImageList& images)
{
    if (options.outputDir) return *options.outputDir;
    std::error_code ec;
    if (!options.inputs.empty() && fs::is_directory(options.inputs.front(), ec))
        return options.inputs.front();
    return baseFolderOf(images.firstImage);
}

CliRunResult runImages(const CliOptions& options, ImageList images, const fs::path& workFolder,
                       CliReporter& reporter, const std::atomic<bool>& stop, RunReport* report)
{
    // With no images the result stays default: zero counts, no failures, not interrupted.
    if (images.images.empty()) return {};
    const RunPlan plan = planFrom(options, std::move(images), workFolder);
    CliListener listener(reporter, stop, report);
    const RunOutcome outcome = executeRun(plan, listener);
    CliRunResult result;
    // When a picture failed, the image and output counts stay zero and only the pictures are
    // listed as failures.
    if (!outcome.pictureFailures.empty()) {
        // Every slot's picture is read before any photo: one that cannot be used ends the run.
        for (const PictureFailure& failed : outcome.pictureFailures) {
            result.failures.push_back(
                {failed.picture, failed.slot, failed.failure.kind, failed.failure.systemError});
            if (report) report->picture(failed);
        }
        result.slotPictureUnusable = true;
        return result;
    }
    result.images = outcome.photos;
    result.outputsWritten = outcome.outputsWritten;
    result.outputsSkipped = outcome.outputsSkipped;
    result.failures = listener.takeFailures();
    // A run counts as interrupted only when the engine did not finish and stop is set. A stop that
    // comes after the last photo does not count.
    result.interrupted = !outcome.finished && stop;
    return result;
}

}  // namespace zendavo
