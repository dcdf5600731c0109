// SPDX-License-Identifier: GPL-3.0-or-later
// What the window's run says on its status line and in its messages, from the one catalogue
// (util/messages.h): English in the code, Chinese once the catalogue is started in Chinese.
// The failure and warning lines are in batch/failure_report.h, included here.
#pragma once

#include <cstddef>
#include <string>

#include "batch/failure_report.h"

namespace zendavo {

// The refusals before a run: "请先选择水印图", "请先拖入要加水印的图片", and the stop at a
// ticked slot without a picture, "请选择有效的水印图".
std::string noSlotTickedText();
std::string noImageListedText();
std::string slotWithoutPictureText();

// The status line: "源文件预处理...", "水印N制作中...", "已全部制作完成".
std::string preparingText();
std::string slotStatusText(int slot);
std::string finishedText();

// The watermark picture larger than the photo: "水印图片大于原图，可能造成加水印失败".
std::string sizeWarningText();

}  // namespace zendavo
