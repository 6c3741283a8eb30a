// A settings file edited by hand, or by another program, with a value the settings page could not
// have stored: the window starts as if the key were absent, and the file stays as it is.
#include "app/AppState.h"
#include "platform/FileReading.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"
#include "views/controls/SegmentedControl.h"
#include "views/controls/ToggleSwitch.h"
#include "views/settings/SettingsView.h"
#include "views/shell/MainWindow.h"

#include "FakeServices.h"
#include "FreshDefaults.h"
#include "PaintedText.h"
#include "Parts.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QTest>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace qnt {
namespace {

// What the user sees of the window on the settings page, and what the next scan would fold.
struct Looks {
    std::vector<std::pair<QString, double>> texts; // each painted run with its font's size
    std::vector<int> controls;                     // segments selected, switches on, language row
    std::int64_t scanThreshold = -1;

    bool operator==(const Looks&) const = default;
};

std::string describe(const Looks& looks) {
    std::string text = "threshold " + std::to_string(looks.scanThreshold) + ", controls";
    for (int control : looks.controls) {
        text += " " + std::to_string(control);
    }
    text += ", " + std::to_string(looks.texts.size()) + " texts:";
    for (std::size_t i = 0; i < looks.texts.size() && i < 6; ++i) {
        text += " \"" + looks.texts[i].first.toStdString() + "\" " + std::to_string(looks.texts[i].second);
    }
    return text;
}

// Starts a state and its window on the settings file as it is, and looks.
Looks startAndLook() {
    std::atomic<std::int64_t> threshold{-1};
    AppServices services = test::fakeServices();
    services.scanTree = [&threshold](const std::string&, std::int64_t bytes, const ScanCancellation&,
                                     const DiskScanner::ProgressCallback&) {
        threshold = bytes;
        return FileNode::Ptr{};
    };
    AppState state(std::move(services));
    auto* window = new MainWindow(state);
    window->show();
    state.setSection(AppState::Section::settings);
    QCoreApplication::processEvents();
    Looks looks;
    auto* page = findPart<SettingsView>(*window, "page");
    if (page == nullptr) {
        delete window;
        ADD_FAILURE() << "no settings page";
        return looks;
    }
    painted_text_detail::RecordingDevice device(page->size().expandedTo(QSize(1, 1)));
    for (const auto& run : painted_text_detail::record(*page, device).runs) {
        looks.texts.emplace_back(run.text, run.font.pointSizeF());
    }
    for (const char* name : {"fontScale", "minFileSizeMB"}) {
        looks.controls.push_back(part<SegmentedControl>(*page, name)->selectedIndex());
    }
    for (auto* toggle : page->findChildren<ToggleSwitch*>()) {
        looks.controls.push_back(toggle->isOn() ? 1 : 0);
    }
    looks.controls.push_back(part<QComboBox>(*page, "language")->currentIndex());
    delete window;
    state.performScan("/nowhere");
    (void)QTest::qWaitFor([&state] { return !state.isScanning(); }, 5000);
    looks.scanThreshold = threshold;
    return looks;
}

TEST(OddStoredSettingsTest, AValueThePageCouldNotHaveSetReadsAsAbsent) {
    // The system's language is one the fallback for an odd pin (English) is not.
    test::ScopedEnvironment language("LANGUAGE", "ja");
    test::TempDir config{"qnt-config-"};
    test::ScopedEnvironment configHome("XDG_CONFIG_HOME", config.path()); // the login switch's folder
    test::FreshDefaults fresh;
    const Looks usual = startAndLook();
    ASSERT_FALSE(usual.texts.empty());
    ASSERT_EQ(usual.scanThreshold, 1'000'000);

    struct Row {
        const char* key;
        const char* value; // as it stands in the file
    };
    const Row rows[] = {
        {"fontScale", "<integer>141</integer>"}, // just past the page's largest and smallest choices
        {"fontScale", "<real>99.5</real>"},
        {"fontScale", "<real>inf</real>"},
        {"fontScale", "<real>nan</real>"},
        {"fontScale", "<integer>99999999999</integer>"},
        {"fontScale", "<integer>-130</integer>"},
        {"fontScale", "<string>130</string>"},
        {"fontScale", "<true/>"},
        {"minFileSizeMB", "<real>inf</real>"},
        {"minFileSizeMB", "<real>nan</real>"},
        {"minFileSizeMB", "<real>1e300</real>"},
        {"minFileSizeMB", "<string>4</string>"},
        {"minFileSizeMB", "<true/>"},
        {"appLanguage", "<integer>42</integer>"},
        {"enablePermanentDelete", "<integer>1</integer>"},
        {"enablePermanentDelete", "<string>yes</string>"},
        {"autoQuitApps", "<integer>0</integer>"},
        {"allowAdminDelete", "<real>0</real>"},
        {"allowAdminDelete", "<string>NO</string>"},
        {"updaterAutomaticallyChecksForUpdates", "<integer>1</integer>"},
    };
    test::TempDir dir;
    const std::string path = dir / "defaults.plist";
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.key) + " = " + row.value);
        const std::string bytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n<key>" +
                                  std::string(row.key) + "</key>" + row.value + "\n</dict>\n</plist>\n";
        test::writeFile(path, bytes);
        UserDefaults::standard().setFilePath(path);
        ASSERT_TRUE(UserDefaults::standard().hasStoredValue(row.key)) << "the row's value is read from the file";
        const Looks looks = startAndLook();
        EXPECT_TRUE(looks == usual) << "as with no value: " << describe(usual)
                                    << "\nwith the value: " << describe(looks);
        EXPECT_EQ(FileReading::readRegularFile(path, 1 << 20), bytes) << "the file stays as it is";
    }
    UserDefaults::standard().setFilePath(fresh.filePath());
}

