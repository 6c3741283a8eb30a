#pragma once

#include <functional>
#include <set>
#include <string>

namespace qnt {

// The running applications as the application manager sees them: processes that carry a bundle
// identifier. Every member is set; the state calls them on the main thread.
struct RunningApplications {
    // Bundle identifiers of all running applications; processes without one are left out.
    std::function<std::set<std::string>()> bundleIDs;
    // Whether at least one running application carries exactly this (non-empty) identifier.
    std::function<bool(const std::string& bundleID)> isRunning;
    // Sends every running instance with this (non-empty) identifier the ordinary quit request;
    // never a forced kill.
    std::function<void(const std::string& bundleID)> requestQuit;

    // This platform's list. On Linux no process carries a bundle identifier, so none is
    // reported as running and no process is ever signalled: a process is never picked by a name
    // that merely resembles an application's.
    [[nodiscard]] static RunningApplications system();
};

} // namespace qnt
