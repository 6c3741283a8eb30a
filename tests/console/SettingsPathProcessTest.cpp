// The settings file as a user's set-up may leave it, met by a whole run of the program's window
// that stores a setting ("--lang"): whatever is at the settings path, and wherever a link there
// leads, is never renamed, replaced or written into unless it is a regular file; the program
// starts all the same.
#include "ProgramRun.h"
#include "platform/FileReading.h"
#include "platform/PropertyList.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace qnt {
namespace {

using test::entriesOf;
using test::ProgramSandbox;

constexpr std::size_t kMaxBytes = 1024 * 1024;

// What a path is, as far as a user could tell it changed.
struct Seen {
    mode_t type = 0; // 0: nothing there
    dev_t device = 0;
    std::string content;
    std::vector<std::string> inside;

    bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& seen, std::ostream* os) {
    *os << "type " << std::oct << seen.type << std::dec << " device " << seen.device << " content \"" << seen.content
        << "\" " << seen.inside.size() << " inside";
}

Seen seen(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return {};
    }
    Seen result{st.st_mode & S_IFMT, st.st_rdev, {}, {}};
    if (S_ISREG(st.st_mode)) {
        result.content = FileReading::readRegularFile(path, kMaxBytes).value_or("<unreadable>");
    } else if (S_ISDIR(st.st_mode)) {
        result.inside = entriesOf(path);
    }
    return result;
}

std::string linkText(const std::string& path) {
    std::string text(4096, '\0');
    const ssize_t length = ::readlink(path.c_str(), text.data(), text.size());
    return length < 0 ? std::string() : text.substr(0, static_cast<std::size_t>(length));
}

// The user's settings, in the regular files of the cases.
const std::string& userSettings() {
    static const std::string xml =
        PropertyList::toXml(PlistValue(PlistValue::Dict{{"fontScale", 130}, {"minFileSizeMB", 4.0}}));
    return xml;
}

enum class Outcome {
    leftAlone,      // nothing touched, one line on standard error, the defaults in force
    writtenThrough, // the link stays, the file it leads to holds the user's and the new settings
    keptAside,      // the link is moved aside in the settings folder, a new file takes its place,
                    // one line on standard error says so
};

struct PathCase {
    const char* name;
    bool throughLink; // the settings path is a link to the thing, which lies in another folder
    std::function<void(const std::string& thing)> place;
    Outcome outcome;
    bool unprivileged = false;
};

void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.name;
}

void makeDevice(const std::string& path) {
    if (::geteuid() != 0) {
        // Making a device node needs root: a link to the machine's own stands in for it.
        ASSERT_EQ(::symlink("/dev/null", path.c_str()), 0);
        return;
    }
    // The numbers of the machine's /dev/zero, on a node of the test's own.
    ASSERT_EQ(::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 5)), 0);
}

void makeFolder(const std::string& path) {
    test::writeFile(path + "/inside.txt", "the user's file");
}

void makePipe(const std::string& path) {
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
}

class SettingsPathProcessTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(SettingsPathProcessTest, WhatIsThereIsLeftAloneUnlessItIsARegularFile) {
    const PathCase& c = GetParam();
    ProgramSandbox sandbox;
    sandbox.prepareOffscreenSnapshot();
    const std::string settings = sandbox.defaultsFile();
    const std::string settingsFolder = sandbox.configHome() + "/QNTarnivale";
    const std::string elsewhere = sandbox.home() + "/elsewhere";
    test::makeDirs(settingsFolder);
    test::makeDirs(elsewhere);
    test::writeFile(elsewhere + "/neighbour.txt", "beside the thing");
    if (c.unprivileged) {
        sandbox.runUnprivileged(); // the folders become the user's; the thing made below is root's
    }
    const std::string thing = c.throughLink ? elsewhere + "/thing" : settings;
    c.place(thing);
    if (c.throughLink) {
        ASSERT_EQ(::symlink(thing.c_str(), settings.c_str()), 0);
    }
    const Seen thingBefore = seen(thing);
    const auto elsewhereBefore = entriesOf(elsewhere);
    const auto settingsFolderBefore = entriesOf(settingsFolder);

