// SPDX-License-Identifier: GPL-3.0-or-later
// Which notice links may be opened: web pages with a host, nothing else.
#include "util/openable_link.h"

#include <gtest/gtest.h>

#include <string>

namespace zendavo {
namespace {

struct LinkCase {
    std::string link;
    bool openable;
};

TEST(OpenableLink, OnlyHttpAndHttpsWithAHost)
{
    const LinkCase cases[] = {
        {"http://zendavo.example/", true},
        {"https://zendavo.example", true},
        {"HTTPS://Zendavo.Example/download?v=1.1#top", true},
        {"https://zendavo.example:8443/get", true},
        {"http://192.0.2.7/update", true},
        {"http://[2001:db8::1]:8080/", true},
        {"https://zendavo.example?x=1", true},
        {"https://zendavo.example/下载/新版本.html", true},
        {"https://zendavo.example/a%20b", true},
        // Not a web page.
        {"", false},
        {"javascript:alert(1)", false},
        {"JavaScript://zendavo.example/%0aalert(1)", false},
        {"file:///etc/passwd", false},
        {"file://host/share/x.exe", false},
        {"smb://server/share/setup.exe", false},
        {"ftp://zendavo.example/new.zip", false},
        {"data:text/html,<script>alert(1)</script>", false},
        {"mailto:someone@zendavo.example", false},
        {"/usr/bin/xterm", false},
        {"./zendavo-setup.sh", false},
        {"C:\\Windows\\System32\\calc.exe", false},
        {"xterm -e rm -rf ~", false},
        {"zendavo.example/download", false},
        // Broken or disguised http links.
        {"http:/zendavo.example", false},
        {"http:zendavo.example", false},
        {"https://", false},
        {"https:///path", false},
        {"https://?q", false},
        {"https://#frag", false},
        {"https://:443/", false},
        {"https://zendavo.example:/", false},
        {"https://zendavo.example:0/", false},
        {"https://zendavo.example:65536/", false},
        {"https://zendavo.example:80a/", false},
        {"https://bank.example@evil.example/", false},
        {"https://user:pass@zendavo.example/", false},
        {"https://zendavo..example/", false},
        {"https://-zendavo.example/", false},
        {"https://zendavo_example/", false},
        {"https://例子.example/", false},
        {"https://[zendavo.example]/", false},
        {"https://[2001:db8::1/", false},
        {"https://[2001:db8::1]x/", false},
        {"httpx://zendavo.example/", false},
        {"xhttp://zendavo.example/", false},
        {" https://zendavo.example/", false},
        {"https://zendavo.example/ x", false},
        {"https://zendavo.example/\n", false},
        {"https://zendavo.example/\r\nfile:///etc/passwd", false},
        {"https://zendavo.example/\t", false},
        {std::string("https://zendavo.example/\0file:///x", 34), false},
        {"https://zendavo.example/\x7f", false},
        {"https:\\\\zendavo.example\\", false},
        {"https://zendavo.example\\@evil.example/", false},
        {"https://zendavo.example/\"onclick", false},
        {"https://zendavo.example/<script>", false},
    };
    for (const LinkCase& c : cases)
        EXPECT_EQ(isOpenableLink(c.link), c.openable) << "link: \"" << c.link << '"';
}

}  // namespace
}  // namespace zendavo
