// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/source_table.h"

#include "batch/slot_names.h"
#include "batch/work_folder.h"

namespace zendavo {
namespace fs = std::filesystem;

// Only '/' counts as a separator, so "a/b/c.jpg" gives "c.jpg", while "dir/" leaves an empty name
// and gives "image"; "." and ".." are refused because they would name the folder itself or its
// parent.
std::string safeFileName(const std::string& fileName)
{
    const std::size_t slash = fileName.rfind('/');
    std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return "image";
    return name;
}

namespace {

// One key for every spelling of one file: relative or absolute, through links or not.
std::string sameFileKey(const std::string& path)
{
    std::error_code ec;
    const fs::path resolved = fs::weakly_canonical(fs::absolute(path, ec), ec);
    // When the lookup ends with an error, the key is the lexically normalised path as given, so
    // "a/./b.jpg" and "a/b.jpg" still meet, but a link is no longer matched to its target.
    return ec ? fs::path(path).lexically_normal().native() : resolved.native();
}

}  // namespace

SourceTable::SourceTable(fs::path workFolder, EncoderFormat format)
    : workFolder_(std::move(workFolder)), format_(format)
{
    // The slots' copies live in the same folder; no image may take their names.
    for (int slot = 1; slot <= kSlotCount; ++slot)
        copyNames_.claim(watermarkCopyPath(workFolder_, slot).filename().native());
}

SourceEntry& SourceTable::entryFor(const std::string& path, const std::string& fileName,
                                   const std::string& relativeFolder, bool& isNew)
{
    // A later listing of the same file finds the existing entry untouched: only the first
    // listing's fileName and relativeFolder name the copy and the output.
    auto [it, added] = entries_.try_emplace(sameFileKey(path));
    isNew = added;
    SourceEntry& entry = it->second;
    if (added) {
        const std::string name = safeFileName(fileName);
        entry.path = path;
        entry.fileName = fileName;
        // With an empty folder, sourceCopyPath gives just name + ".bmp". Two IMG_1.jpg give
        // "IMG_1.jpg.bmp" and "IMG_1.jpg (2).bmp", and a file named 水印1 gives "水印1 (2).bmp", since
        // the slots' copies were claimed first.
        entry.copyPath = workFolder_ / copyNames_.claim(sourceCopyPath({}, name).native());
        // Each relative folder has its own UniqueNames, so equal names in different folders both
        // stay unnumbered.
        const std::string output = outputNames_[relativeFolder].claim(encodedFileName(name, format_));
        entry.outputName = (std::filesystem::path(relativeFolder) / output).native();
    }
    return entry;
}

}  // namespace zendavo
