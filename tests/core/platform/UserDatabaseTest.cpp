/*
 * Checks account lookups against the system user database read through getpwuid: the current
 * user's login name, home directory, real user id and account name, with an unknown or empty name
 * giving no home and an unknown owner id named by its digits. It then checks that
 * BookmarkStore::realHomeDirectory takes the home from the database even when $HOME points
 * elsewhere, and that a user id with no entry gets a folder under /Users named by $USER. The parts
 * that take on another user id skip unless run as root.
 */
#include "platform/UserDatabase.h"

#include "services/BookmarkStore.h"

#include "TestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <string>

namespace qnt {
namespace {

TEST(UserDatabaseTest, CurrentAccount) {
    const passwd* entry = getpwuid(getuid());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(UserDatabase::loginName(), entry->pw_name);
    EXPECT_EQ(UserDatabase::homeDirectory(entry->pw_name), std::string(entry->pw_dir));
    EXPECT_EQ(UserDatabase::realUserId(), getuid());
    EXPECT_FALSE(UserDatabase::homeDirectory("no-such-account-qnt"));
    EXPECT_FALSE(UserDatabase::homeDirectory(""));
    EXPECT_EQ(UserDatabase::accountName(getuid()), entry->pw_name);
    // An owner the database does not know is still named, by its number.
    EXPECT_EQ(UserDatabase::accountName(3999999999u), "3999999999");
}

TEST(RealHomeDirectoryTest, ComesFromTheUserDatabaseNotFromHome) {
    // Under the current user id, $HOME is pointed at an unrelated folder, so a matching result can
    // only come from the database.
    const std::string own = test::runAsUser(::getuid(), [] {
        setenv("HOME", "/tmp/container", 1);
        return BookmarkStore::realHomeDirectory();
    });
    EXPECT_EQ(own, getpwuid(getuid())->pw_dir);
    if (getuid() != 0) {
        GTEST_SKIP() << "taking on the account nobody, whose home lies outside /Users and /home, needs root";
    }
    // As "nobody", whose home lies outside /Users and /home, with a misleading $HOME.
    const std::string home = test::runUnprivileged([] {
        setenv("HOME", "/tmp/container", 1);
        return BookmarkStore::realHomeDirectory();
    });
    // runUnprivileged is expected to take on user id 65534, so its database home is what the
    // result must equal.
    const passwd* nobody = getpwuid(65534);
    ASSERT_NE(nobody, nullptr);
    EXPECT_EQ(home, nobody->pw_dir);
}

TEST(RealHomeDirectoryTest, AccountWithoutEntryFallsBackToUsersFolder) {
    if (getuid() != 0) {
        GTEST_SKIP() << "needs root to take on a user id without a database entry";
    }
    // Starting at 54321, the loop stops at the first user id without a database entry, so the
    // fallback is certain to be taken.
    uid_t unknown = 54321;
    while (getpwuid(unknown) != nullptr) {
        ++unknown;
    }
    const std::string home = test::runAsUser(unknown, [] {
        setenv("USER", "ghost", 1);
        return BookmarkStore::realHomeDirectory();
    });
    EXPECT_EQ(home, "/Users/ghost");
}

} // namespace
} // namespace qnt
