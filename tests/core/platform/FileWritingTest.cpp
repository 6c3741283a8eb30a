/*
 * Checks the file-writing helpers. These include making folders with explicit modes, and replacing
 * a file through a temporary that is written whole and then renamed. They also include rewriting
 * in place so the file keeps its inode, and moves that never replace an existing name. Most
 * helpers return an errno value with 0 for success, while replaceFileContent returns nothing or a
 * message starting with the path. Each case checks both the result and what is left on disk, above
 * all that no temporary file remains. Folder-relative calls take the number of a folder opened
 * with O_DIRECTORY.
 */
#include "platform/FileWriting.h"

#include "TestSupport.h"
#include "platform/FileDescriptor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace qnt {
namespace {

using test::TempDir;

// A missing file makes the stream fail, so the result is then an empty string.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// lstat reports a symbolic link's own mode rather than its target's. Only the permission and
// special bits are kept.
mode_t modeOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// Sets the umask for one test and puts the old one back.
struct Umask {
    // umask returns the previous mask, which the constructor stores for the destructor to restore.
    explicit Umask(mode_t mask) : old(::umask(mask)) {}
    ~Umask() { ::umask(old); }
    mode_t old;
};

TEST(FileWritingTest, MakeFoldersMakesWhatIsMissingAndRefusesWhatIsNoFolder) {
    // A 022 mask would allow 0755 from 0777, so the 0700 expected below is makeFolders' own
    // default. An explicit 0755 survives the mask.
    const Umask mask(022);
    TempDir dir;
    test::writeFile(dir / "file", "x");
    test::makeDirs(dir / "real");
    ASSERT_EQ(::symlink("real", (dir / "link").c_str()), 0);

    // The cases run in order, so the repeated a/b/c checks that an existing folder is accepted. An
    // empty path fails with ENOENT.
    const std::pair<std::string, int> cases[] = {
        {dir / "a/b/c", 0},
        {dir / "a/b/c", 0},       // already there
        {dir / "a/b/c/", 0},      // a trailing slash names the same folder
        {dir / "link/inside", 0}, // a link to a folder on the way is followed
        {dir / "file", ENOTDIR},  // the path itself is a file
        {dir / "file/below", ENOTDIR},
        {"", ENOENT},
    };
    for (const auto& [path, error] : cases) {
        EXPECT_EQ(FileWriting::makeFolders(path), error) << path;
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir / "real/inside"));
    // Intermediate folders get the same mode as the last one: dir/a is 0700 like dir/a/b/c.
    EXPECT_EQ(modeOf(dir / "a"), 0700U);
    EXPECT_EQ(modeOf(dir / "a/b/c"), 0700U);
    EXPECT_EQ(FileWriting::makeFolders(dir / "d/e", 0755), 0);
    EXPECT_EQ(modeOf(dir / "d/e"), 0755U);
    EXPECT_EQ(readAll(dir / "file"), "x");
}

TEST(FileWritingTest, MakeFoldersGivesTheReasonWhenAFolderCannotBeMade) {
    TempDir dir;
    test::makeDirs(dir / "locked");
    // The locked folder can be read and searched but not written, so making a inside it fails. A
    // privileged process would ignore that, hence runUnprivileged. The parent is opened to all so
    // the unprivileged call can reach it.
    std::filesystem::permissions(dir / "locked",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    const std::string result =
        test::runUnprivileged([&] { return std::to_string(FileWriting::makeFolders(dir / "locked/a/b")); });
    EXPECT_EQ(result, std::to_string(EACCES));
    EXPECT_FALSE(std::filesystem::exists(dir / "locked/a"));
}

TEST(FileWritingTest, WriteAtomicallyReplacesTheFileWholeAndLeavesNothingBeside) {
    const Umask mask(022);
    TempDir dir;
    EXPECT_EQ(FileWriting::writeAtomically(dir / "settings", "first"), 0);
    EXPECT_EQ(readAll(dir / "settings"), "first");
    // Without a mode argument the file is created 0600.
    EXPECT_EQ(modeOf(dir / "settings"), 0600U) << "private unless asked otherwise";

    // 300000 bytes checks that a large content arrives whole. The later empty write checks that
    // replacing also shrinks the file to zero bytes.
    const std::string large(300000, 'z');
    EXPECT_EQ(FileWriting::writeAtomically(dir / "settings", large, 0644), 0);
    EXPECT_EQ(readAll(dir / "settings"), large);
    EXPECT_EQ(modeOf(dir / "settings"), 0644U);
    EXPECT_EQ(FileWriting::writeAtomically(dir / "settings", ""), 0);
    EXPECT_EQ(readAll(dir / "settings"), "");
    EXPECT_EQ(test::entriesOf(dir.path()), std::vector<std::string>{"settings"}) << "no temporary file is left";

    // A missing parent folder is not created, so the write fails with ENOENT.
    EXPECT_EQ(FileWriting::writeAtomically(dir / "absent/settings", "x"), ENOENT);
}

TEST(FileWritingTest, WriteAtomicallyReplacesALinkAndNeverWritesThroughIt) {
    TempDir dir;
    test::writeFile(dir / "elsewhere/target", "keep me");
    test::makeDirs(dir / "home");
    ASSERT_EQ(::symlink((dir / "elsewhere/target").c_str(), (dir / "home/settings").c_str()), 0);
    // The link named settings is replaced by a regular file, while the file it pointed to keeps
    // "keep me".
    EXPECT_EQ(FileWriting::writeAtomically(dir / "home/settings", "new"), 0);
    EXPECT_EQ(readAll(dir / "elsewhere/target"), "keep me");
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "home/settings"));
    EXPECT_EQ(readAll(dir / "home/settings"), "new");
}

