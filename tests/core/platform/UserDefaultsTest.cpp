#include "platform/UserDefaults.h"
#include "platform/FileDescriptor.h"
#include "platform/PathUtils.h"

#include "BinaryListBytes.h"
#include "FreshDefaults.h"
#include "PeakMemory.h"
#include "TestSupport.h"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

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
    reloaded.flush();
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
    defaults.flush();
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
    EXPECT_EQ(test::entriesOf(dir.path()), (std::vector<std::string>{"defaults.plist", "defaults.plist.lock"}))
        << "no temporary file either";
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
        defaults.flush();
        EXPECT_EQ(UserDefaults(dir / "d.plist").string("k"), "v");
    }
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The settings a user has: what every file below holds besides its one odd part.
const PlistValue::Dict& userSettings() {
    static const PlistValue::Dict settings{
        {"appLanguage", "de"},
        {"fontScale", 130},
        {"enablePermanentDelete", true},
        {"authorizedDirectoryBookmarks",
         PlistValue::Array{PlistValue::Data{"/home/u/Projects"}, PlistValue::Data{"/media/u/Disk"}}},
        {"checked", PlistValue::Date{1700000000.0}},
    };
    return settings;
}

// The settings as an XML file with extra, hand-written entries before the end of the dictionary.
std::string settingsFile(const std::string& extra) {
    std::string xml = PropertyList::toXml(PlistValue(userSettings()));
    xml.insert(xml.rfind("</dict>"), extra);
    return xml;
}

std::string nested(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) {
        text += "<array>";
    }
    text += "<string>bottom</string>";
    for (int i = 0; i < depth; ++i) {
        text += "</array>";
    }
    return text;
}

