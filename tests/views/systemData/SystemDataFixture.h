#pragma once

#include "../../app/AppTestSupport.h"
#include "FreshDefaults.h"
#include "TestSupport.h"
#include "app/AppServices.h"
#include "engine/FileSizeCalculator.h"
#include "engine/SystemDataScanner.h"
#include "services/DeletionService.h"

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace qnt::test {

// Runs the event loop until the condition holds or the time is up, deleting on the way the
// widgets a page discarded (they would still be found as children otherwise).
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    return waitUntil(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return condition();
        },
        timeout);
}

inline void settle(std::chrono::milliseconds duration = std::chrono::milliseconds(30)) {
    spin(duration);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A small machine in a temporary folder: a home folder with some of the System Data locations
// (caches with a Homebrew cache inside, a developer folder, a Trash) and, below the same root,
// the system's log folders. The 23 locations are the real table with the home rows under the
// fixture home and the absolute rows moved below the fixture root.
class SystemDataMachine {
public:
    SystemDataMachine() {
        writeFile(home + "/Library/Caches/app-one/blob.bin", std::string(300'000, 'a'));
        writeFile(home + "/Library/Caches/app-two/data.bin", std::string(120'000, 'b'));
        writeFile(home + "/Library/Caches/Homebrew/pkg.tar", std::string(60'000, 'c'));
        writeFile(home + "/Library/Caches/small.txt", std::string(5'000, 'd'));
        writeFile(home + "/Library/Caches/.hidden", std::string(5'000, 'e'));
        writeFile(home + "/Library/Developer/Xcode/DerivedData/Proj/build.o", std::string(200'000, 'f'));
        writeFile(home + "/.Trash/old.bin", std::string(40'000, 'g'));
        writeFile(root / "Library/Logs/system.log", std::string(30'000, 'h'));
        writeFile(root / "private/var/log/daemon.log", std::string(10'000, 'i'));
        makeDirs(trash);
    }

    [[nodiscard]] std::vector<SystemDataContributor> contributors() const {
        auto list = SystemDataScanner::contributors(home);
        for (auto& c : list) {
            if (c.requiresAdmin) {
                c.path = root.path() + c.path;
            }
        }
        return list;
    }

    [[nodiscard]] SystemDataContributor location(const std::string& id) const {
        for (const auto& c : contributors()) {
            if (c.id == id) {
                return c;
            }
        }
        return {};
    }

    // Live services over the fixture: the real measurement and the real deletion service with
    // its Trash inside the fixture; no snapshots. A deletion waits at `deletionGate` when set.
    [[nodiscard]] AppServices services() {
        AppServices s = AppServices::live();
        s.systemDataContributors = [list = contributors()] { return list; };
        s.localSnapshots = [] { return std::vector<LocalSnapshot>{}; };
        s.deleteItems = [this](const std::vector<DeletionRequest>& requests, DeletionMode mode,
                               const std::optional<std::string>& bundleID, bool allowAdmin) {
            if (Gate* gate = deletionGate.load()) {
                gate->wait();
            }
            DeletionEnvironment environment;
            environment.home = home;
            environment.trashRoot = trash;
            environment.runAsAdmin = [](const std::vector<std::string>&) { return std::optional<std::string>(); };
            environment.trashViaFinder = [](const std::string&) { return false; };
            return DeletionService::deleteItems(requests, mode, bundleID, allowAdmin, environment);
        };
        s.startAccessingAuthorizedFolders = [] {};
        s.authorizedFolderCount = [] { return std::int64_t{0}; };
        s.isPathAuthorized = [this](const std::string& path) { return authorized.count(path) > 0; };
        return s;
    }

    [[nodiscard]] static std::int64_t sizeOf(const std::string& path) {
        return FileSizeCalculator::measure(path).bytes;
    }

    FreshDefaults defaults;
    TempDir root{"qnt-sysdata-"};
    std::string home = root / "home/bob";
    std::string trash = root / "trash";
    std::atomic<Gate*> deletionGate{nullptr};
    std::set<std::string> authorized; // folders the fake authorisation check covers (main thread)
};

inline bool exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found;
}

} // namespace qnt::test
