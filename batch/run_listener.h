// SPDX-License-Identifier: GPL-3.0-or-later
// What the run engine tells whoever drives it, always from the thread that started the run.
// Two streams, each in a fixed order whatever the number of workers: the stages (the
// preparation, then one pass per slot) with their rows in row order, and the photos in row
// order once each has been through every slot.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "batch/failure_report.h"
#include "batch/run_plan.h"
#include "formats/decode_warning.h"
#include "imaging/compositor.h"

namespace zendavo {

// Why an output was not written, with the system's reason where there was one.
struct RowFailure {
    FailureKind kind = FailureKind::SourceMissing;
    int systemError = 0;  // errno; 0 when the system gave none
    friend bool operator==(const RowFailure&, const RowFailure&) = default;
};

struct SlotOutcome {
    int slot = 0;
    std::optional<RowFailure> failure;  // nullopt: written, or skipped
    bool skipped = false;               // an up-to-date output was left as it is
    std::vector<SizeWarning> sizeWarnings;
    std::filesystem::path output;       // the file written, or that would have been
    // Time spent on it: drawing, encoding and writing, and in the first slot the conversion.
    double milliseconds = 0;
};

struct PhotoOutcome {
    int row = 0;
    const PlannedPhoto* photo = nullptr;
    // The same file listed again: it was converted and written for its first row only, and
    // `slots` is empty.
    bool repeat = false;
    DecodeWarning damage = DecodeWarning::None;  // written all the same
    std::vector<SlotOutcome> slots;              // in pass order
};

// A slot whose picture cannot be used.
struct PictureFailure {
    int slot = 0;
    std::string picture;
    RowFailure failure;
};

class RunListener {
public:
    virtual ~RunListener() = default;

    // Once every output is named, before any photo starts: how many distinct photos there are.
    virtual void photosNamed(int /*photos*/) {}

    // Stage 0 is the preparation, stage k the pass of the k-th planned slot.
    virtual void stageBegins(int /*stage*/) {}
    virtual void rowDone(int /*stage*/, int /*row*/) {}
    // True when a size warning must be acknowledged before its photo is drawn: it is then
    // given to sizeWarning() when its stage and row are reached, and the photo waits.
    virtual bool waitsOnSizeWarnings() const { return false; }
    virtual void sizeWarning(int /*stage*/, int /*row*/, SizeWarning /*warning*/) {}

    virtual void photoDone(const PhotoOutcome& /*outcome*/) {}

    // Polled; once true no photo starts and the ones in progress finish the step they are in.
    virtual bool stopRequested() const { return false; }
};

struct RunOutcome {
    bool finished = false;  // every photo went through every slot
    // Slots whose picture could not be used; with unusablePictureStops nothing else happened.
    std::vector<PictureFailure> pictureFailures;
    int photos = 0;          // distinct photos
    int outputsWritten = 0;
    int outputsSkipped = 0;  // up to date, left as they were
};

}  // namespace zendavo
