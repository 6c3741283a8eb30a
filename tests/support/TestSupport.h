#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace qnt::test {

// Ends the running test as skipped, naming reason, from its body or from any helper it calls
// (GTEST_SKIP leaves only the function it is written in); from the body of runAsUser, in the child,
// the test in the parent is skipped. Outside a test it only prints reason; on another thread,
// which cannot end the test, it fails the test with reason.
void skipTest(const std::string& reason);

// The folder the tests make their fixtures in: the temporary folder ($TMPDIR) where the program
// may delete what a test makes there and, when the suite runs as root, the unprivileged account
// some tests become can reach it; else "/tmp" where that serves. The program refuses to delete in
// the system's places, a TMPDIR below /var among them, and a private temporary folder (mode 700,
// as libpam-tmpdir makes) shuts every other account out. When no folder serves, the temporary
// folder, and the tests that need what it lacks are skipped with the reason.
[[nodiscard]] const std::string& fixtureBase();
// Skips the running test, with the reason, when the account uid (taken on by a test that runs as
// root) cannot reach fixtureBase().
void skipUnlessFixturesReachableBy(uid_t uid);

// A fresh folder under fixtureBase(), removed with everything in it when the object goes away.
// Where the program may delete nowhere a test could make it, the running test is skipped.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "qnt-test-");
    // The same inside the folder base, as it is.
    TempDir(const std::string& prefix, const std::string& base);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    [[nodiscard]] const std::string& path() const { return m_path; }
    // path + "/" + relative
    [[nodiscard]] std::string operator/(const std::string& relative) const;

private:
    std::string m_path;
};

// Sets an environment variable (or, given nothing, unsets it) for the object's lifetime, then
// restores it (or unsets it when it had no value before).
class ScopedEnvironment {
public:
    ScopedEnvironment(std::string name, const std::optional<std::string>& value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_previous;
};

// The folder a test program keeps its own files in for the whole run (a home, a settings file):
// made in fixtureBase() and removed with everything in it at the end. A child that the
// program starts of itself (a death test runs the program again, and may end it at once, before
// any clean-up) makes its folder inside its parent's, so whatever it leaves goes with that one.
// Without a runtime folder of the session (XDG_RUNTIME_DIR), it holds the one Qt would otherwise
// make in the temporary folder and leave there.
class RunFolder {
public:
    explicit RunFolder(const std::string& prefix);

    [[nodiscard]] const std::string& path() const { return m_dir.path(); }
    [[nodiscard]] std::string operator/(const std::string& relative) const { return m_dir / relative; }

private:
    TempDir m_dir;
    ScopedEnvironment m_forChildren;
    std::optional<ScopedEnvironment> m_runtime;
};

// Switches the C library of the whole process to the named locale (as the toolkit does with the
// user's at start) for the object's lifetime, then back. The running test is skipped, with the
// reason, where the system has no such locale (scripts/install-deps makes de_DE.UTF-8).
class ScopedLocale {
public:
    explicit ScopedLocale(const std::string& name);
    ~ScopedLocale();
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

private:
    std::string m_previous;
};

// Writes bytes to a file, creating parent folders. Fails the test on error.
void writeFile(const std::string& path, const std::string& bytes);
void makeDirs(const std::string& path);

// Writes bytes over the file's content in place (the same file; bytes as long as the content) and
// puts its modification time back, as `touch -r` after an edit or `rsync --inplace -t` do. Only
// the change time tells: the call returns once it differs from what it was before. Fails the test
// on error.
void rewriteKeepingLengthAndTime(const std::string& path, const std::string& bytes);

// Text with every "%XX" turned back into its byte, as a Trash record writes a path.
[[nodiscard]] std::string percentDecoded(const std::string& text);

// The names in a folder in byte order (empty when it does not exist).
[[nodiscard]] std::vector<std::string> entriesOf(const std::string& folder);

// What `du -s -B1` says of path (its total allocated bytes). Fails the test when du cannot run.
[[nodiscard]] std::int64_t duBytes(const std::string& path);

// Runs body in a forked child that has dropped to an unprivileged user id (nobody), so that
// permission failures happen even when the suite runs as root. The child sends back what body
// returns; the parent gets it. An empty optional-like result ("\x01failed") when the child died.
// Skips the running test when that account cannot reach the fixtures.
[[nodiscard]] std::string runUnprivileged(const std::function<std::string()>& body);
// The same with a chosen user and group id (for example one without a user-database entry);
// the child runs under it only when the suite runs as root.
[[nodiscard]] std::string runAsUser(uid_t uid, const std::function<std::string()>& body);

} // namespace qnt::test
