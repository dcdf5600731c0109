// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/batch_job.h"

#include <system_error>

#include "batch/batch_steps.h"
#include "batch/run_engine.h"
#include "batch/run_texts.h"
#include "batch/slot_names.h"
#include "batch/work_folder.h"

namespace zendavo {
namespace fs = std::filesystem;

namespace {

bool anySlotChecked(const BatchHost& host)
{
    for (int slot = 1; slot <= kSlotCount; ++slot)
        if (host.slotChecked(slot)) return true;
    return false;
}

// The run as the host shows it when 开始 is pressed: the passes run up to the first ticked slot
// without a picture; `stopsAtSlot` says when there is one.
RunPlan planFrom(const BatchHost& host, const BatchOptions& options, bool& stopsAtSlot)
{
    RunPlan plan;
    for (ListedRow& row : host.listedRows()) plan.photos.push_back({std::move(row.path), std::move(row.fileName), {}});
    stopsAtSlot = false;
    for (int slot = 1; slot <= kSlotCount && !stopsAtSlot; ++slot) {
        if (!host.slotChecked(slot)) continue;
        std::optional<std::string> picture = host.slotPicture(slot);
        stopsAtSlot = !picture;
        if (picture) plan.slots.push_back({slot, std::move(*picture)});
    }
    if (options.settings) plan.settings = *options.settings;
    plan.output.format = options.format;
    plan.output.quality = options.quality;
    plan.base = options.outputDir ? *options.outputDir
                                  : baseFolderOf(plan.photos.empty() ? std::string() : plan.photos.front().path);
    plan.workers = options.workers;
    return plan;
}

// The failures, then the photos written from damaged data; each part capped as failureMessage
// caps its lines.
std::string endOfRunMessage(const std::vector<BatchFailure>& failures, const std::vector<BatchWarning>& warnings)
{
    std::string text = failures.empty() ? std::string() : failureMessage(failures);
    for (std::size_t k = 0; k < warnings.size() && k < kMessageLines; ++k) {
        if (!text.empty()) text += '\n';
        text += warningLine(warnings[k].slot, warnings[k].fileName, warnings[k].warning);
    }
    if (warnings.size() > kMessageLines) text.append("\n").append(moreLinesText(warnings.size()));
    return text;
}

// What the engine reports, shown the window's way: a stage at a time with its status text and
// progress, size warnings as modal boxes, failures and damaged photos gathered per pass.
class WindowListener : public RunListener {
public:
    WindowListener(BatchHost& host, const RunPlan& plan)
        : host_(host), plan_(plan), failures_(plan.slots.size()), warnings_(plan.slots.size())
    {
    }

    void stageBegins(int stage) override
    {
        if (stage == 0) host_.useStatusLook();
        host_.setProgress(0);
        host_.setStatusText(stage == 0 ? preparingText() : slotStatusText(slotOf(stage)));
        host_.pumpMessages();
    }

    void rowDone(int, int row) override
    {
        host_.setProgress(progressPercent(row + 1, static_cast<int>(plan_.photos.size())));
    }

    bool waitsOnSizeWarnings() const override { return true; }
    void sizeWarning(int, int row, SizeWarning) override
    {
        host_.showSizeWarning(plan_.photos[static_cast<std::size_t>(row)].fileName);
    }

    void photoDone(const PhotoOutcome& outcome) override
    {
        const PlannedPhoto& photo = *outcome.photo;
        for (std::size_t p = 0; p < outcome.slots.size(); ++p) {
            const SlotOutcome& slot = outcome.slots[p];
            if (slot.failure)
                failures_[p].push_back(
                    {slot.slot, photo.fileName, photo.path, reasonText(slot.failure->kind), slot.failure->kind});
            else if (outcome.damage != DecodeWarning::None)
                warnings_[p].push_back({slot.slot, photo.fileName, outcome.damage});
        }
    }

    bool stopRequested() const override { return host_.stopRequested(); }

    // In pass order, then row order, as a one-photo-at-a-time run finds them.
    void moveInto(BatchResult& result)
    {
        for (auto& pass : failures_) result.failures.insert(result.failures.end(), pass.begin(), pass.end());
        for (auto& pass : warnings_) result.warnings.insert(result.warnings.end(), pass.begin(), pass.end());
    }

private:
    int slotOf(int stage) const { return plan_.slots[static_cast<std::size_t>(stage - 1)].slot; }

    BatchHost& host_;
    const RunPlan& plan_;
    std::vector<std::vector<BatchFailure>> failures_;  // per pass
    std::vector<std::vector<BatchWarning>> warnings_;  // per pass
};

void finish(BatchHost& host, const fs::path& base, const BatchResult& result)
{
    if (!base.empty()) host.shellOpen(base.native());
    // Damaged photos were still written: they are listed, but only failures change the status.
    host.setStatusText(result.failures.empty() ? finishedText() : failureStatusText(result.failures.size()));
    if (!result.failures.empty() || !result.warnings.empty())
        host.showMessage(endOfRunMessage(result.failures, result.warnings));
}

}  // namespace

BatchResult runBatch(BatchHost& host, const BatchOptions& options)
{
    if (!anySlotChecked(host)) {
        host.showMessage(noSlotTickedText());
        return {};
    }
    if (host.rowCount() <= 0) {
        host.showMessage(noImageListedText());
        return {};
    }
    bool stopsAtSlot = false;
    RunPlan plan = planFrom(host, options, stopsAtSlot);
    // Made here, not at start-up, so the first run of a fresh install has somewhere to write.
    const fs::path workFolder =
        prepareWorkFolder(options.workFolder, cacheWorkFolderPath()).value_or(options.workFolder);
    const InstanceFolder ownFolder(workFolder);
    plan.workFolder = ownFolder.path().empty() ? workFolder : ownFolder.path();
    plan.makeBase = options.outputDir.has_value();

    BatchResult result;
    result.workFolder = workFolder;
    result.outcome = BatchOutcome::Stopped;
    WindowListener listener(host, plan);
    const RunOutcome outcome = executeRun(plan, listener);
    listener.moveInto(result);
    result.outputsWritten = outcome.outputsWritten;
    if (!outcome.finished) return result;
    if (stopsAtSlot) {
        host.showMessage(slotWithoutPictureText());
        return result;
    }
    finish(host, plan.base, result);
    result.outcome = BatchOutcome::Finished;
    return result;
}

}  // namespace zendavo
