/*
 * Tests for LoginItemService, which is built from an autostart folder and a program path.
 * registerItem writes qntarnivale.desktop into that folder and returns std::nullopt on success or
 * a reason text on failure. unregisterItem removes the entry, and status reports notRegistered,
 * enabled or notFound. Each test checks the written entry by reading the file back with readAll.
 */
#include "views/desktop/LoginItemService.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

namespace qnt {
namespace {

// Reads in binary so the entry's bytes and newlines come back exactly as written.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(LoginItemServiceTest, RegisteringWritesAnAutostartEntryAndUnregisteringRemovesIt) {
    test::TempDir dir("qnt-autostart-");
    const LoginItemService service(dir / "config/autostart", "/opt/QNT Tarnivale/bin/qntarnivale");
    EXPECT_EQ(service.status(), LoginItemService::Status::notRegistered);
    EXPECT_EQ(service.unregisterItem(), std::nullopt) << "nothing to remove is no failure";

    ASSERT_EQ(service.registerItem(), std::nullopt);
    EXPECT_EQ(service.status(), LoginItemService::Status::enabled);
    const std::string entry = readAll(dir / "config/autostart/qntarnivale.desktop");
    // rfind from position 0 matches only at the start, so this checks that the file begins with
    // the header.
    EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0U);
    EXPECT_NE(entry.find("\nType=Application\n"), std::string::npos);
    EXPECT_NE(entry.find("\nExec=\"/opt/QNT Tarnivale/bin/qntarnivale\"\n"), std::string::npos) << entry;
    ASSERT_EQ(service.registerItem(), std::nullopt) << "registering again replaces the entry";

    ASSERT_EQ(service.unregisterItem(), std::nullopt);
    EXPECT_EQ(service.status(), LoginItemService::Status::notRegistered);
    EXPECT_EQ(LoginItemService(dir.path(), "").status(), LoginItemService::Status::notFound);
}

TEST(LoginItemServiceTest, ExecKeepsEveryCharacterOfThePathInOneArgument) {
    // Each case pairs a program path with the Exec value expected in the file, or with nullopt
    // where registering must fail and write nothing. For example, "/x/100%/qnt %f" must come out
    // as "/x/100%%/qnt %%f".
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"/usr/bin/qnt", R"("/usr/bin/qnt")"},
        {"/home/a b/qnt", R"("/home/a b/qnt")"},
        {R"(/x/"q"/qnt)", R"("/x/\\"q\\"/qnt")"},
        {"/x/$HOME/`id`/qnt", R"("/x/\\$HOME/\\`id\\`/qnt")"},
        {R"(/x/back\slash)", R"("/x/back\\\\slash")"},
        {"/x/100%/qnt %f", R"("/x/100%%/qnt %%f")"},
        {"relative/qnt", std::nullopt},
        {"/x/line\nExec=/bin/evil", std::nullopt},
    };
    test::TempDir dir("qnt-autostart-");
    // Every case writes the same file name, so a successful case unregisters at once and a later
    // refused case can check that no file exists.
    const std::string written = dir / "qntarnivale.desktop";
    for (const auto& [path, exec] : cases) {
        const LoginItemService service(dir.path(), path);
        if (exec) {
            ASSERT_EQ(service.registerItem(), std::nullopt) << path;
            EXPECT_NE(readAll(written).find("\nExec=" + *exec + "\n"), std::string::npos) << path;
            ASSERT_EQ(service.unregisterItem(), std::nullopt);
        } else {
            EXPECT_TRUE(service.registerItem().has_value()) << path;
            EXPECT_FALSE(std::filesystem::exists(written)) << path;
        }
    }
}

TEST(LoginItemServiceTest, AFolderThatCannotBeWrittenGivesTheSystemsReason) {
    test::TempDir dir("qnt-autostart-");
    test::makeDirs(dir / "locked");
    // The owner may read and enter "locked" but not write to it, so the autostart folder cannot be
    // made inside it.
    std::filesystem::permissions(dir / "locked",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    // Opens the temporary folder to everyone so the unprivileged run can reach "locked".
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    const std::string result = test::runUnprivileged([&] {
        const LoginItemService service(dir / "locked/autostart", "/usr/bin/qnt");
        const auto error = service.registerItem();
        // Packs both outcomes into one string: the reason, or "no error", then whether status is
        // still notRegistered.
        return error.value_or("no error") + "|" +
               (service.status() == LoginItemService::Status::notRegistered ? "off" : "on");
    });
    EXPECT_NE(result.find("|off"), std::string::npos) << result;
    EXPECT_EQ(result.find("no error"), std::string::npos) << result;
}

} // namespace
} // namespace qnt
