// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/file_identities.h"

#include <sys/stat.h>

namespace zendavo {

void FileIdentities::add(const std::filesystem::path& path)
{
    struct stat info {};
    // stat follows links, so the file a link leads to is recorded; a path that cannot be stat'ed
    // leaves the set unchanged.
    if (::stat(path.c_str(), &info) == 0) files_.emplace(info.st_dev, info.st_ino);
}

bool FileIdentities::contains(const std::filesystem::path& path) const
{
    struct stat info {};
    // A path with no existing file is never contained, so a new output name passes.
    return ::stat(path.c_str(), &info) == 0 && files_.contains({info.st_dev, info.st_ino});
}

}  // namespace zendavo
