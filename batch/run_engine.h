// SPDX-License-Identifier: GPL-3.0-or-later
// The one run engine: every photo of a plan converted once into a working copy, then drawn
// and written for every slot, on several workers, with every output name decided before the
// first photo starts. Outputs depend only on their photo, the slot's picture and the plan, so
// they are the same bytes whatever the number of workers.
#pragma once

#include "batch/run_listener.h"
#include "batch/run_plan.h"

namespace zendavo {

// Loads every slot's picture first, creates the 水印N folders in plan.base, then works
// through the photos, telling `listener` as it goes (always from the calling thread). The
// working copies go into plan.workFolder and each is removed after its photo's last slot.
RunOutcome executeRun(const RunPlan& plan, RunListener& listener);

}  // namespace zendavo
