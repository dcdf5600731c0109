// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/run_texts.h"

#include "util/messages.h"

namespace zendavo {

std::string noSlotTickedText()
{
    return tr("Tick a watermark slot first");
}

std::string noImageListedText()
{
    return tr("Drag in the pictures to watermark first");
}

std::string slotWithoutPictureText()
{
    return tr("Choose a valid watermark picture");
}

std::string preparingText()
{
    return tr("Preparing the source files...");
}

std::string slotStatusText(int slot)
{
    // The slot number fills the %d of the text that tr returns, so slot 3 reads "Making watermark
    // 3...". A translation has to keep exactly one %d.
    return formatText(tr("Making watermark %d..."), slot);
}

std::string finishedText()
{
    return tr("All finished");
}

std::string sizeWarningText()
{
    return tr("the watermark picture is larger than the photo, so it may not be drawn whole");
}

}  // namespace zendavo
