#include "platform/PathUtils.h"

#include <gtest/gtest.h>

namespace qnt {
namespace {

TEST(PathUtilsTest, AbsolutePaths) {
    EXPECT_TRUE(PathUtils::isAbsolute("/a"));
    EXPECT_FALSE(PathUtils::isAbsolute("a/b"));
    EXPECT_FALSE(PathUtils::isAbsolute(""));
}

} // namespace
} // namespace qnt
