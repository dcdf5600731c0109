// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/openable_link.h"

#include <string_view>

#include "util/ascii_case.h"

namespace zendavo {
namespace {

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c)
{
    return isAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// White space, control characters and the characters a URL never carries unescaped; a
// backslash is among them because browsers read it as a slash.
bool isForbidden(char c)
{
    const auto b = static_cast<unsigned char>(c);
    // Space and every control byte fail here; bytes from 0x80 up, such as UTF-8 text, pass.
    if (b <= 0x20 || b == 0x7F) return true;
    return std::string_view("\\\"<>^`{|}").find(c) != std::string_view::npos;
}

// A DNS name: labels of letters, digits and inner hyphens, joined by dots.
bool isHostName(std::string_view host)
{
    // 253 bytes is the longest DNS name; an empty host fails.
    if (host.empty() || host.size() > 253) return false;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = host.find('.', start);
        const std::string_view label =
            host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        // A leading, trailing or doubled dot leaves an empty label, so "example.org." fails; 63 is
        // the label limit.
        if (label.empty() || label.size() > 63) return false;
        if (label.front() == '-' || label.back() == '-') return false;
        for (const char c : label)
            if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != '-') return false;
        if (dot == std::string_view::npos) return true;
        start = dot + 1;
    }
}

// "[...]" holding hex digits, colons and dots (an embedded IPv4 tail), at least one colon.
bool isIpv6Literal(std::string_view host)
{
    // "[::]" is the shortest accepted literal.
    if (host.size() < 4 || host.front() != '[' || host.back() != ']') return false;
    const std::string_view inner = host.substr(1, host.size() - 2);
    if (inner.find(':') == std::string_view::npos) return false;
    for (const char c : inner)
        if (!isHexDigit(c) && c != ':' && c != '.') return false;
    return true;
}

bool isPort(std::string_view port)
{
    // Five digits keep value within unsigned range; "0" and "65536" fail, "080" reads as 80.
    if (port.empty() || port.size() > 5) return false;
    unsigned value = 0;
    for (const char c : port) {
        if (!isAsciiDigit(c)) return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value >= 1 && value <= 65535;
}

// host[:port], without user information: "https://bank.example@evil.example" is refused.
bool isAuthority(std::string_view authority)
{
    std::string_view host = authority;
    // Bracketed hosts are split first because their colons are not port separators.
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return false;
        host = authority.substr(0, close + 1);
        const std::string_view rest = authority.substr(close + 1);
        // After the bracket only nothing or ":port" may follow: "[::1]:8080" passes, "[::1]x"
        // fails.
        if (!rest.empty() && (rest.front() != ':' || !isPort(rest.substr(1)))) return false;
        return isIpv6Literal(host);
    }
    // The first colon starts the port, so "user:pw@host" fails as a port, and an '@' elsewhere
    // fails the host name.
    const std::size_t colon = authority.find(':');
    if (colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        if (!isPort(authority.substr(colon + 1))) return false;
    }
    return isHostName(host);
}

}  // namespace

bool isOpenableLink(const std::string& link)
{
    const std::string_view text(link);
    // The whole link is checked, path and query included.
    for (const char c : text)
        if (isForbidden(c)) return false;

    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return false;
    const std::string_view scheme = text.substr(0, colon);
    // The scheme is compared ignoring case, so "HTTPS:" passes and "javascript:" fails.
    if (!equalIgnoringAsciiCase(scheme, "http") && !equalIgnoringAsciiCase(scheme, "https"))
        return false;
    if (text.substr(colon + 1, 2) != "//") return false;

    // The two slashes were found, so colon + 3 is within the text and substr cannot throw.
    const std::string_view afterSlashes = text.substr(colon + 3);
    const std::size_t end = afterSlashes.find_first_of("/?#");
    return isAuthority(afterSlashes.substr(0, end));
}

}  // namespace zendavo
