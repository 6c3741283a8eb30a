#include "TestSupport.h"

#include "platform/Process.h"
#include "services/DeletionService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

namespace qnt::test {

namespace {

// Where a child of a test program finds its parent's run folder.
constexpr const char* kRunFolderVariable = "QNT_TEST_RUN_FOLDER";
// The account runUnprivileged takes on.
constexpr uid_t kNobody = 65534;
// The thread the tests run on (static objects are made on it), the only one a test can end from,
// and the process: a child forked by runAsUser hands a skip over to it.
const std::thread::id kTestThread = std::this_thread::get_id();
const pid_t kTestProcess = ::getpid();
// runAsUser's child ends with this status when its body skipped the test, the reason in its output.
constexpr int kSkippedInChild = 5;
// The fixtures are made as under the usual umask whatever the run's (077 makes every file and
// folder private): the tests hand them to the accounts they take on and set the modes they mean
// to refuse themselves. A test of the umask's own effect sets one of its own.
[[maybe_unused]] const mode_t kRunUmask = ::umask(022);

struct SkipInChild {
    std::string reason;
};

std::string withoutTrailingSlashes(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
}

// Whether the account uid may pass through every folder down to folder, asked of the system
// itself (modes, access lists) in a child that takes the account on.
bool reachableBy(uid_t uid, const std::string& folder) {
    if (::getuid() != 0 || uid == 0) {
        return true;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        const bool reached = ::setgid(uid) == 0 && ::setuid(uid) == 0 && ::access(folder.c_str(), X_OK) == 0;
        _exit(reached ? 0 : 1);
    }
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct FixturePlace {
    std::string base;
    // Why the program would refuse to delete what a test makes there; nothing when it may.
    std::optional<std::string> refused;
};

// What the program says of deleting a file made in a folder of its own inside base, with a home
// folder that holds none of it: the fixtures set homes of their own. Nothing when it may.
std::optional<std::string> programRefusesBelow(const std::string& base) {
    std::string probe = (base == "/" ? "" : base) + "/qnt-probe-XXXXXX";
    if (::mkdtemp(probe.data()) == nullptr) {
        return "cannot make a folder in " + base + ": " + std::error_code(errno, std::generic_category()).message();
    }
    const std::string item = probe + "/item";
    std::optional<std::string> reason;
    if (std::ofstream(item).good()) {
        DeletionEnvironment environment;
        environment.home = "/nonexistent/qnt-test-home";
        reason = DeletionService::judgePlace(item, environment).reason;
    } else {
        reason = "cannot write in " + base;
    }
    std::error_code ignored;
    std::filesystem::remove_all(probe, ignored);
    if (reason) {
        return "the program refuses to delete in " + base + " (" + *reason + ")";
    }
    return std::nullopt;
}

FixturePlace chooseFixturePlace() {
    std::vector<std::string> candidates;
    std::error_code error;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (!error) {
        candidates.push_back(withoutTrailingSlashes(temporary.string()));
    }
    if (candidates.empty() || candidates.front() != "/tmp") {
        candidates.emplace_back("/tmp");
    }
    std::optional<FixturePlace> actable;
    FixturePlace refusedEverywhere{candidates.front(), std::string()};
    for (const std::string& candidate : candidates) {
        FixturePlace place{candidate, programRefusesBelow(candidate)};
        if (!place.refused && reachableBy(kNobody, candidate)) {
            return place;
        }
        if (!place.refused && !actable) {
            actable = place;
        }
        if (place.refused) {
            *refusedEverywhere.refused += (refusedEverywhere.refused->empty() ? "" : "; ") + *place.refused;
        }
    }
    return actable ? *actable : refusedEverywhere;
}

const FixturePlace& fixturePlace() {
    static const FixturePlace place = chooseFixturePlace();
    return place;
}

// fixtureBase(), after skipping the running test where the program may not delete there.
const std::string& actableFixtureBase() {
    if (const auto& refused = fixturePlace().refused) {
        skipTest(*refused + ": a TMPDIR where it may delete lets this test run");
    }
    return fixtureBase();
}

std::string runFolderBase() {
    const char* parent = std::getenv(kRunFolderVariable);
    return parent != nullptr && *parent != '\0' ? std::string(parent) : fixtureBase();
}

} // namespace

void skipTest(const std::string& reason) {
    if (::testing::UnitTest::GetInstance()->current_test_info() == nullptr) {
        std::cerr << "note: " << reason << "\n";
        return;
    }
    if (::getpid() != kTestProcess) {
        throw SkipInChild{reason};
    }
    if (std::this_thread::get_id() != kTestThread) {
        ADD_FAILURE() << reason << " (found on another thread: the test should have asked first)";
        return;
    }
    [&reason] { GTEST_SKIP() << reason; }();
    // Caught by the test's runner as an outcome already reported: the test ends here, skipped.
    throw ::testing::AssertionException(
        ::testing::TestPartResult(::testing::TestPartResult::kSkip, __FILE__, __LINE__, reason.c_str()));
}

const std::string& fixtureBase() {
    return fixturePlace().base;
}

void skipUnlessFixturesReachableBy(uid_t uid) {
    static std::mutex guard;
    static std::map<uid_t, bool> known;
    bool reached = false;
    {
        const std::lock_guard lock(guard);
        const auto found = known.find(uid);
        reached = found != known.end() ? found->second : (known[uid] = reachableBy(uid, fixtureBase()));
    }
    if (!reached) {
        skipTest("the account " + std::to_string(uid) + " cannot reach " + fixtureBase() +
                 ", where the tests make their files: a TMPDIR that every account can pass through lets this test run");
    }
}

TempDir::TempDir(const std::string& prefix) : TempDir(prefix, actableFixtureBase()) {}

TempDir::TempDir(const std::string& prefix, const std::string& base) {
    // A TMPDIR written with a trailing slash ("/tmp/") would otherwise give "//" inside every path
    // a test expects to see shown, while the program shows the path standardised.
    const std::string folder = withoutTrailingSlashes(base);
    std::string templ = (folder == "/" ? "" : folder) + "/" + prefix + "XXXXXX";
    if (mkdtemp(templ.data()) == nullptr) {
        ADD_FAILURE() << "mkdtemp failed for " << templ;
    }
    m_path = templ;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Folders a test made unreadable must be opened up again before they can be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(
             m_path, std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_directory(ec) && !it->is_symlink(ec)) {
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        }
    }
    std::filesystem::remove_all(m_path, ec);
}

std::string percentDecoded(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string TempDir::operator/(const std::string& relative) const {
    return m_path + "/" + relative;
}

RunFolder::RunFolder(const std::string& prefix)
    : m_dir(prefix, runFolderBase()), m_forChildren(kRunFolderVariable, m_dir.path()) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') {
        const std::string folder = m_dir / "runtime";
        makeDirs(folder);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        m_runtime.emplace("XDG_RUNTIME_DIR", folder);
    }
}

