/*
 * Supplies the Linux list, whose three members answer empty, false and nothing without looking at
 * any process.
 */
#include "app/RunningApplications.h"

namespace qnt {

RunningApplications RunningApplications::system() {
    RunningApplications running;
    running.bundleIDs = [] { return std::set<std::string>{}; };
    running.isRunning = [](const std::string&) { return false; };
    running.requestQuit = [](const std::string&) {};
    return running;
}

} // namespace qnt
