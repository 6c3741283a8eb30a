#include "platform/UserDefaults.h"

#include "FreshDefaults.h"
#include "TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace qnt {
namespace {

TEST(UserDefaultsTest, StoredValuesSurviveAReload) {
    test::TempDir dir;
    const std::string path = dir / "sub/folder/defaults.plist"; // folders are made on the first write
    {
        UserDefaults defaults(path);
        defaults.set("appLanguage", "de");
        defaults.set("fontScale", 130);
        defaults.set("AppleLanguages", PlistValue::Array{"de", 7, "fr"});
        defaults.set("blob", PlistValue::Data{std::string("\x00\x01", 2)});
    }
    UserDefaults reloaded(path);
    EXPECT_EQ(reloaded.string("appLanguage"), "de");
    EXPECT_EQ(reloaded.doubleValue("fontScale"), 130.0);
    EXPECT_EQ(reloaded.integer("fontScale"), 130);
    EXPECT_EQ(reloaded.stringArray("AppleLanguages"), (std::vector<std::string>{"de", "fr"}));
    EXPECT_EQ(reloaded.object("blob"), PlistValue(PlistValue::Data{std::string("\x00\x01", 2)}));
    EXPECT_TRUE(reloaded.hasStoredValue("appLanguage"));

    reloaded.remove("appLanguage");
    reloaded.set("fontScale", PlistValue()); // a null value removes too
    UserDefaults again(path);
    EXPECT_FALSE(again.string("appLanguage"));
    EXPECT_FALSE(again.hasStoredValue("fontScale"));
    EXPECT_TRUE(again.hasStoredValue("AppleLanguages"));
}

TEST(UserDefaultsTest, RegisteredDefaultsAreNeverWritten) {
    test::TempDir dir;
    const std::string path = dir / "defaults.plist";
    UserDefaults defaults(path);
    defaults.registerDefaults({{"fontScale", 115}, {"autoQuitApps", true}});
    EXPECT_EQ(defaults.doubleValue("fontScale"), 115.0);
    EXPECT_TRUE(defaults.boolValue("autoQuitApps"));
    EXPECT_FALSE(defaults.hasStoredValue("fontScale"));

    defaults.set("fontScale", 140);
    EXPECT_EQ(defaults.doubleValue("fontScale"), 140.0);
    defaults.remove("fontScale");
    EXPECT_EQ(defaults.doubleValue("fontScale"), 115.0); // the registration shows again

    defaults.set("other", "x");
    auto file = PropertyList::readFile(path);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->find("fontScale"), nullptr);
    EXPECT_EQ(file->find("autoQuitApps"), nullptr);

    defaults.setFilePath(dir / "elsewhere.plist"); // registrations outlive a change of file
    EXPECT_EQ(defaults.doubleValue("fontScale"), 115.0);
    EXPECT_FALSE(defaults.string("other"));
}

TEST(UserDefaultsTest, ChangesKeptInMemoryNeverReachTheFile) {
    test::TempDir dir;
    const std::string path = dir / "defaults.plist";
    {
        UserDefaults defaults(path);
        defaults.set("fontScale", 1.3);
        defaults.set("appLanguage", "de");
    }
    const auto before = PropertyList::readFile(path);
    ASSERT_TRUE(before);

    UserDefaults defaults(path);
    defaults.keepChangesInMemory();
    defaults.set("fontScale", 130);
    defaults.remove("appLanguage");
    EXPECT_EQ(defaults.integer("fontScale"), 130); // this run sees its changes
    EXPECT_FALSE(defaults.string("appLanguage"));
    EXPECT_EQ(PropertyList::readFile(path), before);
    const auto entries = std::distance(std::filesystem::directory_iterator(dir.path()), {});
    EXPECT_EQ(entries, 1) << "no temporary file either";
}

TEST(UserDefaultsTest, TypedReadsOfAbsentOrMismatchedValues) {
    test::TempDir dir;
    UserDefaults defaults(dir / "d.plist");
    defaults.set("text", "12");
    defaults.set("flag", true);
    EXPECT_EQ(defaults.doubleValue("missing"), 0.0);
    EXPECT_EQ(defaults.doubleValue("text"), 0.0);
    EXPECT_EQ(defaults.doubleValue("flag"), 1.0);
    EXPECT_FALSE(defaults.boolValue("text"));
    EXPECT_FALSE(defaults.stringArray("text"));
    EXPECT_FALSE(defaults.array("flag"));
    EXPECT_FALSE(defaults.string("flag"));
}

TEST(UserDefaultsTest, UnreadableOrForeignFilesStartEmpty) {
    test::TempDir dir;
    const std::string inputs[] = {"not a property list", PropertyList::toXml(PlistValue::Array{"a"})};
    for (const auto& bytes : inputs) {
        test::writeFile(dir / "d.plist", bytes);
        UserDefaults defaults(dir / "d.plist");
        EXPECT_FALSE(defaults.object("a"));
        defaults.set("k", "v"); // and can still be written over
        EXPECT_EQ(UserDefaults(dir / "d.plist").string("k"), "v");
    }
}

TEST(UserDefaultsTest, WritesLeaveNoTemporaryFilesAndArePrivate) {
    test::TempDir dir;
    UserDefaults defaults(dir / "d.plist");
    for (int i = 0; i < 20; ++i) {
        defaults.set("n", i);
    }
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 1);
    struct stat st {};
    ASSERT_EQ(stat((dir / "d.plist").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
    EXPECT_EQ(UserDefaults(dir / "d.plist").integer("n"), 19);
}

TEST(UserDefaultsTest, ConcurrentReadsAndWritesEndWithTheLastValue) {
    test::TempDir dir;
    UserDefaults defaults(dir / "d.plist");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&defaults, t] {
            for (int i = 0; i < 50; ++i) {
                defaults.set("key" + std::to_string(t), i);
                (void)defaults.integer("key0");
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    UserDefaults reloaded(dir / "d.plist");
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(reloaded.integer("key" + std::to_string(t)), 49);
    }
}

TEST(UserDefaultsTest, StandardStoreFollowsXdgConfigHome) {
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    const std::string previous = saved != nullptr ? saved : "";
    setenv("XDG_CONFIG_HOME", "/somewhere/config", 1);
    EXPECT_EQ(UserDefaults::standardFilePath(), "/somewhere/config/QNTarnivale/defaults.plist");
    setenv("XDG_CONFIG_HOME", "relative/ignored", 1); // only an absolute path counts
    const std::string home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    if (!home.empty()) {
        EXPECT_EQ(UserDefaults::standardFilePath(), home + "/.config/QNTarnivale/defaults.plist");
    }
    setenv("XDG_CONFIG_HOME", previous.c_str(), 1);

    test::FreshDefaults fresh;
    EXPECT_EQ(UserDefaults::standard().filePath(), fresh.filePath());
    UserDefaults::standard().set("probe", 1);
    EXPECT_TRUE(PropertyList::readFile(fresh.filePath()));
}

} // namespace
} // namespace qnt
