/*
 * Checks the writer of a session autostart entry. Registering into a given folder leaves exactly
 * one file there, with mode 0644. With an empty folder path, status reports notRegistered,
 * registering fails with a reason, and unregistering does nothing. A failure reason comes in the
 * interface's language. The standard folder is derived from XDG_CONFIG_HOME.
 */
#include "platform/AutostartEntry.h"

#include "FreshDefaults.h"
#include "TestSupport.h"
#include "l10n/L10n.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace qnt {
namespace {

TEST(AutostartEntryTest, TheEntryIsWrittenWholeReadableAndAlone) {
    test::TempDir dir("qnt-autostart-");
    // Fixing the umask at 022 makes the expected 0644 independent of the runner's own mask. The
    // old mask is put back before the ASSERT below can return from the test.
    const mode_t old = ::umask(022);
    const AutostartEntry entry(dir / "autostart", "/usr/bin/qnt");
    EXPECT_EQ(entry.registerItem(), std::nullopt);
    ::umask(old);
    struct stat status {};
    ASSERT_EQ(::stat(entry.entryPath().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0644U) << "the session reads it like any other desktop entry";
    std::size_t files = 0;
    // Counting every entry in the folder catches a temporary file left beside the entry by the
    // write.
    for ([[maybe_unused]] const auto& item : std::filesystem::directory_iterator(dir / "autostart")) {
        ++files;
    }
    EXPECT_EQ(files, 1U) << "no temporary file beside the entry";
}

TEST(AutostartEntryTest, WithoutAFolderNothingIsWrittenOrRemoved) {
    test::TempDir dir("qnt-autostart-");
    test::writeFile(dir / "qntarnivale.desktop", "someone else's");
    const std::string previous = std::filesystem::current_path();
    // Working inside the temporary folder places a file named qntarnivale.desktop where a relative
    // path would resolve. Finding it intact afterwards proves that the empty folder was never
    // joined to a name.
    std::filesystem::current_path(dir.path());
    const AutostartEntry entry("", "/usr/bin/qnt");
    EXPECT_EQ(entry.status(), AutostartEntry::Status::notRegistered);
    EXPECT_TRUE(entry.registerItem().has_value());
    EXPECT_EQ(entry.unregisterItem(), std::nullopt);
    std::filesystem::current_path(previous);
    EXPECT_TRUE(std::filesystem::exists(dir / "qntarnivale.desktop")) << "a relative path never reaches a file";
}

// The reason goes into a sentence of the interface: it is in the interface's language, not the
// C library's.
TEST(AutostartEntryTest, AFailureSaysWhyInTheProgramsLanguage) {
    const test::FreshDefaults fresh;
    test::TempDir dir("qnt-autostart-");
    // A regular file sits where the autostart folder belongs, so making the folder fails with a
    // not-a-directory error.
    test::writeFile(dir / "autostart", "a file where the folder goes");
    const AutostartEntry entry(dir / "autostart", "/usr/bin/qnt");
    L10n::setOverrideCode("de");
    EXPECT_EQ(entry.registerItem(), "Ist kein Verzeichnis");
    L10n::setOverrideCode(std::nullopt);
}

TEST(AutostartEntryTest, StandardFolderFollowsTheConfigurationHome) {
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    // An unset variable is restored as an empty string rather than left unset.
    const std::string previous = saved != nullptr ? saved : "";
    ::setenv("XDG_CONFIG_HOME", "/somewhere/config", 1);
    EXPECT_EQ(AutostartEntry::standardDirectory(), "/somewhere/config/autostart");
    ::setenv("XDG_CONFIG_HOME", previous.c_str(), 1);
}

} // namespace
} // namespace qnt
