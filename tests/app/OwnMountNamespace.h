#pragma once

// Mounts that every thread of the program sees, made for one test alone: the test runs again, by
// itself, in a process that `unshare -m` gives a mount namespace of its own.

#include "TestSupport.h"
#include "platform/Process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace qnt::test {

// True inside that process; outside it, the child's verdict becomes this test's and false is
// returned. wrapper: a command (and its arguments) the test program is run through inside the
// namespace, as setpriv to run it with fewer capabilities. A child that cannot be made skips the
// test, with the reason.
inline bool inOwnMountNamespace(const std::vector<std::string>& wrapper = {}) {
    static constexpr const char* kMarker = "QNT_TEST_OWN_MOUNT_NAMESPACE";
    if (std::getenv(kMarker) != nullptr) {
        return true;
    }
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    char exe[4096] = {};
    const ssize_t length = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length <= 0) {
        skipTest("the test program cannot find itself to run in a mount namespace of its own");
        return false;
    }
    const ScopedEnvironment marker(kMarker, std::string("1"));
    std::vector<std::string> argv{"unshare", "-m", "--propagation", "private"};
    argv.insert(argv.end(), wrapper.begin(), wrapper.end());
    argv.insert(argv.end(), {std::string(exe, static_cast<std::size_t>(length)), filter});
    const ProcessResult run = Process::run(argv, true);
    if (!run.launched || run.errorOutput.starts_with("unshare:") || run.errorOutput.starts_with("setpriv:")) {
        skipTest("no mount namespace of its own (unshare -m): " + run.errorOutput);
        return false;
    }
    if (const auto skipped = run.output.find("Skipped"); skipped != std::string::npos && run.exitStatus == 0) {
        skipTest("in its own mount namespace: " + run.output.substr(skipped));
        return false;
    }
    EXPECT_EQ(run.exitStatus, 0) << run.output << run.errorOutput;
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
    return false;
}

// A mount made for one test, detached when it ends.
class Mounted {
public:
    Mounted(const char* source, const std::string& target, const char* type, unsigned long flags,
            const char* options = nullptr)
        : m_target(target) {
        if (::mount(source, target.c_str(), type, flags, options) != 0) {
            m_reason = std::string("cannot mount here: ") + std::strerror(errno);
        }
    }
    ~Mounted() {
        if (m_reason.empty()) {
            ::umount2(m_target.c_str(), MNT_DETACH);
        }
    }
    Mounted(const Mounted&) = delete;
    Mounted& operator=(const Mounted&) = delete;
    [[nodiscard]] const std::string& reason() const { return m_reason; }

private:
    std::string m_target;
    std::string m_reason;
};

} // namespace qnt::test
