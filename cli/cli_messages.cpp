// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_messages.h"

#include <cstring>

#include "batch/slot_names.h"
#include "util/messages.h"

namespace zendavo {

// Builds the line in three parts: the photo or picture path, the slot's folder name from
// slotFolderName, and the reason.
std::string cliFailureLine(const CliFailure& failure)
{
    std::string reason = reasonText(failure.kind);
    // Only a nonzero errno adds the C library's strerror text after the translated reason. That
    // text does not go through tr(), so it stays in the C library's language.
    if (failure.systemError != 0)
        reason = formatText(tr("%s: %s"), reason.c_str(), std::strerror(failure.systemError));
    return formatText(tr("error: %s: %s: %s"), failure.path.c_str(), slotFolderName(failure.slot).c_str(),
                      reason.c_str());
}

std::string cliWarningLine(const std::string& path, const std::string& what)
{
    return formatText(tr("warning: %s: %s"), path.c_str(), what.c_str());
}

std::string decodeWarningText(DecodeWarning warning)
{
    return warningText(warning);
}

// trPlural chooses the singular or plural form from count, and the same count then fills %zu.
std::string skippedLine(std::size_t count)
{
    return formatText(trPlural("zendavo-cli: %zu file skipped (not named *.jpg or *.png)",
                               "zendavo-cli: %zu files skipped (not named *.jpg or *.png)", count),
                      count);
}

std::string skippedFileLine(const std::string& path)
{
    return formatText(tr("skipped: %s"), path.c_str());
}

// images is cast to unsigned long only for choosing the plural form. The printed number is still
// the int.
std::string summaryLine(int images, std::size_t slots, int written, std::size_t failed, double seconds, int skipped)
{
    const std::string imageCount =
        formatText(trPlural("%d image", "%d images", static_cast<unsigned long>(images)), images);
    const std::string slotCount = formatText(trPlural("%zu slot", "%zu slots", slots), slots);
    // The "up to date" part appears only when some output was skipped, so runs without
    // --skip-existing get the shorter line.
    if (skipped > 0)
        return formatText(tr("zendavo-cli: %s x %s: %d written, %d up to date, %zu failed in %.1f s"),
                          imageCount.c_str(), slotCount.c_str(), written, skipped, failed, seconds);
    return formatText(tr("zendavo-cli: %s x %s: %d written, %zu failed in %.1f s"), imageCount.c_str(),
                      slotCount.c_str(), written, failed, seconds);
}

}  // namespace zendavo
