// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/json_text.h"

#include <cstdio>

namespace zendavo {

namespace {

// Length of the valid UTF-8 sequence starting at `at`, or 0 when the bytes there are not one
// (overlong forms, surrogates and code points above U+10FFFF included).
std::size_t utf8Length(std::string_view text, std::size_t at)
{
    // Bytes past `at` are read only after the length check below, so a sequence cut off by the end
    // of the text reads nothing outside it.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80;
    // The second byte's range is narrowed for four lead bytes. E0 excludes overlong forms, ED
    // excludes surrogates, F0 excludes overlong forms and F4 excludes values above U+10FFFF. For
    // example, ED A0 80 would be U+D800, but A0 is above 9F, so it is rejected.
    unsigned char high = 0xBF;  // bounds of the second byte
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        // Continuation bytes used as a lead, C0, C1 (overlong two-byte forms) and F5 to FF all end
        // up here.
        return 0;
    }
    if (at + length > text.size()) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (byte(k) < 0x80 || byte(k) > 0xBF) return 0;
    return length;
}

void appendEscape(std::string& out, unsigned value)
{
    char escape[8];
    // Eight bytes hold the backslash, u, four hex digits and the terminator; values here never
    // exceed 0xDCFF, so four digits always suffice.
    std::snprintf(escape, sizeof escape, "\\u%04x", value);
    out += escape;
}

}  // namespace

std::string jsonString(std::string_view bytes)
{
    std::string out = "\"";
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = utf8Length(bytes, at);
        if (length == 0) {
            appendEscape(out, 0xDC00u + static_cast<unsigned char>(bytes[at]));
            ++at;
            continue;
        }
        const char c = bytes[at];
        if (length > 1) {
            // Multi-byte characters are copied unescaped, which JSON permits.
            out.append(bytes.substr(at, length));
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            appendEscape(out, static_cast<unsigned char>(c));
        } else {
            out += c;
        }
        at += length;
    }
    out += '"';
    return out;
}

}  // namespace zendavo
