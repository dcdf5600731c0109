// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/run_report.h"

#include <cstring>
#include <vector>

#include "util/json_text.h"

namespace zendavo {

namespace {

// One decimal place, rounded as printf rounds it: 12.34 ms gives "12.3" and 0.05 gives "0.1" or
// "0.0" depending on how the double is stored. snprintf never writes past the 32 bytes.
std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// "reason", and with a system reason "errno" (the number) and "error" (its symbolic name).
std::string reasonFields(const std::optional<RowFailure>& failure)
{
    // Every line carries a "reason" key, so an output that was written or skipped still gets
    // "reason":null rather than no key.
    if (!failure) return "\"reason\":null";
    std::string fields = "\"reason\":" + jsonString(failureWord(failure->kind));
    if (failure->systemError != 0) {
        // When the C library has no symbolic name for the number, "error" is written as an empty
        // string and "errno" still holds the number.
        const char* name = ::strerrorname_np(failure->systemError);
        fields += ",\"errno\":" + std::to_string(failure->systemError);
        fields += ",\"error\":" + jsonString(name ? name : "");
    }
    return fields;
}

}  // namespace

// Each listed FailureKind has its own word. The "failed" after the switch only covers a value
// outside them.
const char* failureWord(FailureKind kind)
{
    switch (kind) {
    case FailureKind::SourceMissing: return "source-missing";
    case FailureKind::SourceUnreadable: return "source-unreadable";
    case FailureKind::WorkCopyFailed: return "work-copy-failed";
    case FailureKind::WatermarkUnreadable: return "watermark-unreadable";
    case FailureKind::OutputNotWritten: return "output-not-written";
    case FailureKind::WouldOverwriteSource: return "would-overwrite-source";
    }
    return "failed";
}

const char* warningWord(SizeWarning warning)
{
    // Any value other than TallerThanPicture is reported as wider.
    return warning == SizeWarning::TallerThanPicture ? "watermark-taller-than-photo" : "watermark-wider-than-photo";
}

const char* warningWord(DecodeWarning warning)
{
    // Only IncompleteData has a word. Any other value, None included, gives "".
    return warning == DecodeWarning::IncompleteData ? "incomplete-data" : "";
}

void RunReport::line(const std::string& text)
{
    // good_ only ever goes from true to false. Later lines are still attempted after a failure.
    if (std::fputs(text.c_str(), stream_) < 0 || std::fputc('\n', stream_) == EOF) good_ = false;
}

void RunReport::photo(const PhotoOutcome& outcome)
{
    // A repeat's slots are empty anyway, so no line would come out for it.
    if (outcome.repeat) return;  // the same file listed again was written once
    for (const SlotOutcome& slot : outcome.slots) {
        // A failure outranks skipped when both are set.
        const char* status = slot.failure ? "failed" : slot.skipped ? "skipped" : "written";
        std::vector<const char*> warnings;
        // The damage warning goes only on outputs actually drawn from the damaged photo. A skipped
        // or failed output was not made from it.
        if (outcome.damage != DecodeWarning::None && !slot.failure && !slot.skipped)
            warnings.push_back(warningWord(outcome.damage));
        for (const SizeWarning warning : slot.sizeWarnings) warnings.push_back(warningWord(warning));
        std::string text = "{\"source\":";
        text.append(jsonString(outcome.photo->path)).append(",\"slot\":").append(std::to_string(slot.slot));
        text.append(",\"output\":").append(jsonString(slot.output.native()));
        text.append(",\"status\":\"").append(status).append("\",").append(reasonFields(slot.failure));
        text.append(",\"warnings\":[");
        // Comma before every element but the first: two warnings give ["a","b"].
        for (std::size_t k = 0; k < warnings.size(); ++k) text.append(k ? "," : "").append(jsonString(warnings[k]));
        text.append("],\"ms\":").append(number(slot.milliseconds)).append("}");
        line(text);
    }
    // Flushed once per photo, after all its slot lines, so a reader following the stream sees
    // whole photos.
    if (std::fflush(stream_) != 0) good_ = false;
}

void RunReport::picture(const PictureFailure& failure)
{
    line("{\"picture\":" + jsonString(failure.picture) + ",\"slot\":" + std::to_string(failure.slot) +
         ",\"status\":\"failed\"," + reasonFields(failure.failure) + "}");
}

void RunReport::summary(const RunOutcome& outcome, std::size_t slots, int failed, bool interrupted, double seconds)
{
    // The slot count and the failed count come from the caller, not from the outcome.
    line("{\"summary\":true,\"photos\":" + std::to_string(outcome.photos) + ",\"slots\":" + std::to_string(slots) +
         ",\"written\":" + std::to_string(outcome.outputsWritten) + ",\"skipped\":" +
         std::to_string(outcome.outputsSkipped) + ",\"failed\":" + std::to_string(failed) +
         ",\"interrupted\":" + (interrupted ? "true" : "false") + ",\"seconds\":" + number(seconds) + "}");
    if (std::fflush(stream_) != 0) good_ = false;
}

}  // namespace zendavo
