// SPDX-License-Identifier: GPL-3.0-or-later
// A report of a run for programs: JSON Lines, one object per photo and slot as each photo is
// done, then one summary object. Words are English and stable whatever the locale.
#pragma once

#include <cstdio>
#include <string>

#include "batch/run_listener.h"

namespace zendavo {

// "output-not-written", "source-unreadable", ...
const char* failureWord(FailureKind kind);
// "watermark-taller-than-photo", "watermark-wider-than-photo", "incomplete-data".
const char* warningWord(SizeWarning warning);
const char* warningWord(DecodeWarning warning);

class RunReport {
public:
    // Writes to `stream`, flushing after each photo so that a reader can follow the run.
    explicit RunReport(std::FILE* stream) : stream_(stream) {}

    void photo(const PhotoOutcome& outcome);
    void picture(const PictureFailure& failure);
    void summary(const RunOutcome& outcome, std::size_t slots, int failed, bool interrupted, double seconds);

    // False once a write has failed.
    bool good() const { return good_; }

private:
    void line(const std::string& text);

    std::FILE* stream_;
    bool good_ = true;
};

}  // namespace zendavo
