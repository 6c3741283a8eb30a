/*
 * Checks that stagingPresent looks only at whether the variable is set. An empty string, "0" and
 * any other value all count as present, and unsetting makes it absent again.
 */
#include "app/AppEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace qnt {
namespace {

TEST(AppEnvironmentStaging, PresenceIgnoresTheValue) {
    const char* name = "QNT_TEST_STAGING_PRESENCE";
    ::unsetenv(name);
    EXPECT_FALSE(AppEnvironment::stagingPresent(name));
    for (const char* value : {"", "0", "1", "/some/dump.txt"}) {
        ::setenv(name, value, 1);
        EXPECT_TRUE(AppEnvironment::stagingPresent(name)) << '"' << value << '"';
    }
    ::unsetenv(name);
    EXPECT_FALSE(AppEnvironment::stagingPresent(name));
}

} // namespace
} // namespace qnt
