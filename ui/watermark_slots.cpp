// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/watermark_slots.h"

#include <QWidget>

#include "platform/desktop_services.h"
#include "ui/watermark_slot.h"

namespace zendavo {

// Creates one WatermarkSlot per number from 1 to kSlotCount and routes every row's chooseRequested
// to one shared file dialog. The dialog starts from initialFolder_ and the last confirmed file.
// Each confirmed choice replaces storedFile_ and becomes that row's caption.
WatermarkSlots::WatermarkSlots(DesktopServices& services, QWidget* window)
    : QObject(window), services_(services), window_(window)
{
    for (int n = 1; n <= kSlotCount; ++n) {
        auto* slot = new WatermarkSlot(n, window);
        connect(slot, &WatermarkSlot::chooseRequested, this, &WatermarkSlots::chooseSlotPicture);
        slots_[static_cast<std::size_t>(n - 1)] = slot;
    }
}

WatermarkSlot& WatermarkSlots::slotAt(int number) const
{
    // at() throws std::out_of_range outside 1 to kSlotCount; 0 wraps to a huge index and throws
    // too.
    return *slots_.at(static_cast<std::size_t>(number - 1));
}

void WatermarkSlots::setChangesAllowed(bool allowed)
{
    for (WatermarkSlot* slot : slots_) slot->setChangesAllowed(allowed);
}

void WatermarkSlots::chooseSlotPicture(int number)
{
    const std::optional<QString> chosen =
        services_.chooseOpenFile(window_, OpenFileRequest{initialFolder_, storedFile_});
    // A cancelled or empty choice leaves the remembered file and the row's caption unchanged.
    if (!chosen || chosen->isEmpty()) return;
    storedFile_ = *chosen;
    slotAt(number).setCaption(*chosen);
}

}  // namespace zendavo
