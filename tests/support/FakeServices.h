#pragma once

// For the test binaries that link the application layer (the state and the screen tests).

#include "app/AppServices.h"
#include "engine/FileSizeCalculator.h"

#include <QIcon>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qnt::test {

// Services that touch nothing outside the test: no real scan, no bookmarks, no pickers, no
// running applications. Each test replaces what it exercises.
inline AppServices fakeServices() {
    AppServices services;
    services.scanTree = [](const std::string&, std::int64_t, const ScanCancellation&,
                           const DiskScanner::ProgressCallback&) { return FileNode::Ptr{}; };
    services.protectionReason = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
    services.listJudgement = [] {
        return DeletionService::PlaceJudgement([](const std::string&) { return PlaceVerdict{}; });
    };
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
    services.measureItem = [](const std::string&) { return FileSizeResult{}; };
    // Reads only: a folder a test deleted in part is measured as it is.
    services.measureShown = FileSizeCalculator::measureShown;
    services.scanExtensions = [] { return ExtensionScanResult{}; };
    services.readBTMRecords = []() -> std::vector<BTMItem> {
        throw BTMScannerError::authorizationFailed(std::string(BTMScanner::authorizationFailedReason));
    };
    services.deleteItems = [](const std::vector<DeletionRequest>& requests, DeletionMode,
                              const std::optional<std::string>&, bool) {
        std::vector<DeletionOutcome> outcomes;
        for (const auto& request : requests) {
            outcomes.push_back({request.url, false, std::nullopt, std::string("not in this test")});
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

// Calls visit on every node of tree, folders included, parents before their children.
inline void forEachNode(FileNode& tree, const std::function<void(FileNode&)>& visit) {
    std::vector<FileNode*> stack{&tree};
    while (!stack.empty()) {
        FileNode* node = stack.back();
        stack.pop_back();
        for (const auto& child : node->children) {
            stack.push_back(child.get());
        }
        visit(*node);
    }
}

// Calls change on every file (not folder) below tree: for a scanned tree given sizes no test
// should write to disk. The caller finalises the tree afterwards.
inline void forEachFile(FileNode& tree, const std::function<void(FileNode&)>& change) {
    forEachNode(tree, [&change](FileNode& node) {
        if (!node.isDirectory) {
            change(node);
        }
    });
}

// Gives every node of a tree made by hand the file or folder its path leads to now, as a scan
// would have found it: deletions take only the item a node shows.
inline void identifyFromDisk(FileNode& tree) {
    forEachNode(tree, [](FileNode& node) {
        if (const auto found = ItemIdentity::atPath(node.path())) {
            node.setIdentity(found->file);
        }
    });
}

} // namespace qnt::test
