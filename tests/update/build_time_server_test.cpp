// SPDX-License-Identifier: GPL-3.0-or-later
// The cache options arrive in buildTimeUpdateServer() unchanged, quotes and backslashes too.
#include "update/update_check.h"

#include <gtest/gtest.h>

namespace zendavo {
namespace {

#if defined(ZENDAVO_VALUES_ALL)
// Built only when the build defines every option; each value must match the build's input
// character for character.
TEST(BuildTimeUpdateServer, CarriesEveryOptionVerbatim)
{
    const UpdateServerConfig config = buildTimeUpdateServer();
    EXPECT_EQ(config.host, "update.zendavo.example");
    EXPECT_EQ(config.port, 4406u);
    EXPECT_EQ(config.user, "wm_user");
    // The single quote and dollar sign are kept as well, so the stored text is a\b"c'd$e.
    EXPECT_EQ(config.password, "a\\b\"c'd$e");
    EXPECT_EQ(config.database, "wm \"db\"");
    EXPECT_EQ(config.timeoutSeconds, 5u);
}
#elif defined(ZENDAVO_VALUES_USER_ONLY)
TEST(BuildTimeUpdateServer, DatabaseDefaultsToTheUserName)
{
    const UpdateServerConfig config = buildTimeUpdateServer();
    EXPECT_EQ(config.host, "");
    // With no port given, the value is 3306, the MySQL default.
    EXPECT_EQ(config.port, 3306u);
    EXPECT_EQ(config.user, "zendavo");
    EXPECT_EQ(config.password, "");
    // No database option was given, so it takes the user's value.
    EXPECT_EQ(config.database, "zendavo");
}
#endif

}  // namespace
}  // namespace zendavo
