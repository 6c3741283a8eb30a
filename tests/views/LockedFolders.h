#pragma once

// Deletions that really fail on real files. As root every move and removal succeeds, so a folder
// is handed to an unprivileged user, except for the folders locked in it (root's, not writable by
// others): what lies directly in them can be neither moved nor removed. The live deletion service
// then runs as that user in a child process, with the state's request and its own Trash.

#include "app/AppServices.h"
#include "services/DeletionService.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qnt::test {

inline constexpr uid_t kUnprivileged = 65534;

// Whether the suite can hand files to another user (it runs as root); a test skips otherwise. The
// test is skipped here, with the reason, when that user cannot reach the fixtures: the deletion
// runs as that user on the state's worker thread, from where no test can be skipped.
inline bool canLockFolders() {
    if (::geteuid() != 0) {
        return false;
    }
    skipUnlessFixturesReachableBy(kUnprivileged);
    return true;
}

// Hands the folder and everything in it to the unprivileged user.
inline void handOver(const std::string& folder) {
    ASSERT_EQ(::lchown(folder.c_str(), kUnprivileged, kUnprivileged), 0) << folder;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        ASSERT_EQ(::lchown(entry.path().c_str(), kUnprivileged, kUnprivileged), 0) << entry.path();
    }
}

// Hands the folder and every folder in it to the unprivileged user, who may then move or remove
// the files there; the files themselves are not touched, so their change time stays as a search
// found it.
inline void handOverFolders(const std::string& folder) {
    ASSERT_EQ(::lchown(folder.c_str(), kUnprivileged, kUnprivileged), 0) << folder;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_directory() && !entry.is_symlink()) {
            ASSERT_EQ(::lchown(entry.path().c_str(), kUnprivileged, kUnprivileged), 0) << entry.path();
        }
    }
}

// Takes the folder back to root, readable by everyone and writable only by root: its entries stay
// where they are whatever the unprivileged user asks.
inline void lockFolder(const std::string& folder) {
    ASSERT_EQ(::lchown(folder.c_str(), 0, 0), 0) << folder;
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0) << folder;
}

// The live deletion service in the environment given, run as the unprivileged user (never with
// the administrator fallback); its outcomes come back through a pipe.
inline decltype(AppServices::deleteItems) unprivilegedDeletion(DeletionEnvironment environment = {}) {
    return [environment](const std::vector<DeletionRequest>& requests, DeletionMode mode,
                         const std::optional<std::string>& terminate, bool) {
        const auto field = [](std::string& out, const std::string& text) {
            out += std::to_string(text.size()) + ':' + text;
        };
        const std::string packed = runUnprivileged([&] {
            std::string out;
            for (const auto& outcome : DeletionService::deleteItems(requests, mode, terminate, false, environment)) {
                out += outcome.success ? '1' : '0';
                field(out, outcome.url);
                field(out, outcome.message.value_or(""));
            }
            return out;
        });
        std::vector<DeletionOutcome> outcomes;
        std::size_t at = 0;
        const auto take = [&](std::string& into) {
            const std::size_t colon = packed.find(':', at);
            if (colon == std::string::npos) {
                return false;
            }
            const std::size_t length = std::stoul(packed.substr(at, colon - at));
            into = packed.substr(colon + 1, length);
            at = colon + 1 + length;
            return true;
        };
        while (at < packed.size() && (packed[at] == '0' || packed[at] == '1')) {
            DeletionOutcome outcome;
            outcome.success = packed[at++] == '1';
            std::string message;
            if (!take(outcome.url) || !take(message)) {
                break;
            }
            if (!message.empty()) {
                outcome.message = message;
            }
            outcomes.push_back(std::move(outcome));
        }
        return outcomes;
    };
}

} // namespace qnt::test
