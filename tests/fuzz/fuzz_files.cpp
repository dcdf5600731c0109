// SPDX-License-Identifier: GPL-3.0-or-later
#include "fuzz_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

namespace zendavo::fuzz {
namespace {

namespace fs = std::filesystem;

// Picks the base folder for the private folder. A non-empty TMPDIR comes first, then /dev/shm if
// it is a directory the process can write, then the standard temporary directory. Errors go into
// ec, so if that last lookup fails the path is empty and the folder is made relative to the
// working directory.
fs::path temporaryBase()
{
    if (const char* tmpdir = std::getenv("TMPDIR"); tmpdir != nullptr && *tmpdir != '\0') return tmpdir;
    std::error_code ec;
    if (fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0) return "/dev/shm";
    return fs::temp_directory_path(ec);
}

// Made on first use and removed when the process exits normally.
class PrivateFolder {
public:
    PrivateFolder()
    {
        std::string pattern = (temporaryBase() / "zendavo-fuzz-XXXXXX").string();
        // mkdtemp replaces the trailing X's in place, so the pattern must be a mutable string. A
        // failure aborts, because without the folder no target could write its output.
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
    }
    ~PrivateFolder()
    {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

const fs::path& folder()
{
    // A function-local static, so it is created on the first call only. Its destructor runs at
    // normal exit and removes the folder with everything written into it.
    static const PrivateFolder made;
    return made.path();
}

}  // namespace

fs::path outputPath()
{
    return folder() / "output.bmp";
}

}  // namespace zendavo::fuzz