// Asked to replace only a regular file, the atomic write leaves anything else with the name as it
// is: a rename would take the name from a device node or a pipe as readily as from a file. The
// write in place changes nothing but a regular file that is there, and keeps it the same file.
TEST(FileWritingTest, WritingOnlyOverARegularFileLeavesAnythingElseAlone) {
    // atomically and inPlace hold the result each way of writing must return for what place put
    // under the name settings.
    struct Row {
        const char* what;
        std::function<void(const std::string& path)> place;
        int atomically;
        int inPlace;
    };
    // A link is refused although its target, neighbour, is a regular file, because the name itself
    // is judged. The folder row makes settings a non-empty folder by writing settings/inside.
    const Row rows[] = {
        {"nothing", [](const std::string&) {}, 0, ENOENT},
        {"a regular file", [](const std::string& path) { test::writeFile(path, "the old content"); }, 0, 0},
        {"a link to a regular file",
         [](const std::string& path) { ASSERT_EQ(::symlink("neighbour", path.c_str()), 0); }, EEXIST, EEXIST},
        {"a folder", [](const std::string& path) { test::writeFile(path + "/inside", "kept"); }, EEXIST, EEXIST},
        {"a pipe", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, EEXIST, EEXIST},
    };
    for (const Row& row : rows) {
        for (const bool inPlace : {false, true}) {
            SCOPED_TRACE(std::string(row.what) + (inPlace ? ", in place" : ", atomically"));
            TempDir dir;
            test::writeFile(dir / "neighbour", "beside");
            row.place(dir / "settings");
            struct stat before {};
            // Whether something existed decides which names must remain afterwards.
            const bool existed = ::lstat((dir / "settings").c_str(), &before) == 0;
            const FileDescriptor folder(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            const int expected = inPlace ? row.inPlace : row.atomically;
            EXPECT_EQ(inPlace ? FileWriting::rewriteInPlace(folder.get(), "settings", "new")
                              : FileWriting::writeAtomically(folder.get(), "settings", "new", 0600,
                                                             FileWriting::Replacing::onlyARegularFile),
                      expected);
            EXPECT_EQ(readAll(dir / "neighbour"), "beside");
            std::vector<std::string> names{"neighbour"};
            // settings must remain if it existed or the write succeeded. For the nothing row, the
            // atomic write returns 0 and creates it, while the in-place write returns ENOENT and
            // leaves only neighbour.
            if (existed || expected == 0) {
                names.emplace_back("settings");
            }
            EXPECT_EQ(test::entriesOf(dir.path()), names);
            if (expected == 0) {
                EXPECT_EQ(readAll(dir / "settings"), "new");
            }
            // Only a successful atomic write may give settings a new inode. After a refusal or an
            // in-place rewrite, the inode and the whole mode must be unchanged.
            if (!existed || (expected == 0 && !inPlace)) {
                continue;
            }
            struct stat after {};
            ASSERT_EQ(::lstat((dir / "settings").c_str(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mode, before.st_mode);
        }
    }
}

// The folder is held open, renamed, and a new folder is made under its old name. The write must
// land in the renamed one, so it acts through the descriptor and not by path.
TEST(FileWritingTest, WriteAtomicallyActsInsideTheOpenFolderWhereverItMoved) {
    TempDir dir;
    test::makeDirs(dir / "before");
    const FileDescriptor folder(::open((dir / "before").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folder.valid());
    ASSERT_EQ(::rename((dir / "before").c_str(), (dir / "after").c_str()), 0);
    test::makeDirs(dir / "before");

    EXPECT_EQ(FileWriting::writeAtomically(folder.get(), "entry", "here"), 0);
    EXPECT_EQ(readAll(dir / "after/entry"), "here");
    EXPECT_FALSE(std::filesystem::exists(dir / "before/entry"));

    // Empty, ".", "..", a name with a slash, and the three-byte name with an embedded NUL are all
    // rejected with EINVAL, creating nothing.
    for (const std::string& name :
         {std::string(), std::string("."), std::string(".."), std::string("a/b"), std::string("a\0b", 3)}) {
        EXPECT_EQ(FileWriting::writeAtomically(folder.get(), name, "x"), EINVAL) << name;
    }
    // An invalid descriptor gives EBADF, and the check after it shows no stray file appeared in
    // the folder.
    EXPECT_EQ(FileWriting::writeAtomically(-1, "entry", "x"), EBADF);
    EXPECT_EQ(test::entriesOf(dir / "after"), std::vector<std::string>{"entry"});
}

// A write that fails half way (here: the file size limit) leaves the old content in place.
TEST(FileWritingTest, AFailedWriteKeepsTheOldContentAndNoTemporaryFile) {
    TempDir dir;
    test::writeFile(dir / "settings", "old content");
    const std::string result = test::runAsUser(::getuid(), [&] {
        // Ignoring SIGXFSZ makes exceeding the 4096-byte size limit fail the write with EFBIG
        // instead of ending the process.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        return std::to_string(FileWriting::writeAtomically(dir / "settings", std::string(100000, 'n')));
    });
    EXPECT_EQ(result, std::to_string(EFBIG));
    // The old content survives and the partly written temporary is gone.
    EXPECT_EQ(readAll(dir / "settings"), "old content");
    EXPECT_EQ(test::entriesOf(dir.path()), std::vector<std::string>{"settings"});
}

// Three writers each replace the file 40 times with 50000 copies of one letter while a reader
// loops. Any read that is not 50000 bytes of a single letter counts as mixed.
TEST(FileWritingTest, ConcurrentWritersNeverShowAReaderAMixedFile) {
    TempDir dir;
    const std::string path = dir / "shared";
    ASSERT_EQ(FileWriting::writeAtomically(path, std::string(50000, 'a')), 0);
    std::atomic<bool> done{false};
    std::vector<std::thread> writers;
    for (char c : {'b', 'c', 'd'}) {
        writers.emplace_back([&, c] {
            for (int i = 0; i < 40; ++i) {
                EXPECT_EQ(FileWriting::writeAtomically(path, std::string(50000, c)), 0);
            }
        });
    }
    int mixed = 0;
    std::thread reader([&] {
        while (!done) {
            const std::string seen = readAll(path);
            if (seen.size() != 50000 || seen.find_first_not_of(seen.front()) != std::string::npos) {
                ++mixed;
            }
        }
    });
    for (auto& writer : writers) {
        writer.join();
    }
    // The reader stops only after every writer has joined, so it overlaps all 120 replacements.
    done = true;
    reader.join();
    EXPECT_EQ(mixed, 0);
    EXPECT_EQ(test::entriesOf(dir.path()), std::vector<std::string>{"shared"});
}

// Both moves, the atomic one and the one for file systems without RENAME_NOREPLACE, keep the same
// promise: nothing already there is replaced, and a link is moved itself.
TEST(FileWritingTest, ReplaceFileContentWritesOnlyARegularFileInPlace) {
    test::TempDir dir;
    // A new file.
    const std::string fresh = dir / "new.png";
    // replaceFileContent returns nothing on success and a message otherwise.
    EXPECT_EQ(FileWriting::replaceFileContent(fresh, "png"), std::nullopt);
    EXPECT_EQ(readAll(fresh), "png");

    // An existing, longer file: the same file, now holding only the new bytes.
    const std::string existing = dir / "old.png";
    test::writeFile(existing, "a much longer older picture");
    struct stat before {};
    ASSERT_EQ(::stat(existing.c_str(), &before), 0);
    // The new three bytes replace 27, so the file must also be cut short, and it must keep its
    // inode.
    EXPECT_EQ(FileWriting::replaceFileContent(existing, "new"), std::nullopt);
    EXPECT_EQ(readAll(existing), "new");
    struct stat after {};
    ASSERT_EQ(::stat(existing.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "written in place, not atomically";

    struct Refused {
        const char* name;
        std::string path;
        std::string reason;
    };
    const std::string target = dir / "target.txt";
    test::writeFile(target, "keep");
    ASSERT_EQ(::symlink(target.c_str(), (dir / "link.png").c_str()), 0);
    ASSERT_EQ(::symlink((dir / "nowhere.txt").c_str(), (dir / "dangling.png").c_str()), 0);
    ASSERT_EQ(::mkfifo((dir / "pipe.png").c_str(), 0600), 0);
    test::makeDirs(dir / "folder.png");
    // Each message is the path, ": " and a reason. Links, live or dangling, are refused without
    // being followed, and a pipe is refused as not a regular file. The last three reasons are the
    // C library's error texts.
    const std::vector<Refused> refused{
        {"link", dir / "link.png", "is a symbolic link (not followed)"},
        {"danglingLink", dir / "dangling.png", "is a symbolic link (not followed)"},
        {"pipe", dir / "pipe.png", "is not a regular file"},
        {"folder", dir / "folder.png", "Is a directory"},
        {"missingFolder", dir / "missing/x.png", "No such file or directory"},
        {"fileAsFolder", dir / "target.txt/x.png", "Not a directory"},
    };
    for (const Refused& r : refused) {
        EXPECT_EQ(FileWriting::replaceFileContent(r.path, "png"), r.path + ": " + r.reason) << r.name;
    }
    EXPECT_EQ(readAll(target), "keep");
    // The dangling link's target still does not exist, so nothing was written through it.
    EXPECT_FALSE(std::filesystem::exists(dir / "nowhere.txt"));
}

TEST(FileWritingTest, MovesNeverReplaceWhatIsThere) {
    using Move = int (*)(int, const std::string&, int, const std::string&, bool);
    // The public move and the fallback without RENAME_NOREPLACE go through the same cases. The
    // last argument is true for each folder moved here.
    const Move moves[] = {FileWriting::moveWithoutReplacing, FileWriting::detail::moveByLinkOrPlaceholder};
    for (const Move move : moves) {
        TempDir dir;
        test::writeFile(dir / "target/taken.txt", "old");
        test::writeFile(dir / "target/taken-dir/old.txt", "old");
        test::makeDirs(dir / "target/empty-dir");
        test::writeFile(dir / "src/file.txt", "new");
        test::writeFile(dir / "src/folder/inner.txt", "inner");
        ASSERT_EQ(::symlink("file.txt", (dir / "src/link").c_str()), 0);
        const FileDescriptor from(::open((dir / "src").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        const FileDescriptor to(::open((dir / "target").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_TRUE(from.valid() && to.valid());

        // An existing file, a non-empty folder and even an empty folder all block the move with
        // EEXIST, and both sides keep their contents.
        EXPECT_EQ(move(from.get(), "file.txt", to.get(), "taken.txt", false), EEXIST);
        EXPECT_EQ(move(from.get(), "folder", to.get(), "taken-dir", true), EEXIST);
        EXPECT_EQ(move(from.get(), "folder", to.get(), "empty-dir", true), EEXIST);
        EXPECT_EQ(readAll(dir / "target/taken.txt"), "old");
        EXPECT_EQ(readAll(dir / "target/taken-dir/old.txt"), "old");
        EXPECT_TRUE(test::entriesOf(dir / "target/empty-dir").empty());
        EXPECT_EQ(readAll(dir / "src/file.txt"), "new");
        EXPECT_EQ(readAll(dir / "src/folder/inner.txt"), "inner");

        // Into free names every move succeeds and the source folder ends empty.
        EXPECT_EQ(move(from.get(), "link", to.get(), "link", false), 0);
        EXPECT_EQ(move(from.get(), "file.txt", to.get(), "file.txt", false), 0);
        EXPECT_EQ(move(from.get(), "folder", to.get(), "folder", true), 0);
        EXPECT_TRUE(test::entriesOf(dir / "src").empty());
        // readlink writes no terminating NUL, so the buffer starts zeroed and one byte is held
        // back to keep it a C string. The link must still read "file.txt", 8 bytes.
        char target[16] = {};
        EXPECT_EQ(::readlink((dir / "target/link").c_str(), target, sizeof target - 1), 8);
        EXPECT_STREQ(target, "file.txt");
        EXPECT_EQ(readAll(dir / "target/file.txt"), "new");
        EXPECT_EQ(readAll(dir / "target/folder/inner.txt"), "inner");
    }
}

} // namespace
} // namespace qnt
