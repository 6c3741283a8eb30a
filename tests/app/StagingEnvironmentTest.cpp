/*
 * Checks that StagingEnvironment::isOne holds only for a variable whose value is exactly "1", with
 * no spaces, zeros or words, while isPresent holds for any set value, the empty one included.
 */
#include "app/StagingEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace qnt {
namespace {

TEST(StagingEnvironment, OnlyAnExactOneSwitchesAndPresenceIgnoresTheValue) {
    const char* name = "QNT_TEST_STAGING_VARIABLE";
    struct Case {
        const char* value; // nullptr: unset
        bool one;
        bool present;
    };
    const Case cases[] = {
        {nullptr, false, false}, {"", false, true},   {"1", true, true},     {" 1", false, true},
        {"1 ", false, true},     {"01", false, true}, {"true", false, true}, {"0", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        // setenv with overwrite 1 replaces the previous case's value, and an unset case removes
        // it, so no case sees the one before.
        if (c.value) {
            ::setenv(name, c.value, 1);
        } else {
            ::unsetenv(name);
        }
        EXPECT_EQ(StagingEnvironment::isOne(name), c.one);
        EXPECT_EQ(StagingEnvironment::isPresent(name), c.present);
    }
    ::unsetenv(name);
}

} // namespace
} // namespace qnt
