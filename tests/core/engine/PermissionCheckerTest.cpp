/*
 * Tests the full-disk-access check. canReadAny runs in an unprivileged child against a readable
 * file, a mode-0 file and a missing path. probePaths must return its two fixed locations, the
 * process's own home first. hasFullDiskAccess must follow the test override in both directions.
 * The override is process-wide state, so the last test clears it with nullopt and later tests get
 * the real check back.
 */
#include "engine/PermissionChecker.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

namespace qnt {
namespace {

using test::TempDir;

TEST(PermissionCheckerTest, FirstReadableProbeShowsTheGrant) {
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    test::writeFile(dir / "readable", "x");
    test::writeFile(dir / "locked", "x");
    ::chmod((dir / "locked").c_str(), 0);
    const std::string readable = dir / "readable";
    const std::string locked = dir / "locked";
    const std::string missing = dir / "missing";

    struct Case {
        std::vector<std::string> probes;
        bool granted;
    };
    // A readable probe grants access in either position. A locked or missing path counts the same
    // as no probe, so pairs of those, and an empty list, grant nothing.
    const std::vector<Case> cases{
        {{readable, missing}, true}, {{missing, readable}, true}, {{locked, readable}, true},
        {{missing, locked}, false},  {{missing, missing}, false}, {{}, false},
    };
    for (const Case& c : cases) {
        // The check runs in an unprivileged process because a privileged one can read the mode-0
        // file, and that would turn the two locked cases into grants.
        const std::string answer =
            test::runUnprivileged([&] { return PermissionChecker::canReadAny(c.probes) ? "yes" : "no"; });
        EXPECT_EQ(answer, c.granted ? "yes" : "no") << c.probes.size() << " probes";
    }
}

TEST(PermissionCheckerTest, ProbesTheProcessHomeFirst) {
    const std::vector<std::string> probes = PermissionChecker::probePaths();
    ASSERT_EQ(probes.size(), 2U);
    EXPECT_TRUE(probes[0].ends_with("/Library/Safari/Bookmarks.plist"));
    EXPECT_EQ(probes[1], "/Library/Application Support/com.apple.TCC/TCC.db");
}

TEST(PermissionCheckerTest, GrantedWithoutAGateAndForcibleEitherWay) {
#ifndef __APPLE__
    // Where the platform has no such gate, access is always reported as granted.
    EXPECT_TRUE(PermissionChecker::hasFullDiskAccess());
#endif
    PermissionChecker::setOverrideForTesting(false);
    EXPECT_FALSE(PermissionChecker::hasFullDiskAccess());
    PermissionChecker::setOverrideForTesting(true);
    EXPECT_TRUE(PermissionChecker::hasFullDiskAccess());
    PermissionChecker::setOverrideForTesting(std::nullopt);
}

} // namespace
} // namespace qnt
