/*
 * Helpers for the deletion tests. collect and snapshot record every entry under a folder, without
 * following links, as "dir", "file:" plus content, or "link:" plus target, keyed by relative path,
 * so a before tree and an after tree compare as maps. subtree and without derive expected trees
 * from a snapshot. DeletionFixture builds its folders in SetUp and sends the environment's admin
 * and Finder hooks into call lists that tests can inspect. ProtectedScratch makes a temporary
 * folder under a given base and removes it when it is destroyed.
 */
#pragma once

// What the deletion tests share: a snapshot of a folder's entries and a home folder to delete in.
#include "services/DeletionService.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <dirent.h>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace qnt {

// Google Test finds this overload by argument lookup and uses it to print a DeletionMode in
// failure messages.
inline void PrintTo(DeletionMode mode, std::ostream* out) {
    *out << (mode == DeletionMode::trash ? "trash" : "permanent");
}

inline const char* modeName(DeletionMode mode) {
    return mode == DeletionMode::trash ? "trash" : "permanent";
}

// Every entry below root (links not followed): relative path -> kind and content.
using Tree = std::map<std::string, std::string>;

// Names are read first and the handle is closed before recursing, so only one directory stream is
// open at a time. A folder that cannot be opened adds nothing, and an entry whose lstat fails is
// skipped.
inline void collect(const std::string& root, const std::string& relative, Tree& tree) {
    std::string folder = relative.empty() ? root : root + "/" + relative;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return;
    }
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    ::closedir(dir);
    for (const auto& name : names) {
        std::string rel = relative.empty() ? name : relative + "/" + name;
        std::string full = root + "/" + rel;
        struct stat st {};
        if (::lstat(full.c_str(), &st) != 0) {
            continue;
        }
        if (S_ISLNK(st.st_mode)) {
            char target[PATH_MAX];
            // readlink does not write a terminator, so only n bytes are used; on failure (-1) the
            // target is recorded as empty.
            ssize_t n = ::readlink(full.c_str(), target, sizeof target);
            tree[rel] = "link:" + std::string(target, n > 0 ? static_cast<std::size_t>(n) : 0);
        } else if (S_ISDIR(st.st_mode)) {
            tree[rel] = "dir";
            // Because lstat reports the link itself, a link to a folder is recorded but never
            // descended into.
            collect(root, rel, tree);
        } else {
            FILE* f = std::fopen(full.c_str(), "rb");
            std::string content;
            char buf[256];
            std::size_t n;
            // A file that cannot be opened is still recorded, with empty content.
            while (f != nullptr && (n = std::fread(buf, 1, sizeof buf, f)) > 0) {
                content.append(buf, n);
            }
            if (f != nullptr) {
                std::fclose(f);
            }
            tree[rel] = "file:" + content;
        }
    }
}

inline Tree snapshot(const std::string& root) {
    Tree tree;
    collect(root, "", tree);
    return tree;
}

// The entries of tree at name and below it, re-rooted at newName.
inline Tree subtree(const Tree& tree, const std::string& name, const std::string& newName) {
    Tree out;
    for (const auto& [path, value] : tree) {
        if (path == name) {
            out[newName] = value;
        } else if (path.rfind(name + "/", 0) == 0) {
            out[newName + path.substr(name.size())] = value;
        }
    }
    return out;
}

// The tree is taken by value, so the caller's snapshot is left unchanged; the prefix rule is the
// same as in subtree.
inline Tree without(Tree tree, const std::string& name) {
    for (auto it = tree.begin(); it != tree.end();) {
        if (it->first == name || it->first.rfind(name + "/", 0) == 0) {
            it = tree.erase(it);
        } else {
            ++it;
        }
    }
    return tree;
}

// lstat is used, so a dangling link still counts as existing.
inline bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// The name holds a line break, both kinds of quote and raw high bytes.
inline const std::string kOddName = std::string("line\nbreak \"double\" 'single' \xff\xfe bytes.txt");

