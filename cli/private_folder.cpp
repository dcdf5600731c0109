// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/private_folder.h"

#include <cstdlib>
#include <string>
#include <system_error>

namespace zendavo {

PrivateFolder::PrivateFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; mkdtemp replaces the XXXXXX in place, so on success pattern
    // holds the created folder's name.
    std::string pattern = (tmp && *tmp ? std::string(tmp) : std::string("/tmp")) + "/zendavo-cli.XXXXXX";
    if (::mkdtemp(pattern.data())) path_ = pattern;
}

PrivateFolder::~PrivateFolder()
{
    if (path_.empty()) return;
    std::error_code ec;
    // Removal errors are ignored, since a destructor has no way to report them.
    std::filesystem::remove_all(path_, ec);  // does not follow links
}

}  // namespace zendavo
