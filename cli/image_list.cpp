// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/image_list.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "util/image_names.h"
#include "batch/slot_names.h"

namespace zendavo {
namespace fs = std::filesystem;

namespace {

// Relative paths (generic form) of the folder's files, in name order, sub-folders after the
// files of their parent when `recursive`.
void listFolder(const fs::path& root, const fs::path& relative, bool recursive, ImageList& list)
{
    // Names are gathered first and sorted afterwards, because directory_iterator gives them in no
    // set order.
    std::vector<std::string> files;
    std::vector<std::string> folders;
    std::error_code ec;
    // The first iteration error ends the loop without a message, so a folder that cannot be opened
    // adds nothing to either list.
    for (fs::directory_iterator it(root / relative, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        const std::string name = it->path().filename().native();
        // A link to a folder is passed over so that recursion cannot circle back through it; a
        // link to a file still counts, since is_regular_file follows the link.
        if (it->is_symlink(typeError) && it->is_directory(typeError)) continue;  // no loops
        if (it->is_directory(typeError)) {
            // Slot output folders are not descended into even with recursive set, so earlier
            // outputs are not taken again as inputs.
            if (recursive && !isSlotFolderName(name)) folders.push_back(name);
        } else if (it->is_regular_file(typeError)) {
            files.push_back(name);
        }
    }
    // Sorting compares bytes, so "B.jpg" comes before "a.jpg".
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
    for (const std::string& name : files) {
        std::string path = (root / relative / name).native();
        // Names the check refuses go to skipped with their full path, for the count and the
        // verbose list.
        if (isListedImageName(name))
            list.take({std::move(path), relative.generic_string()});
        else
            list.skipped.push_back(std::move(path));
    }
    // Sub-folders come after all the parent's files, each scanned in full before the next.
    for (const std::string& name : folders) listFolder(root, relative / name, true, list);
}

}  // namespace

bool isSlotFolderName(const std::string& name)
{
    // Each slot number from 1 to kSlotCount is tried in turn.
    for (int slot = 1; slot <= kSlotCount; ++slot)
        if (name == slotFolderName(slot)) return true;
    return false;
}

void ImageList::take(ListedImage image)
{
    // firstImage is set before keep filters, so the run can tell an input with no images from a
    // share that got none of them.
    if (firstImage.empty()) firstImage = image.path;
    std::string fileName = fs::path(image.path).filename().native();
    PlannedPhoto photo{std::move(image.path), std::move(fileName), std::move(image.relativeFolder)};
    if (!keep || keep(photo)) images.push_back(std::move(photo));
}

void ImageList::add(const std::string& input, bool recursive)
{
    std::error_code ec;
    // An error from is_directory counts as "not a folder", and the input is then taken as a single
    // file.
    if (fs::is_directory(input, ec))
        listFolder(input, {}, recursive, *this);
    else
        take({input, {}});  // a missing file is reported by the run
}

ImageList collectImages(const std::vector<std::string>& inputs, bool recursive)
{
    ImageList list;
    for (const std::string& input : inputs) list.add(input, recursive);
    return list;
}

void readPathList(std::istream& in, bool nullSeparated, const std::function<void(const std::string&)>& take)
{
    std::string path;
    while (std::getline(in, path, nullSeparated ? '\0' : '\n')) {
        // A trailing carriage return is dropped, so lists with Windows line endings work;
        // NUL-separated entries are kept byte for byte.
        if (!nullSeparated && !path.empty() && path.back() == '\r') path.pop_back();
        if (!path.empty()) take(path);
    }
}

}  // namespace zendavo
