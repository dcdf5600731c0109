// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/json_text.h"

#include <gtest/gtest.h>

namespace zendavo {
namespace {

TEST(JsonText, AnyBytesBecomeOneValidJsonString)
{
    struct Case {
        std::string bytes;
        const char* json;
    };
    const Case cases[] = {
        {"p/a.jpg", R"("p/a.jpg")"},
        {"say \"hi\"\\", R"("say \"hi\"\\")"},
        {"a\nb\tc\r\x01\x7f", R"("a\nb\tc\u000d\u0001\u007f")"},
        {"照片/水印1.jpg", R"("照片/水印1.jpg")"},
        {"\xF0\x9F\x93\xB7.jpg", "\"\xF0\x9F\x93\xB7.jpg\""},  // four bytes, kept
        // Bytes that are not UTF-8, one escape each, whatever surrounds them.
        {"\xFF.jpg", R"("\udcff.jpg")"},
        {"a\x80" "b", R"("a\udc80b")"},
        {"\xC0\xAF", R"("\udcc0\udcaf")"},          // an overlong slash
        {"\xED\xA0\x80", R"("\udced\udca0\udc80")"},  // a UTF-16 surrogate
        {"\xE4\xB8", R"("\udce4\udcb8")"},          // cut short
        {"\xF4\x90\x80\x80", R"("\udcf4\udc90\udc80\udc80")"},  // above U+10FFFF
        {std::string("a\0b", 3), R"("a\u0000b")"},
        {"", R"("")"},
    };
    for (const Case& c : cases) EXPECT_EQ(jsonString(c.bytes), c.json) << c.json;
}

}  // namespace
}  // namespace zendavo
