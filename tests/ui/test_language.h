// SPDX-License-Identifier: GPL-3.0-or-later
// The language a suite runs in, as its CTest registration tells it (ZENDAVO_TEST_LANGUAGE=zh or
// en beside the matching LANG), not as the code under test works it out; and the text expected.
#pragma once

#include <QString>
#include <QtGlobal>

namespace zendavo::testing {

inline bool runsInChinese()
{
    return qEnvironmentVariable("ZENDAVO_TEST_LANGUAGE") != QStringLiteral("en");
}

inline QString expectedText(const char* chinese, const char* english)
{
    return QString::fromUtf8(runsInChinese() ? chinese : english);
}

}  // namespace zendavo::testing