void makeDirs(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    ASSERT_FALSE(ec) << "cannot create " << path << ": " << ec.message();
}

ScopedEnvironment::ScopedEnvironment(std::string name, const std::optional<std::string>& value)
    : m_name(std::move(name)) {
    if (const char* old = std::getenv(m_name.c_str())) {
        m_previous = old;
    }
    if (value) {
        setenv(m_name.c_str(), value->c_str(), 1);
    } else {
        unsetenv(m_name.c_str());
    }
}

ScopedEnvironment::~ScopedEnvironment() {
    if (m_previous) {
        setenv(m_name.c_str(), m_previous->c_str(), 1);
    } else {
        unsetenv(m_name.c_str());
    }
}

ScopedLocale::ScopedLocale(const std::string& name) {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    m_previous = previous != nullptr ? previous : "C";
    if (std::setlocale(LC_ALL, name.c_str()) == nullptr) {
        skipTest("the locale " + name + " is not on this system (scripts/install-deps makes it, as root)");
    }
}

ScopedLocale::~ScopedLocale() {
    std::setlocale(LC_ALL, m_previous.c_str());
}

void writeFile(const std::string& path, const std::string& bytes) {
    auto slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        makeDirs(path.substr(0, slash));
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    ASSERT_TRUE(out.good()) << "cannot write " << path;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void rewriteKeepingLengthAndTime(const std::string& path, const std::string& bytes) {
    struct stat before {};
    ASSERT_EQ(::lstat(path.c_str(), &before), 0) << path;
    ASSERT_EQ(static_cast<std::size_t>(before.st_size), bytes.size()) << path;
    // The change time comes from a coarse clock: a rewrite within its tick would keep it, so the
    // rewrite is made again until the tick has passed.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
        ASSERT_GE(fd, 0) << path;
        const bool written = ::pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size());
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        const bool timed = ::futimens(fd, times) == 0;
        ::close(fd);
        ASSERT_TRUE(written && timed) << path;
        struct stat after {};
        ASSERT_EQ(::lstat(path.c_str(), &after), 0) << path;
        if (after.st_ctim.tv_sec != before.st_ctim.tv_sec || after.st_ctim.tv_nsec != before.st_ctim.tv_nsec) {
            return;
        }
        ::usleep(1000);
    }
    FAIL() << "the change time of " << path << " never moved";
}

std::vector<std::string> entriesOf(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::int64_t duBytes(const std::string& path) {
    const ProcessResult du = Process::run({"du", "-s", "--block-size=1", "--", path});
    EXPECT_TRUE(du.launched);
    EXPECT_EQ(du.exitStatus, 0) << du.output;
    return std::strtoll(du.output.c_str(), nullptr, 10);
}

std::string runUnprivileged(const std::function<std::string()>& body) {
    return runAsUser(65534, body);
}

std::string runAsUser(uid_t uid, const std::function<std::string()>& body) {
    skipUnlessFixturesReachableBy(uid);
    int fds[2];
    if (pipe(fds) != 0) {
        return "\x01"
               "failed";
    }
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        if (getuid() == 0) {
            if (setgid(uid) != 0 || setuid(uid) != 0) {
                _exit(3);
            }
        }
        std::string result;
        int status = 0;
        try {
            result = body();
        } catch (const SkipInChild& skip) {
            result = skip.reason;
            status = kSkippedInChild;
        } catch (...) {
            // A child never goes back into the test that forked it.
            _exit(4);
        }
        size_t off = 0;
        while (off < result.size()) {
            ssize_t n = write(fds[1], result.data() + off, result.size() - off);
            if (n <= 0) {
                break;
            }
            off += static_cast<size_t>(n);
        }
        close(fds[1]);
        _exit(status);
    }
    close(fds[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) {
        out.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == kSkippedInChild) {
        skipTest(out);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return "\x01"
               "failed";
    }
    return out;
}

} // namespace qnt::test
