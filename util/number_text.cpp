// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/number_text.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace zendavo {
namespace {

// Full-width ASCII forms and the ideographic space replaced by their ASCII counterparts.
std::string foldFullWidth(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        // Lead bytes 0xEF and 0xE3 begin the three-byte UTF-8 sequences holding U+FF01..U+FF5E and
        // U+3000; the bound makes sure both following bytes exist.
        if (i + 2 < text.size() && (b0 == 0xEF || b0 == 0xE3)) {
            // Decodes the sequence: full-width zero, EF BC 90, gives 0xF000 | 0xF00 | 0x10 =
            // 0xFF10.
            const unsigned code = (b0 & 0x0Fu) << 12 |
                                  (static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6 |
                                  (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
            // Without this check malformed bytes could decode to a code in range and swallow the
            // next two bytes.
            const bool continuation = (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80 &&
                                      (static_cast<unsigned char>(text[i + 2]) & 0xC0) == 0x80;
            if (continuation && code >= 0xFF01 && code <= 0xFF5E) {
                // The block maps one to one onto ASCII 0x21..0x7E: 0xFF10 - 0xFF01 + 0x21 = 0x30,
                // the digit 0.
                out += static_cast<char>(code - 0xFF01 + 0x21);
                i += 2;
                continue;
            }
            if (continuation && code == 0x3000) {
                out += ' ';
                i += 2;
                continue;
            }
        }
        // Every other byte, including the rest of any other multi-byte character, is copied
        // unchanged.
        out += static_cast<char>(b0);
    }
    return out;
}

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string formatNumber(double value)
{
    // to_chars is "%.13g" in the C locale, whatever locale the toolkit has set.
    char text[64];
    // Precision 13 in the general format drops trailing zeros; a failed conversion gives an empty
    // string.
    const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 13);
    return error == std::errc{} ? std::string(text, end) : std::string{};
}

double textToNumber(std::string_view text)
{
    const std::string folded = foldFullWidth(text);
    const char* p = folded.data();
    const char* end = p + folded.size();
    while (p < end && isSpace(*p)) ++p;
    bool negative = false;
    // The sign is taken here because from_chars accepts no leading plus.
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    // Decimal notation only: no hexadecimal, infinity or NaN.
    const bool digitAhead = p < end && (isDigit(*p) || (*p == '.' && p + 1 < end && isDigit(p[1])));
    // Text such as "abc", "-", "." or "inf" ends here as 0.
    if (!digitAhead) return 0.0;

    double value = 0.0;
    // Reads the longest prefix and ignores the rest: "12abc" gives 12.
    const auto [next, error] = std::from_chars(p, end, value, std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        // Too large saturates; too small underflows to zero.
        const std::string_view literal(p, static_cast<std::size_t>(next - p));
        const auto e = literal.find_first_of("eE");
        // "1e-999" has a minus after the e and becomes 0; "1e999" becomes infinity, and the sign
        // is applied below.
        const bool tiny = e != std::string_view::npos && e + 1 < literal.size() && literal[e + 1] == '-';
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (error != std::errc{}) {
        return 0.0;
    }
    return negative ? -value : value;
}

int textToInt(std::string_view text)
{
    // Truncation comes before the bounds checks: "-2.9" gives -2 and "1e20" gives INT_MAX.
    const double value = std::trunc(textToNumber(text));
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

}  // namespace zendavo