    const std::string png = sandbox.home() + "/shot.png";
    const auto result = sandbox.run({"--snapshot", png, "--section", "settings", "--lang", "en"}, 60);
    ASSERT_FALSE(result.timedOut) << result.output << result.errorOutput;
    EXPECT_EQ(result.exitStatus, 0) << result.output << result.errorOutput;
    EXPECT_TRUE(result.lineStartingWith("snapshot(cache): wrote " + png)) << "the window started\n" << result.output;

    std::vector<std::string> said;
    for (const std::string& line : result.errorLines) {
        if (line.starts_with("settings: ")) {
            said.push_back(line);
        }
    }
    if (c.outcome == Outcome::writtenThrough) {
        EXPECT_TRUE(said.empty()) << result.errorOutput;
    } else {
        EXPECT_EQ(said.size(), 1u) << result.errorOutput;
        EXPECT_TRUE(!said.empty() && said.front().starts_with("settings: " + settings + " ")) << result.errorOutput;
    }

    EXPECT_EQ(entriesOf(elsewhere), elsewhereBefore) << "nothing new beside the thing";
    const auto storedAt = [](const std::string& path) {
        const auto stored = PropertyList::readFile(path);
        return stored && stored->asDict() != nullptr ? *stored->asDict() : PlistValue::Dict{};
    };
    switch (c.outcome) {
    case Outcome::leftAlone:
        EXPECT_EQ(seen(thing), thingBefore);
        EXPECT_EQ(entriesOf(settingsFolder), settingsFolderBefore);
        if (c.throughLink) {
            EXPECT_EQ(linkText(settings), thing);
        }
        break;
    case Outcome::writtenThrough: {
        EXPECT_EQ(linkText(settings), thing) << "the link stays a link";
        struct stat st {};
        ASSERT_EQ(::lstat(thing.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0644u) << "the file keeps the mode the user gave it";
        const auto stored = storedAt(thing);
        EXPECT_EQ(stored.count("appLanguage") ? stored.at("appLanguage") : PlistValue(), PlistValue("en"));
        EXPECT_EQ(stored.count("fontScale") ? stored.at("fontScale") : PlistValue(), PlistValue(130));
        EXPECT_EQ(entriesOf(settingsFolder), (std::vector<std::string>{"defaults.plist", "defaults.plist.lock"}));
        break;
    }
    case Outcome::keptAside: {
        EXPECT_EQ(seen(thing), thingBefore);
        EXPECT_EQ(entriesOf(settingsFolder),
                  (std::vector<std::string>{"defaults.plist", "defaults.plist.lock", "defaults.plist.unreadable"}));
        EXPECT_EQ(linkText(settings + ".unreadable"), thing) << "the link itself was moved aside";
        EXPECT_EQ(seen(settings).type, static_cast<mode_t>(S_IFREG));
        const auto stored = storedAt(settings);
        EXPECT_EQ(stored.count("appLanguage") ? stored.at("appLanguage") : PlistValue(), PlistValue("en"));
        break;
    }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsPathProcessTest,
                         ::testing::Values(PathCase{"linkToADevice", true, makeDevice, Outcome::leftAlone},
                                           PathCase{"linkToAPipe", true, makePipe, Outcome::leftAlone},
                                           PathCase{"linkToAFolder", true, makeFolder, Outcome::leftAlone},
                                           PathCase{"linkToNothing", true, [](const std::string&) {},
                                                    Outcome::leftAlone},
                                           PathCase{"linkToAFile", true,
                                                    [](const std::string& thing) {
                                                        test::writeFile(thing, userSettings());
                                                        ASSERT_EQ(::chmod(thing.c_str(), 0644), 0);
                                                    },
                                                    Outcome::writtenThrough},
                                           PathCase{"linkToAnUnreadableFile", true,
                                                    [](const std::string& thing) {
                                                        test::writeFile(thing, userSettings());
                                                        ASSERT_EQ(::chmod(thing.c_str(), 0), 0);
                                                    },
                                                    Outcome::keptAside, true},
                                           PathCase{"device", false, makeDevice, Outcome::leftAlone},
                                           PathCase{"pipe", false, makePipe, Outcome::leftAlone},
                                           PathCase{"folder", false, makeFolder, Outcome::leftAlone}),
                         [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace qnt