// A value the reader cannot take over costs only that value: every other one, and every date
// whatever its year, is in the file after the next write.
TEST(UserDefaultsTest, NothingReadableIsLostByTheNextWrite) {
    struct Row {
        std::string what;
        std::string extra;
        PlistValue::Dict alsoKept;
    };
    const std::vector<Row> rows{
        {"dates long before and after the epoch",
         "<key>old</key><date>1850-01-01T00:00:00Z</date><key>future</key><date>2100-12-31T23:59:59Z</date>",
         {{"old", PlistValue::Date{-3786825600.0}}, {"future", PlistValue::Date{4133980799.0}}}},
        {"a value nested too deep",
         "<key>deep</key>" + nested(300) + "<key>after</key><string>x</string>",
         {{"after", "x"}}},
        {"text that is not UTF-8", "<key>name</key><string>caf\xE9</string>", {{"name", "caf\uFFFD"}}},
        {"a key without a value at the end", "<key>dangling</key>", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        test::TempDir dir;
        const std::string path = dir / "defaults.plist";
        test::writeFile(path, settingsFile(row.extra));
        UserDefaults defaults(path);
        defaults.set("added", 1);
        defaults.flush();
        const auto written = PropertyList::readFile(path);
        ASSERT_TRUE(written && written->asDict());
        for (const auto& [key, value] : userSettings()) {
            ASSERT_NE(written->find(key), nullptr) << key;
            EXPECT_EQ(*written->find(key), value) << key;
        }
        for (const auto& [key, value] : row.alsoKept) {
            ASSERT_NE(written->find(key), nullptr) << key;
            EXPECT_EQ(*written->find(key), value) << key;
        }
        ASSERT_NE(written->find("added"), nullptr);
        EXPECT_EQ(written->find("added")->asInteger(), 1);
        EXPECT_EQ(UserDefaults(path).object("appLanguage"), PlistValue("de"));
    }
}

std::string repeated(const std::string& text, int times) {
    std::string out;
    out.reserve(text.size() * times);
    for (int i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

// A file that cannot be read or parsed at all is moved aside, byte for byte, before the first
// write; older files set aside keep their names. When every name beside it is taken, the file
// stays as it is and the settings live in memory only. A file larger than the program reads as a
// property list is not read at all, so it costs no more than a small one.
TEST(UserDefaultsTest, AFileThatCannotBeReadIsKeptAsideBeforeAnyWrite) {
    const std::string good = PropertyList::toXml(PlistValue(userSettings()));
    struct Row {
        std::string what;
        std::string bytes;
        bool unreadable = false; // mode 0200, for a user who is not root
        int olderAside = 0;      // files set aside before: ".unreadable", ".unreadable.2", ...
    };
    constexpr int kEveryName = 100;
    const std::vector<Row> rows{
        {"not a property list", "garbage that is no settings file"},
        {"a list, not a dictionary", PropertyList::toXml(PlistValue::Array{"a", 1})},
        {"cut off in the middle", good.substr(0, good.size() / 2), false, 1},
        // 900 KB: deeper than the parser can go without ending the program.
        {"nested beyond the parser's reach", settingsFile("<key>deep</key>" + nested(60'000))},
        {"unreadable for the user", good, true},
        {"every name to set it aside taken", "garbage kept where it is", false, kEveryName},
        // 16.7 MB, compact: indented it would be 23.8 MB.
        {"XML larger than the read limit",
         settingsFile("<key>many</key><array>" + repeated("<true/>", 2'380'000) + "</array>")},
        // 15 MB that the library would make 15 million values of.
        {"binary of 7.5 million entries", test::oneKeyOverAndOver(7'500'000)},
        // 70 KB standing for 21 copies of one 50 KB text: as XML over the limit, and as binary
        // too little beside the text it stands for, so every change would fail.
        {"binary that could be read but not written back",
         test::settingsWithWideArray(21, test::asciiObject(50'000, 'x'), 20'000)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        test::TempDir dir;
        const std::string path = dir / "defaults.plist";
        test::writeFile(path, row.bytes);
        const auto asideName = [&path](int attempt) {
            return path + ".unreadable" + (attempt > 1 ? "." + std::to_string(attempt) : "");
        };
        for (int older = 1; older <= row.olderAside; ++older) {
            test::writeFile(asideName(older), "older " + std::to_string(older));
        }
        const std::string aside = asideName(row.olderAside + 1);
        std::string seen;
        if (row.unreadable) {
            // Root reads any file: as root the folder and file are handed to the account it takes on.
            ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
            if (::getuid() == 0) {
                ASSERT_EQ(::chown(dir.path().c_str(), 65534, 65534), 0);
                ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
            }
            ASSERT_EQ(::chmod(path.c_str(), 0200), 0);
            seen = test::runUnprivileged([&] {
                UserDefaults defaults(path);
                const bool empty = !defaults.object("fontScale");
                defaults.set("added", 1);
                return std::string(empty ? "empty" : "read");
            });
            ASSERT_EQ(::chmod(aside.c_str(), 0600), 0);
        } else {
            const test::PeakMemory peak;
            UserDefaults defaults(path);
            seen = defaults.object("fontScale") ? "read" : "empty";
            if (peak.available()) {
                EXPECT_LT(peak.growthMB(), 16) << "looked at no more than a small settings file";
            }
            defaults.set("added", 1);
            defaults.set("added", 2); // only the first write moves anything
            defaults.flush();
            EXPECT_EQ(defaults.integer("added"), 2) << "kept in memory either way";
        }
        EXPECT_EQ(seen, "empty");
        for (int older = 1; older <= row.olderAside; ++older) {
            EXPECT_EQ(readAll(asideName(older)), "older " + std::to_string(older));
        }
        if (row.olderAside == kEveryName) {
            EXPECT_EQ(readAll(path), row.bytes) << "nothing is written over what could not be moved";
            EXPECT_FALSE(std::filesystem::exists(aside));
            continue;
        }
        EXPECT_EQ(readAll(aside), row.bytes);
        const auto written = PropertyList::readFile(path);
        ASSERT_TRUE(written);
        ASSERT_NE(written->find("added"), nullptr);
        EXPECT_EQ(written->find("added")->asInteger(), row.unreadable ? 1 : 2);
        EXPECT_FALSE(std::filesystem::exists(aside + ".unreadable"));
        EXPECT_FALSE(std::filesystem::exists(asideName(row.olderAside + 2)));
    }
}

// Written back indented, a compact XML file near the read limit would outgrow it and go aside on
// the next write: the binary form is written then, and read back whole. A binary file that refers
// to one value over and over is written back as small as it was. What neither form would bring
// back is not written; the change lasts for the run, and the file stays as it was.
TEST(UserDefaultsTest, WhatIsWrittenIsReadBack) {
    const struct {
        const char* what;
        std::string bytes;
        PlistValue::Array many;
        std::size_t largest; // the size the file may have when written
    } rows[] = {
        {"compact XML that indented outgrows the limit",
         settingsFile("<key>many</key><array>" + repeated("<true/>", 140'000) + "</array>"),
         PlistValue::Array(140'000, true), PropertyList::kMaxFileBytes},
        {"300,000 references to one empty dictionary", test::settingsWithWideArray(300'000, "\xD0"),
         PlistValue::Array(300'000, PlistValue::Dict{}), 300'200},
    };
    ASSERT_GT(PropertyList::toXml(*PropertyList::parse(rows[0].bytes)).size(), PropertyList::kMaxFileBytes);
    test::TempDir dir;
    const std::string path = dir / "defaults.plist";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_LT(row.bytes.size(), PropertyList::kMaxFileBytes);
        test::writeFile(path, row.bytes);
        UserDefaults defaults(path);
        ASSERT_TRUE(defaults.hasStoredValue("many"));
        defaults.set("added", 1);
        defaults.flush();
        EXPECT_LE(readAll(path).size(), row.largest);
        const UserDefaults again(path);
        EXPECT_EQ(again.array("many"), row.many);
        EXPECT_EQ(again.integer("added"), 1);
        EXPECT_FALSE(std::filesystem::exists(path + ".unreadable"));
    }

    const std::string written = readAll(path);
    UserDefaults again(path);
    const PlistValue huge(PlistValue::Data{std::string(2 * PropertyList::kMaxFileBytes, 'x')});
    again.set("huge", huge);
    again.flush();
    EXPECT_EQ(again.object("huge"), huge);
    EXPECT_EQ(readAll(path), written);
    EXPECT_FALSE(std::filesystem::exists(path + ".unreadable"));
}

// A run moves a file that cannot be read aside once. One found there again later (another
// program put it there) is left as it is and nothing is written over it; the changes wait in
// memory and are written once the path is free.
TEST(UserDefaultsTest, ARunMovesAFileAsideOnce) {
    test::TempDir dir;
    const std::string path = dir / "defaults.plist";
    test::writeFile(path, "first garbage");
    UserDefaults defaults(path);
    defaults.set("a", 1);
    defaults.flush();
    EXPECT_EQ(readAll(path + ".unreadable"), "first garbage");
    test::writeFile(path, "second garbage");
    defaults.set("a", 2);
    defaults.set("b", 1);
    defaults.flush();
    EXPECT_EQ(readAll(path), "second garbage");
    EXPECT_FALSE(std::filesystem::exists(path + ".unreadable.2"));
    EXPECT_EQ(defaults.integer("a"), 2);

    std::filesystem::remove(path);
    defaults.set("c", 1);
    defaults.flush();
    UserDefaults again(path);
    EXPECT_EQ(again.integer("a"), 2);
    EXPECT_EQ(again.integer("b"), 1);
    EXPECT_EQ(again.integer("c"), 1);
}

// A settings file kept elsewhere through a link stays there: the write goes through the link to
// the regular file it leads to, found the way the kernel finds it (from the link's real folder).
TEST(UserDefaultsTest, ASettingsFileThatIsALinkIsWrittenThroughIt) {
    test::TempDir dir;
    const std::string settings = PropertyList::toXml(PlistValue(userSettings()));
    test::writeFile(dir / "dotfiles/defaults.plist", settings);
    test::makeDirs(dir / "deep/real-config");
    test::makeDirs(dir / "deep/shared");
    test::writeFile(dir / "deep/shared/defaults.plist", settings);
    ASSERT_EQ(::symlink((dir / "deep/real-config").c_str(), (dir / "config").c_str()), 0);
    struct Row {
        std::string what;
        std::string link;   // below dir: the settings path, a link
        std::string target; // link text
        std::string file;   // below dir: where the settings must end up
    };
    const std::vector<Row> rows{
        {"an absolute link", "a/defaults.plist", dir / "dotfiles/defaults.plist", "dotfiles/defaults.plist"},
        {"a relative link in a linked folder", "config/defaults.plist", "../shared/defaults.plist",
         "deep/shared/defaults.plist"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        test::makeDirs(PathUtils::deletingLastComponent(dir / row.link));
        ASSERT_EQ(::symlink(row.target.c_str(), (dir / row.link).c_str()), 0);
        UserDefaults defaults(dir / row.link);
        defaults.set("added", 1);
        defaults.flush();
        struct stat st {};
        ASSERT_EQ(::lstat((dir / row.link).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        const auto written = PropertyList::readFile(dir / row.file);
        ASSERT_TRUE(written);
        ASSERT_NE(written->find("added"), nullptr);
        EXPECT_EQ(written->find("added")->asInteger(), 1);
        EXPECT_EQ(*written->find("appLanguage"), PlistValue("de"));
    }
    // Links that lead round in a circle, or to nothing: nothing is written, nothing is made where
    // they point, and the value lives on in memory.
    ASSERT_EQ(::symlink("loop-b", (dir / "loop-a").c_str()), 0);
    ASSERT_EQ(::symlink("loop-a", (dir / "loop-b").c_str()), 0);
    ASSERT_EQ(::symlink("missing/defaults.plist", (dir / "nowhere").c_str()), 0);
    test::makeDirs(dir / "missing");
    for (const char* name : {"loop-a", "nowhere"}) {
        UserDefaults leftAlone(dir / name);
        leftAlone.set("added", 1);
        leftAlone.flush();
        EXPECT_EQ(leftAlone.integer("added"), 1) << name;
        EXPECT_EQ(std::filesystem::symlink_status(dir / name).type(), std::filesystem::file_type::symlink) << name;
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir / "missing"));
}

// Two programs on one settings file: each write puts the keys its store changed over what the
// file holds at that moment, so neither undoes the other's change to another key; for the same
// key the later write wins.
TEST(UserDefaultsTest, EachStoreWritesOnlyTheKeysItChanged) {
    test::TempDir dir;
    const std::string path = dir / "defaults.plist";
    test::writeFile(path, PropertyList::toXml(PlistValue(userSettings())));
    UserDefaults first(path);
    UserDefaults second(path);
    const auto stored = [&](const std::string& key) {
        first.flush();
        second.flush();
        return UserDefaults(path).storedObject(key);
    };
    first.set("fontScale", 140);
    first.flush();
    second.set("minFileSizeMB", 4.0);
    EXPECT_EQ(stored("fontScale"), PlistValue(140)) << "the second store's stale value is not written back";
    EXPECT_EQ(stored("minFileSizeMB"), PlistValue(4.0));
    EXPECT_EQ(stored("appLanguage"), PlistValue("de"));

    second.set("fontScale", 100);
    EXPECT_EQ(stored("fontScale"), PlistValue(100));
    first.remove("appLanguage");
    EXPECT_FALSE(stored("appLanguage"));
    EXPECT_EQ(stored("fontScale"), PlistValue(100));
    // A key the first store never held, stored by the second since: its removal still reaches
    // the file.
    second.set("other", "x");
    second.flush();
    first.remove("other");
    EXPECT_FALSE(stored("other"));
    EXPECT_EQ(stored("minFileSizeMB"), PlistValue(4.0));
    EXPECT_EQ(*stored("authorizedDirectoryBookmarks"), userSettings().at("authorizedDirectoryBookmarks"));
}

// Two programs, started together, each setting keys of its own one after another on one settings
// file: each write reads, merges and renames while the other waits, so no write undoes another
// and every value stays.
TEST(UserDefaultsTest, TwoProgramsSettingTheirOwnKeysKeepEveryValue) {
    test::TempDir dir;
    const std::string path = dir / "defaults.plist";
    test::writeFile(path, PropertyList::toXml(PlistValue(userSettings())));
    constexpr int kWrites = 60;
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    std::vector<pid_t> programs;
    for (const std::string key : {"first", "second"}) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(start[1]);
            char go = 0;
            (void)!::read(start[0], &go, 1); // returns once the test lets both go
            UserDefaults store(path);
            for (int i = 1; i <= kWrites; ++i) {
                store.set(key + std::to_string(i), i);
            }
            store.flush(); // _exit leaves the store as it is
            ::_exit(0);
        }
        ASSERT_GT(pid, 0);
        programs.push_back(pid);
    }
    ::close(start[0]);
    ::close(start[1]);
    for (const pid_t pid : programs) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const UserDefaults after(path);
    std::vector<std::string> lost;
    for (const std::string key : {"first", "second"}) {
        for (int i = 1; i <= kWrites; ++i) {
            if (after.storedObject(key + std::to_string(i)) != PlistValue(i)) {
                lost.push_back(key + std::to_string(i));
            }
        }
    }
    EXPECT_EQ(lost, std::vector<std::string>{});
    EXPECT_EQ(after.storedObject("appLanguage"), PlistValue("de"));
}

// The settings file as the user keeps it, written at the path or through a link: it keeps its
// mode and owner, and another name it has (a hard link) goes on showing the same settings.
TEST(UserDefaultsTest, TheFileKeepsItsModeOwnerAndOtherNames) {
    struct Row {
        std::string what;
        bool throughLink;
        bool otherName;
        mode_t mode;
    };
    const std::vector<Row> rows{
        {"a file readable by others", false, false, 0644},
        {"a link to a file readable by its group", true, false, 0640},
        {"a file with a second name", false, true, 0600},
        {"a link to a file with a second name", true, true, 0644},
    };
    const bool root = ::geteuid() == 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        test::TempDir dir;
        const std::string settings = dir / "config/defaults.plist";
        const std::string file = row.throughLink ? dir / "dotfiles/defaults.plist" : settings;
        test::makeDirs(dir / "config");
        test::writeFile(file, PropertyList::toXml(PlistValue(userSettings())));
        if (row.throughLink) {
            ASSERT_EQ(::symlink(file.c_str(), settings.c_str()), 0);
        }
        ASSERT_EQ(::chmod(file.c_str(), row.mode), 0);
        if (root) {
            ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0); // another user's, as root may write it
        }
        const std::string otherName = dir / "kept/defaults.plist";
        if (row.otherName) {
            test::makeDirs(dir / "kept");
            ASSERT_EQ(::link(file.c_str(), otherName.c_str()), 0);
        }
        struct stat before {};
        ASSERT_EQ(::lstat(file.c_str(), &before), 0);

        UserDefaults(settings).set("added", 1);

        struct stat after {};
        ASSERT_EQ(::lstat(file.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & 07777, row.mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        for (const std::string& name : row.otherName ? std::vector{file, otherName} : std::vector{file}) {
            const UserDefaults stored(name);
            EXPECT_EQ(stored.storedObject("added"), PlistValue(1)) << name;
            EXPECT_EQ(stored.storedObject("appLanguage"), PlistValue("de")) << name;
        }
        if (row.otherName) {
            EXPECT_EQ(after.st_ino, before.st_ino) << "still one file under both names";
        }
        if (row.throughLink) {
            EXPECT_EQ(std::filesystem::symlink_status(settings).type(), std::filesystem::file_type::symlink);
        }
    }
}

TEST(UserDefaultsTest, WritesLeaveNoTemporaryFilesAndArePrivate) {
    test::TempDir dir;
    UserDefaults defaults(dir / "d.plist");
    for (int i = 0; i < 20; ++i) {
        defaults.set("n", i);
    }
    defaults.flush();
    EXPECT_EQ(test::entriesOf(dir.path()), (std::vector<std::string>{"d.plist", "d.plist.lock"}));
    struct stat st {};
    ASSERT_EQ(stat((dir / "d.plist").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
    EXPECT_EQ(UserDefaults(dir / "d.plist").integer("n"), 19);
}

// A change returns while the file is out of reach (another program holds its lock for a long write,
// a slow disk): the store holds it and writes it later, after the changes before it.
TEST(UserDefaultsTest, AChangeNeverWaitsForTheFile) {
    test::TempDir dir;
    const std::string path = dir / "d.plist";
    UserDefaults defaults(path);
    defaults.set("n", 0);
    defaults.flush();
    FileDescriptor held(::open((path + ".lock").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(held.valid());
    ASSERT_EQ(::flock(held.get(), LOCK_EX), 0);
    auto changes = std::async(std::launch::async, [&defaults] {
        for (int i = 1; i <= 100; ++i) {
            defaults.set("n", i);
        }
    });
    EXPECT_EQ(changes.wait_for(std::chrono::seconds(5)), std::future_status::ready)
        << "the changes waited for the lock";
    ASSERT_EQ(::flock(held.get(), LOCK_UN), 0);
    changes.wait();
    EXPECT_EQ(defaults.integer("n"), 100);
    defaults.flush();
    EXPECT_EQ(UserDefaults(path).integer("n"), 100);
}

// The process's locale is set on the main thread (the toolkit sets it as it starts) while the
// store writes on its own thread: the writes go on in the locale of the changes, whole, and
// nothing else is harmed.
TEST(UserDefaultsTest, WritesGoOnWhileTheProcessLocaleIsSet) {
    test::TempDir dir;
    UserDefaults defaults(dir / "d.plist");
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    for (int i = 0; i < 500; ++i) {
        defaults.set("real", 0.5 + i);
        for (int j = 0; j < 50; ++j) {
            std::setlocale(LC_ALL, j % 2 == 0 ? "C.UTF-8" : "C");
        }
    }
    std::setlocale(LC_ALL, previous.c_str());
    defaults.flush();
    EXPECT_EQ(UserDefaults(dir / "d.plist").doubleValue("real"), 499.5);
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
    defaults.flush();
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
    UserDefaults::standard().flush();
    EXPECT_TRUE(PropertyList::readFile(fresh.filePath()));
}

} // namespace
} // namespace qnt

namespace qnt {
namespace {

// A change that cannot be written is reported with what refused it and why, once while that
// lasts: a write that goes through (taking the waiting changes along) ends it, and the next
// failure is reported again. Run as an account that the folder's mode binds (root is not).
TEST(UserDefaultsTest, AWriteThatFailsIsReportedOnceWithItsCause) {
    namespace fs = std::filesystem;
    test::TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    const std::string folder = dir / "settings";
    const std::string path = folder + "/defaults.plist";
    struct Row {
        std::string what;
        std::function<void()> block;
        std::function<void()> unblock;
        UserDefaults::WriteFailure failure;
    };
    const std::vector<Row> rows{
        {"the settings folder is read-only",
         [&] { ::chmod(folder.c_str(), 0555); },
         [&] { ::chmod(folder.c_str(), 0755); },
         {folder, std::strerror(EACCES)}},
        {"a file where the settings folder goes",
         [&] {
             fs::remove_all(folder);
             std::ofstream(folder) << "x";
         },
         [&] { fs::remove(folder); },
         {folder, std::strerror(ENOTDIR)}},
        {"a folder at the settings path",
         [&] {
             fs::remove(path);
             fs::create_directories(path);
         },
         [&] { fs::remove(path); },
         {path, "is a folder"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string seen = test::runUnprivileged([&] {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
            fs::create_directories(folder);
            std::vector<UserDefaults::WriteFailure> reports;
            UserDefaults defaults(path);
            defaults.setWriteFailureHandler([&](const UserDefaults::WriteFailure& f) { reports.push_back(f); });
            std::string text;
            const auto note = [&](const std::string& step) {
                text += step + ":";
                for (const auto& report : reports) {
                    text += " " + report.path + " (" + report.reason + ")";
                }
                text += "\n";
            };
            row.block();
            defaults.set("a", 1);
            defaults.set("b", 2);
            defaults.flush();
            note("blocked");
            row.unblock();
            defaults.set("c", 3);
            defaults.flush();
            const UserDefaults written(path);
            text +=
                "written: " + std::to_string(written.integer("a") + written.integer("b") + written.integer("c")) + "\n";
            row.block();
            defaults.set("d", 4);
            defaults.flush();
            note("blocked again");
            row.unblock();
            return text;
        });
        const std::string once = " " + row.failure.path + " (" + row.failure.reason + ")";
        EXPECT_EQ(seen, "blocked:" + once + "\nwritten: 6\nblocked again:" + once + once + "\n");
    }
}

} // namespace
} // namespace qnt
