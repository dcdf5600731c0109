// SPDX-License-Identifier: GPL-3.0-or-later
// The images a command line names: files in argument order, whatever their names, and for a
// folder its files whose names end in jpg, JPG, png or PNG, sorted by name. With `recursive`
// a folder's sub-folders are taken too, except folders named 水印1 to 水印10 (earlier outputs).
#pragma once

#include <functional>
#include <istream>
#include <string>
#include <vector>

#include "batch/run_plan.h"

namespace zendavo {

struct ListedImage {
    std::string path;
    std::string relativeFolder;  // below its folder argument, "" for files given by name
};

struct ImageList {
    std::vector<PlannedPhoto> images;  // as the run takes them
    std::vector<std::string> skipped;  // other files inside the folder arguments
    std::string firstImage;            // the first image found, whether kept or not
    // When set, only the images it accepts are kept (this run's share).
    std::function<bool(const PlannedPhoto&)> keep;

    // A file, taken whatever its name, or a folder, scanned.
    void add(const std::string& input, bool recursive);
    void take(ListedImage image);
};

ImageList collectImages(const std::vector<std::string>& inputs, bool recursive = false);

// Calls `take` with every path of a list: one a line, or separated by NUL bytes when
// `nullSeparated`; empty entries are passed over, and a line's final carriage return too.
// Reads as it goes, so a list of any length costs no more than its longest path.
void readPathList(std::istream& in, bool nullSeparated, const std::function<void(const std::string&)>& take);

// Whether the folder name is one of the outputs' 水印1 .. 水印10.
bool isSlotFolderName(const std::string& name);

}  // namespace zendavo
