// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/failure_report.h"

#include "batch/slot_names.h"
#include "util/messages.h"

namespace zendavo {

const char* reasonText(FailureKind kind)
{
    // Every enumerator returns inside the switch; the line after it covers values outside the
    // enum, such as one cast from an int.
    switch (kind) {
    case FailureKind::SourceMissing: return tr("cannot find this picture");
    case FailureKind::SourceUnreadable: return tr("cannot read this picture");
    case FailureKind::WorkCopyFailed: return tr("cannot write the working copy");
    case FailureKind::WatermarkUnreadable: return tr("cannot read the watermark picture");
    case FailureKind::OutputNotWritten: return tr("cannot write the output file");
    case FailureKind::WouldOverwriteSource: return tr("the output would replace a photo of the run");
    }
    return tr("failed");
}

std::optional<FailureKind> sourceFailureOf(ConvertStatus status)
{
    switch (status) {
    case ConvertStatus::Ok: return std::nullopt;
    // A missing path and a missing file both become SourceMissing, so prepareSource drops the
    // system error for both.
    case ConvertStatus::SourceMissing:
    case ConvertStatus::MissingPath: return FailureKind::SourceMissing;
    case ConvertStatus::Undecodable: return FailureKind::SourceUnreadable;
    case ConvertStatus::WriteFailed: return FailureKind::WorkCopyFailed;
    }
    // A status outside the listed ones is treated as an unreadable picture.
    return FailureKind::SourceUnreadable;
}

namespace {

// "水印2/b.png：" followed by the text; the folder keeps its name in every language.
std::string slotFileLine(int slot, const std::string& fileName, const std::string& text)
{
    // The format string goes through the catalogue, so a language can change the separators, while
    // the folder name is used untranslated.
    return formatText(tr("%s/%s: %s"), slotFolderName(slot).c_str(), fileName.c_str(), text.c_str());
}

}  // namespace

std::string failureLine(const BatchFailure& failure)
{
    return slotFileLine(failure.slot, failure.fileName, failure.reason);
}

const char* warningText(DecodeWarning warning)
{
    switch (warning) {
    // None gives an empty text, so its warning line would end at the separator.
    case DecodeWarning::None: return "";
    case DecodeWarning::IncompleteData: return tr("the picture data is incomplete; the missing part is filled with grey");
    }
    return "";
}

std::string warningLine(int slot, const std::string& fileName, DecodeWarning warning)
{
    return slotFileLine(slot, fileName, warningText(warning));
}

std::string failureMessage(const std::vector<BatchFailure>& failures)
{
    std::string text;
    // For example, 25 failures give 20 lines, then one moreLinesText line for 25.
    for (std::size_t k = 0; k < failures.size() && k < kMessageLines; ++k) {
        if (k > 0) text += '\n';
        text += failureLine(failures[k]);
    }
    if (failures.size() > kMessageLines) {
        text += '\n';
        text += moreLinesText(failures.size());
    }
    return text;
}

std::string moreLinesText(std::size_t count)
{
    // The count passed is the total of all lines, shown ones included, and it also picks the
    // plural form from the catalogue.
    return formatText(trPlural("...%zu in all", "...%zu in all", count), count);
}

std::string failureStatusText(std::size_t count)
{
    return formatText(trPlural("Finished, %zu file failed", "Finished, %zu files failed", count), count);
}

}  // namespace zendavo
