#include "TestSupport.h"

#include "platform/Process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace qnt::test {

namespace {

// Where a child of a test program finds its parent's run folder.
constexpr const char* kRunFolderVariable = "QNT_TEST_RUN_FOLDER";

std::string runFolderBase() {
    const char* parent = std::getenv(kRunFolderVariable);
    return parent != nullptr && *parent != '\0' ? std::string(parent) : std::filesystem::temp_directory_path().string();
}

} // namespace

TempDir::TempDir(const std::string& prefix) : TempDir(prefix, std::filesystem::temp_directory_path().string()) {}

TempDir::TempDir(const std::string& prefix, const std::string& base) {
    // A TMPDIR written with a trailing slash ("/tmp/") would otherwise give "//" inside every path
    // a test expects to see shown, while the program shows the path standardised.
    std::string folder = base;
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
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
        std::string result = body();
        size_t off = 0;
        while (off < result.size()) {
            ssize_t n = write(fds[1], result.data() + off, result.size() - off);
            if (n <= 0) {
                break;
            }
            off += static_cast<size_t>(n);
        }
        close(fds[1]);
        _exit(0);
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
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return "\x01"
               "failed";
    }
    return out;
}

} // namespace qnt::test