// A value the settings page would not have stored, yet one the program can use, is used: a minimum
// file size beyond the segments (none of them selected, the file left as it is), and a language
// text that names no language, which pins English.
TEST(OddStoredSettingsTest, AUsableValueIsUsedAsStored) {
    test::ScopedEnvironment language("LANGUAGE", "ja");
    test::TempDir config{"qnt-config-"};
    test::ScopedEnvironment configHome("XDG_CONFIG_HOME", config.path());
    test::FreshDefaults fresh;
    const Looks usual = startAndLook();
    ASSERT_FALSE(usual.texts.empty());
    const int languageRow = static_cast<int>(usual.controls.size()) - 1;
    ASSERT_EQ(usual.controls[static_cast<std::size_t>(languageRow)], 7) << "日本語, from the system";

    const struct {
        const char* key;
        const char* value;
        std::int64_t threshold;
        int language; // the row of the language menu
    } rows[] = {
        {"minFileSizeMB", "<integer>20</integer>", 20'000'000, 7}, {"minFileSizeMB", "<real>-4</real>", 100'000, 7},
        {"minFileSizeMB", "<real>0</real>", 100'000, 7},           {"appLanguage", "<string></string>", 1'000'000, 1},
        {"appLanguage", "<string>klingon</string>", 1'000'000, 1},
    };
    test::TempDir dir;
    const std::string path = dir / "defaults.plist";
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.key) + " = " + row.value);
        const std::string bytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n<key>" +
                                  std::string(row.key) + "</key>" + row.value + "\n</dict>\n</plist>\n";
        test::writeFile(path, bytes);
        UserDefaults::standard().setFilePath(path);
        const Looks looks = startAndLook();
        EXPECT_EQ(looks.scanThreshold, row.threshold);
        EXPECT_EQ(looks.controls[1], row.threshold == 1'000'000 ? 1 : -1) << "the minimum-size segment";
        EXPECT_EQ(looks.controls[static_cast<std::size_t>(languageRow)], row.language);
        EXPECT_EQ(FileReading::readRegularFile(path, 1 << 20), bytes) << "the file stays as it is";
    }
    UserDefaults::standard().setFilePath(fresh.filePath());
}

} // namespace
} // namespace qnt
