// The app tests run under a GUI application object on the offscreen platform, with the home
// folder, the settings file and the Trash all inside one temporary folder: nothing a test does
// reaches the real user's files.

#include "AppTestSupport.h"
#include "TestSupport.h"
#include "l10n/L10n.h"
#include "platform/UserDefaults.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qnt::test {

AppServices fakeServices() {
    AppServices services;
    services.scanTree = [](const std::string&, std::int64_t, const ScanCancellation&,
                           const DiskScanner::ProgressCallback&) { return FileNode::Ptr{}; };
    services.protectionReason = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
    services.startAccessingAuthorizedFolders = [] {};
    services.authorizedFolderCount = [] { return std::int64_t{0}; };
    services.authorizedFolders = [] { return std::vector<BookmarkStore::AuthorizedDirectory>{}; };
    services.addAuthorizedFolder = [](const std::string&) { return false; };
    services.addUserChosenFolder = []() -> std::optional<std::string> { return std::nullopt; };
    services.removeAuthorizedFolder = [](const BookmarkStore::AuthorizedDirectory&) {};
    services.isPathAuthorized = [](const std::string&) { return false; };
    services.hasFullDiskAccess = [] { return true; };
    services.discoverApps = [] { return std::vector<InstalledApp>{}; };
    services.findLeftovers = [](const InstalledApp&) { return std::vector<LeftoverItem>{}; };
    services.systemDataContributors = [] { return std::vector<SystemDataContributor>{}; };
    services.localSnapshots = [] { return std::vector<LocalSnapshot>{}; };
    services.measureSystemData = [](std::vector<SystemDataContributor> items, const ScanCancellation&,
                                    const SystemDataScanner::ProgressCallback&,
                                    const SystemDataScanner::ItemCallback&) { return items; };
    services.measureSize = [](const std::string&) { return std::int64_t{0}; };
    services.scanExtensions = [] { return ExtensionScanResult{}; };
    services.readBTMRecords = []() -> std::vector<BTMItem> {
        throw BTMScannerError::authorizationFailed(std::string(BTMScanner::authorizationFailedReason));
    };
    services.deleteItems = [](const std::vector<std::string>& urls, DeletionMode, const std::optional<std::string>&,
                              bool) {
        std::vector<DeletionOutcome> outcomes;
        for (const auto& url : urls) {
            outcomes.push_back({url, false, std::nullopt, std::string("not in this test")});
        }
        return outcomes;
    };
    services.pickFolder = [](const FolderPickerRequest&) -> std::optional<std::string> { return std::nullopt; };
    services.runningApplications = RunningApplications::system();
    services.iconForFile = [](const std::string&) { return QIcon(); };
    services.updater = []() -> UpdaterService& {
        // No Info.plist, no notice, nothing opened.
        static UpdaterService quiet([](const std::string&) { return std::optional<PlistValue>(); }, nullptr, nullptr);
        return quiet;
    };
    return services;
}

} // namespace qnt::test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    static qnt::test::TempDir sandbox("qnt-app-tests-");
    const std::string home = sandbox / "home";
    std::filesystem::create_directories(home + "/.config");
    std::filesystem::create_directories(home + "/.local/share");
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    qnt::UserDefaults::standard().setFilePath(home + "/.config/QNTarnivale/defaults.plist");
    // Texts are checked against their Simplified-Chinese keys.
    qnt::L10n::setOverrideCode("zh-Hans");

    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
