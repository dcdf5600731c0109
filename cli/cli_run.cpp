// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_run.h"

#include "batch/batch_steps.h"
#include "batch/run_engine.h"

namespace zendavo {
namespace fs = std::filesystem;

namespace {

RunPlan planFrom(const CliOptions& options, const std::vector<ListedImage>& images, const fs::path& workFolder)
{
    RunPlan plan;
    plan.photos.reserve(images.size());
    for (const ListedImage& image : images)
        plan.photos.push_back({image.path, fs::path(image.path).filename().native(), image.relativeFolder});
    for (const auto& [slot, picture] : options.slots) plan.slots.push_back({slot, picture});
    plan.settings = options.settings;
    plan.output = {options.format, options.quality, options.sourceQuality, options.opacity, options.scale};
    plan.base = outputBase(options, images);
    plan.makeBase = options.outputDir.has_value();
    plan.workFolder = workFolder;
    plan.workers = options.jobs;
    plan.unusablePictureStops = true;
    return plan;
}

// Warnings as each photo is done, the progress bar, and the failures for the end.
class CliListener : public RunListener {
public:
    CliListener(CliReporter& reporter, const std::atomic<bool>& stop) : reporter_(reporter), stop_(stop) {}

    void photosNamed(int photos) override { total_ = photos; }

    void photoDone(const PhotoOutcome& outcome) override
    {
        if (outcome.repeat) return;  // the same file twice writes one output
        const std::string& path = outcome.photo->path;
        if (outcome.damage != DecodeWarning::None) reporter_.decodeWarning(path, outcome.damage);
        for (const SlotOutcome& slot : outcome.slots) {
            for (std::size_t k = 0; k < slot.sizeWarnings.size(); ++k) reporter_.sizeWarning(path);
            if (slot.failure)
                failures_.push_back({path, slot.slot, slot.failure->kind, slot.failure->systemError});
        }
        reporter_.imageDone(++done_, total_);
    }

    bool stopRequested() const override { return stop_; }

    std::vector<CliFailure> takeFailures() { return std::move(failures_); }

private:
    CliReporter& reporter_;
    const std::atomic<bool>& stop_;
    std::vector<CliFailure> failures_;  // in image order, then slot order
    int total_ = 0;
    int done_ = 0;
};

}  // namespace

fs::path outputBase(const CliOptions& options, const std::vector<ListedImage>& images)
{
    if (options.outputDir) return *options.outputDir;
    std::error_code ec;
    if (!options.inputs.empty() && fs::is_directory(options.inputs.front(), ec))
        return options.inputs.front();
    return images.empty() ? fs::path{} : baseFolderOf(images.front().path);
}

CliRunResult runImages(const CliOptions& options, const std::vector<ListedImage>& images,
                       const fs::path& workFolder, CliReporter& reporter,
                       const std::atomic<bool>& stop)
{
    if (images.empty()) return {};
    const RunPlan plan = planFrom(options, images, workFolder);
    CliListener listener(reporter, stop);
    const RunOutcome outcome = executeRun(plan, listener);
    CliRunResult result;
    if (!outcome.pictureFailures.empty()) {
        // Every slot's picture is read before any photo: one that cannot be used ends the run.
        for (const PictureFailure& failed : outcome.pictureFailures)
            result.failures.push_back(
                {failed.picture, failed.slot, failed.failure.kind, failed.failure.systemError});
        result.slotPictureUnusable = true;
        return result;
    }
    result.images = outcome.photos;
    result.outputsWritten = outcome.outputsWritten;
    result.failures = listener.takeFailures();
    result.interrupted = !outcome.finished && stop;
    return result;
}

}  // namespace zendavo