// A home folder with a file, a folder, an oddly named file and links, and a Trash beside it.
class DeletionFixture : public ::testing::Test {
protected:
    void SetUp() override {
        test::writeFile(home + "/file.txt", "file");
        test::writeFile(home + "/folder/a.txt", "a");
        test::writeFile(home + "/folder/sub/b.txt", "b");
        // The targets resolve from folder/sub, so "../../keep.txt" is home/keep.txt and the
        // targets lie outside folder.
        ASSERT_EQ(::symlink("../../keep.txt", (home + "/folder/sub/link").c_str()), 0);
        ASSERT_EQ(::symlink("../../keepdir", (home + "/folder/sub/dirlink").c_str()), 0);
        test::writeFile(home + "/" + kOddName, "odd");
        ASSERT_EQ(::symlink("/nonexistent/qnt-target", (home + "/dangling").c_str()), 0);
        test::writeFile(home + "/keep.txt", "keep");
        test::writeFile(home + "/keepdir/inside.txt", "inside");
        ASSERT_EQ(::symlink("keep.txt", (home + "/link-to-file").c_str()), 0);
        ASSERT_EQ(::symlink("keepdir", (home + "/link-to-dir").c_str()), 0);
        environment.home = home;
        environment.trashRoot = trash;
        // Each admin request is recorded, and adminAnswer is what it returns.
        environment.runAsAdmin = [this](const std::vector<std::string>& argv) -> std::optional<std::string> {
            adminCalls.push_back(argv);
            return adminAnswer;
        };
        // Each request is recorded, and the hook always returns false.
        environment.trashViaFinder = [this](const std::string& path) {
            finderCalls.push_back(path);
            return false;
        };
    }

    std::vector<DeletionOutcome> run(const std::vector<std::string>& paths, DeletionMode mode,
                                     bool allowAdmin = false) {
        return DeletionService::deleteItems(paths, mode, std::nullopt, allowAdmin, environment);
    }

    // The command that a permanent deletion of path, by an unprivileged user, hands to the
    // administrator; empty when it asks for none.
    std::vector<std::string> administratorCommandFor(const std::string& path) {
        const std::string joined = test::runUnprivileged([&] {
            // With no answer set, any admin request the deletion makes gets std::nullopt.
            adminAnswer = std::nullopt;
            (void)run({path}, DeletionMode::permanent, true);
            std::string text;
            // Only the first admin call is returned, and each argument is followed by a NUL so the
            // list survives as one string.
            for (const auto& argument : adminCalls.empty() ? std::vector<std::string>{} : adminCalls.front()) {
                text += argument + '\0';
            }
            return text;
        });
        std::vector<std::string> arguments;
        // Every piece ends in a NUL, so the loop stops after the last terminator: "rm\0-rf\0"
        // gives {"rm", "-rf"}, and an empty string gives no arguments.
        for (std::size_t start = 0, end; (end = joined.find('\0', start)) != std::string::npos; start = end + 1) {
            arguments.push_back(joined.substr(start, end - start));
        }
        return arguments;
    }

    // Members are initialized in declaration order, so dir must come before home and trash, which
    // are derived from it as sibling folders.
    test::TempDir dir{"qnt-deletion-"};
    std::string home = dir / "home";
    std::string trash = dir / "Trash";
    DeletionEnvironment environment;
    std::vector<std::vector<std::string>> adminCalls;
    std::optional<std::string> adminAnswer;
    std::vector<std::string> finderCalls;
};

// A scratch folder inside a protected system place: "/dev/shm" is a memory file system below
// "/dev" ("/var/tmp" another choice). Whatever a faulty deletion reached there would only be the
// test's own files.
class ProtectedScratch {
public:
    explicit ProtectedScratch(const std::string& base = "/dev/shm") {
        std::string templ = base + "/qnt-protected-XXXXXX";
        // mkdtemp fills in the X's in place. On failure m_path stays empty, and nothing is removed
        // later.
        if (::mkdtemp(templ.data()) != nullptr) {
            m_path = templ;
        }
    }
    ~ProtectedScratch() {
        if (!m_path.empty()) {
            std::error_code ignored;
            // Removal errors are ignored so that the destructor never throws.
            std::filesystem::remove_all(m_path, ignored);
        }
    }
    // Copying is deleted so that only one object owns and removes the folder.
    ProtectedScratch(const ProtectedScratch&) = delete;
    ProtectedScratch& operator=(const ProtectedScratch&) = delete;
    [[nodiscard]] const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

} // namespace qnt
