// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/run_engine.h"

#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <algorithm>
#include <set>
#include <system_error>
#include <thread>

#include "batch/batch_steps.h"
#include "batch/file_identities.h"
#include "batch/row_workers.h"
#include "batch/slot_names.h"
#include "batch/source_table.h"
#include "batch/work_folder.h"

namespace zendavo {
namespace fs = std::filesystem;

namespace {

// The file's modification time, to the nanosecond; nullopt when it cannot be found.
std::optional<timespec> modifiedAt(const fs::path& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return info.st_mtim;
}

bool newer(const timespec& a, const timespec& b)
{
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// One slot's pass: its picture, resized per photo width when the plan scales it.
struct Pass {
    int slot = 0;
    BmpBuffer picture;
    std::unique_ptr<ScaledWatermarks> scaled;
    std::optional<RowFailure> unusable;  // the picture cannot be used
    int folderError = 0;                 // errno when its 水印N folder is not there
    std::optional<timespec> pictureTime;  // when the picture was last changed

    // The picture as drawn into a photo `width` pixels wide; held while it is in use.
    std::shared_ptr<const BmpBuffer> markFor(int width) const
    {
        if (scaled) return scaled->forPhotoWidth(width);
        return {std::shared_ptr<const BmpBuffer>{}, &picture};
    }
};

// One listed photo on its way through the run.
struct Row {
    const SourceEntry* entry = nullptr;
    bool repeat = false;  // the same file as an earlier row
    std::unique_ptr<PreparedSource> prepared;  // once converted, until reported
    std::vector<SlotOutcome> slots;  // per pass
};

class Engine {
public:
    Engine(const RunPlan& plan, RunListener& listener)
        : plan_(plan), listener_(listener), sources_(plan.workFolder, plan.output.format)
    {
    }

    RunOutcome run()
    {
        RunOutcome outcome;
        loadPasses(outcome.pictureFailures);
        if (plan_.unusablePictureStops && !outcome.pictureFailures.empty()) return outcome;
        nameOutputs();
        listener_.photosNamed(photos_);
        makeFolders();
        outcome.photos = photos_;
        decodeThreads_ = decodeThreads();
        RowWorkers workers(plan_.workers);
        outcome.finished = workers.run(stages());
        outcome.outputsWritten = written_;
        outcome.outputsSkipped = skipped_;
        if (!outcome.finished)
            for (const Row& row : rows_)
                if (!row.repeat) removeWorkingCopy(row.entry->copyPath);
        return outcome;
    }

private:
    void loadPasses(std::vector<PictureFailure>& failures)
    {
        for (const PlannedSlot& planned : plan_.slots) {
            Pass& pass = passes_.emplace_back();
            pass.slot = planned.slot;
            int reason = 0;
            if (plan_.skipExisting) pass.pictureTime = modifiedAt(planned.picture);
            pass.picture = loadWatermark(planned.picture, watermarkCopyPath(plan_.workFolder, planned.slot), &reason);
            if (!isUsable(pass.picture)) {
                pass.unusable = RowFailure{FailureKind::WatermarkUnreadable, reason};
                failures.push_back({planned.slot, planned.picture, *pass.unusable});
            }
        }
        // Only now: a scaled picture refers to its pass's own, which must no longer move.
        if (plan_.output.scale)
            for (Pass& pass : passes_)
                if (!pass.unusable) pass.scaled = std::make_unique<ScaledWatermarks>(pass.picture, *plan_.output.scale);
    }

    // Every row's entry, named in row order, so names never depend on the workers; and the
    // files no output may replace.
    void nameOutputs()
    {
        rows_.resize(plan_.photos.size());
        for (std::size_t k = 0; k < rows_.size(); ++k) {
            const PlannedPhoto& photo = plan_.photos[k];
            bool isNew = false;
            rows_[k].entry = &sources_.entryFor(photo.path, photo.fileName, photo.relativeFolder, isNew);
            rows_[k].repeat = !isNew;
            if (!isNew) continue;
            ++photos_;
            readFiles_.add(photo.path);
            if (!photo.relativeFolder.empty()) relativeFolders_.insert(photo.relativeFolder);
        }
        for (const PlannedSlot& planned : plan_.slots) readFiles_.add(planned.picture);
    }

    // Once per slot, before any photo: its folder, and the relative folders inside it.
    void makeFolders()
    {
        std::error_code ignored;
        if (plan_.makeBase) fs::create_directories(plan_.base, ignored);
        for (Pass& pass : passes_) {
            pass.folderError = createSlotFolder(plan_.base, pass.slot);
            if (pass.folderError != 0) continue;
            for (const std::string& relative : relativeFolders_)
                fs::create_directories(plan_.base / slotFolderName(pass.slot) / relative, ignored);
        }
    }

    // The cores left to each photo in flight: a decoder that can use threads (HEIF, JPEG XL)
    // gets them when photos are fewer than cores, and one when every worker is busy.
    int decodeThreads() const
    {
        const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
        const int workers = plan_.workers > 0 ? plan_.workers : cores;
        const int inFlight = std::max(1, std::min(workers, photos_));
        return std::max(1, cores / inFlight);
    }

    RowWorkers::Stages stages()
    {
        RowWorkers::Stages stages;
        stages.rows = static_cast<int>(rows_.size());
        stages.count = 1 + static_cast<int>(passes_.size());
        stages.work = [this](int row, int stage) {
            if (stage == 0)
                prepare(rows_[row]);
            else
                write(rows_[row], stage - 1);
        };
        if (listener_.waitsOnSizeWarnings()) {
            stages.waitsForTurn = [this](int row, int stage) {
                return stage > 0 && !rows_[row].repeat && !rows_[row].slots[stage - 1].sizeWarnings.empty();
            };
            stages.atTurn = [this](int row, int stage) {
                for (const SizeWarning warning : rows_[row].slots[stage - 1].sizeWarnings)
                    listener_.sizeWarning(stage, row, warning);
            };
        }
        stages.begins = [this](int stage) { listener_.stageBegins(stage); };
        stages.rowDone = [this](int row, int stage) { listener_.rowDone(stage, row); };
        stages.allDone = [this](int row) { report(row); };
        stages.stopRequested = [this] { return listener_.stopRequested(); };
        return stages;
    }

    // On a worker: the working copy, and what each pass will warn about.
    void prepare(Row& row)
    {
        row.slots.resize(row.repeat ? 0 : passes_.size());
        if (row.repeat) return;
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t p = 0; p < passes_.size(); ++p) {
            row.slots[p].slot = passes_[p].slot;
            row.slots[p].output = plan_.base / slotFolderName(passes_[p].slot) / row.entry->outputName;
        }
        if (plan_.skipExisting && allUpToDate(row)) return;
        row.prepared =
            std::make_unique<PreparedSource>(prepareSource(row.entry->path, row.entry->copyPath, decodeThreads_));
        const PreparedSource& prepared = *row.prepared;
        for (std::size_t p = 0; p < passes_.size(); ++p) {
            if (prepared.failure || passes_[p].unusable || row.slots[p].skipped) continue;
            const auto mark = passes_[p].markFor(prepared.width);
            row.slots[p].sizeWarnings = sizeWarningsFor(prepared.width, prepared.height, *mark);
        }
        if (passes_.empty()) removeWorkingCopy(row.entry->copyPath);
        if (!row.slots.empty()) row.slots.front().milliseconds = millisecondsSince(start);
    }

    // Marks the outputs newer than both the photo and their slot's picture; true when that is
    // every one of them, so the photo need not be opened.
    bool allUpToDate(Row& row) const
    {
        const std::optional<timespec> photoTime = modifiedAt(row.entry->path);
        bool all = true;
        for (std::size_t p = 0; p < passes_.size(); ++p) {
            const Pass& pass = passes_[p];
            const std::optional<timespec> outputTime = modifiedAt(row.slots[p].output);
            row.slots[p].skipped = photoTime && pass.pictureTime && outputTime && !pass.unusable &&
                                   pass.folderError == 0 && newer(*outputTime, *photoTime) &&
                                   newer(*outputTime, *pass.pictureTime);
            all = all && row.slots[p].skipped;
        }
        return all;
    }

    // On a worker: the photo's output of one pass; after the last pass its copy goes.
    void write(Row& row, std::size_t p)
    {
        if (row.repeat) return;
        const auto start = std::chrono::steady_clock::now();
        if (!row.slots[p].skipped) row.slots[p].failure = writeOne(row, passes_[p], row.slots[p].output);
        if (p + 1 == passes_.size()) {
            removeWorkingCopy(row.entry->copyPath);
            if (row.prepared) row.prepared->metadata = {};
        }
        row.slots[p].milliseconds += millisecondsSince(start);
    }

    std::optional<RowFailure> writeOne(const Row& row, const Pass& pass, const fs::path& output) const
    {
        const PreparedSource& prepared = *row.prepared;  // converted: not every output was up to date
        if (prepared.failure) return prepared.failure;
        if (pass.unusable) return pass.unusable;
        if (pass.folderError != 0) return RowFailure{FailureKind::OutputNotWritten, pass.folderError};
        OutputRequest request;
        request.output = output;
        request.format = plan_.output.format;
        request.quality = plan_.output.quality;
        request.sourceQuality = plan_.output.sourceQuality;
        request.opacity = plan_.output.opacity;
        request.metadata = &prepared.metadata;
        const auto mark = pass.markFor(prepared.width);
        return writeWatermarked(row.entry->copyPath, *mark, plan_.settings, request, readFiles_);
    }

    // Here, in row order, once the photo has been through every pass.
    void report(int index)
    {
        Row& row = rows_[static_cast<std::size_t>(index)];
        PhotoOutcome outcome;
        outcome.row = index;
        outcome.photo = &plan_.photos[static_cast<std::size_t>(index)];
        outcome.repeat = row.repeat;
        if (row.prepared && !row.prepared->failure) outcome.damage = row.prepared->warning;
        row.prepared.reset();
        outcome.slots = std::move(row.slots);
        for (const SlotOutcome& slot : outcome.slots) {
            if (slot.skipped)
                ++skipped_;
            else if (!slot.failure)
                ++written_;
        }
        listener_.photoDone(outcome);
    }

    const RunPlan& plan_;
    RunListener& listener_;
    SourceTable sources_;
    std::vector<Pass> passes_;
    std::vector<Row> rows_;
    std::set<std::string> relativeFolders_;
    FileIdentities readFiles_;  // read-only once the workers run
    int photos_ = 0;
    int decodeThreads_ = 1;
    int written_ = 0;  // on the calling thread only
    int skipped_ = 0;
};

}  // namespace

RunOutcome executeRun(const RunPlan& plan, RunListener& listener)
{
    Engine engine(plan, listener);
    return engine.run();
}

}  // namespace zendavo
