#include "services/DeletionService.h"
#include "l10n/L10n.h"
#include "platform/Trash.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <map>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qnt {
namespace {

using test::TempDir;
using test::writeFile;

// Every entry below root (links not followed): relative path -> kind and content.
using Tree = std::map<std::string, std::string>;

void collect(const std::string& root, const std::string& relative, Tree& tree) {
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
            ssize_t n = ::readlink(full.c_str(), target, sizeof target);
            tree[rel] = "link:" + std::string(target, n > 0 ? static_cast<std::size_t>(n) : 0);
        } else if (S_ISDIR(st.st_mode)) {
            tree[rel] = "dir";
            collect(root, rel, tree);
        } else {
            FILE* f = std::fopen(full.c_str(), "rb");
            std::string content;
            char buf[256];
            std::size_t n;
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

Tree snapshot(const std::string& root) {
    Tree tree;
    collect(root, "", tree);
    return tree;
}

// The entries of tree at name and below it, re-rooted at newName.
Tree subtree(const Tree& tree, const std::string& name, const std::string& newName) {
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

Tree without(Tree tree, const std::string& name) {
    for (auto it = tree.begin(); it != tree.end();) {
        if (it->first == name || it->first.rfind(name + "/", 0) == 0) {
            it = tree.erase(it);
        } else {
            ++it;
        }
    }
    return tree;
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

const std::string kOddName = std::string("line\nbreak \"double\" 'single' \xff\xfe bytes.txt");

// A home folder with a file, a folder, an oddly named file and links, and a Trash beside it.
class DeletionFixture : public ::testing::Test {
protected:
    void SetUp() override {
        writeFile(home + "/file.txt", "file");
        writeFile(home + "/folder/a.txt", "a");
        writeFile(home + "/folder/sub/b.txt", "b");
        ASSERT_EQ(::symlink("../../keep.txt", (home + "/folder/sub/link").c_str()), 0);
        ASSERT_EQ(::symlink("../../keepdir", (home + "/folder/sub/dirlink").c_str()), 0);
        writeFile(home + "/" + kOddName, "odd");
        ASSERT_EQ(::symlink("/nonexistent/qnt-target", (home + "/dangling").c_str()), 0);
        writeFile(home + "/keep.txt", "keep");
        writeFile(home + "/keepdir/inside.txt", "inside");
        ASSERT_EQ(::symlink("keep.txt", (home + "/link-to-file").c_str()), 0);
        ASSERT_EQ(::symlink("keepdir", (home + "/link-to-dir").c_str()), 0);
        environment.home = home;
        environment.trashRoot = trash;
        environment.runAsAdmin = [this](const std::vector<std::string>& argv) -> std::optional<std::string> {
            adminCalls.push_back(argv);
            return adminAnswer;
        };
        environment.trashViaFinder = [this](const std::string& path) {
            finderCalls.push_back(path);
            return false;
        };
    }

    std::vector<DeletionOutcome> run(const std::vector<std::string>& paths, DeletionMode mode,
                                     bool allowAdmin = false) {
        return DeletionService::deleteItems(paths, mode, std::nullopt, allowAdmin, environment);
    }

    TempDir dir{"qnt-deletion-"};
    std::string home = dir / "home";
    std::string trash = dir / "Trash";
    DeletionEnvironment environment;
    std::vector<std::vector<std::string>> adminCalls;
    std::optional<std::string> adminAnswer;
    std::vector<std::string> finderCalls;
};

class DeletionModeTest : public DeletionFixture, public ::testing::WithParamInterface<DeletionMode> {};

// Each kind of item leaves the home folder whole and nothing else there changes; in Trash mode it
// lies in the Trash exactly as it was, with its .trashinfo, and links are moved, never followed.
TEST_P(DeletionModeTest, DeletesExactlyTheChosenItem) {
    const DeletionMode mode = GetParam();
    const std::vector<std::string> names{"file.txt", "folder", kOddName, "dangling", "link-to-file", "link-to-dir"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const Tree before = snapshot(home);
        const std::string path = home + "/" + name;
        auto outcomes = run({path}, mode);
        ASSERT_EQ(outcomes.size(), 1u);
        const DeletionOutcome& outcome = outcomes[0];
        EXPECT_EQ(outcome.url, path);
        EXPECT_TRUE(outcome.success);
        EXPECT_EQ(outcome.message, std::nullopt);
        EXPECT_FALSE(exists(path));
        EXPECT_EQ(snapshot(home), without(before, name));
        if (mode == DeletionMode::trash) {
            ASSERT_TRUE(outcome.trashedURL.has_value());
            EXPECT_EQ(*outcome.trashedURL, trash + "/files/" + name);
            EXPECT_EQ(subtree(snapshot(trash + "/files"), name, name), subtree(before, name, name));
            EXPECT_TRUE(exists(Trash::infoFileFor(*outcome.trashedURL)));
        } else {
            EXPECT_EQ(outcome.trashedURL, std::nullopt);
            EXPECT_TRUE(snapshot(trash).empty());
        }
    }
    EXPECT_EQ(snapshot(home),
              (Tree{{"keep.txt", "file:keep"}, {"keepdir", "dir"}, {"keepdir/inside.txt", "file:inside"}}));
    EXPECT_TRUE(adminCalls.empty());
    EXPECT_TRUE(finderCalls.empty());
}

TEST_P(DeletionModeTest, OneOutcomePerRequestedItemInOrder) {
    const std::string file = home + "/file.txt";
    const std::string missing = home + "/never-there";
    const std::vector<std::string> urls{file, "/usr/share/qnt-never", missing, home + "/folder/../keep.txt", file,
                                        home};
    const Tree before = snapshot(home);
    auto outcomes = run(urls, GetParam());
    ASSERT_EQ(outcomes.size(), urls.size());
    for (std::size_t i = 0; i < urls.size(); ++i) {
        EXPECT_EQ(outcomes[i].url, urls[i]) << i;
    }
    EXPECT_TRUE(outcomes[0].success);
    EXPECT_EQ(outcomes[0].message, std::nullopt);
    EXPECT_FALSE(outcomes[1].success);
    EXPECT_EQ(outcomes[1].message, L10n::t("系统保护路径，无法删除"));
    // Gone before the call, and gone because the same item came first: both count as deleted.
    for (std::size_t i : {2u, 4u}) {
        EXPECT_TRUE(outcomes[i].success) << i;
        EXPECT_EQ(outcomes[i].message, L10n::t("项目已不存在")) << i;
        EXPECT_EQ(outcomes[i].trashedURL, std::nullopt) << i;
    }
    // The path that was checked is the path that goes: "folder/../keep.txt" is keep.txt.
    EXPECT_TRUE(outcomes[3].success);
    EXPECT_FALSE(outcomes[5].success);
    EXPECT_EQ(outcomes[5].message, L10n::t("不能删除个人文件夹"));
    EXPECT_EQ(snapshot(home), without(without(before, "file.txt"), "keep.txt"));
}

// "link/.." leads the kernel somewhere else than the text says: the path that was checked is the
// path that is deleted, and nothing outside the home folder is touched.
TEST_P(DeletionModeTest, DotDotAfterALinkIsResolvedAsChecked) {
    writeFile(dir / "outside/victim.txt", "outside");
    test::makeDirs(dir / "outside/deep");
    ASSERT_EQ(::symlink("../outside/deep", (home + "/outlink").c_str()), 0);
    const Tree outside = snapshot(dir / "outside");
    auto outcomes = run({home + "/outlink/../victim.txt"}, GetParam());
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].success);
    EXPECT_EQ(outcomes[0].message, L10n::t("项目已不存在"));
    EXPECT_EQ(snapshot(dir / "outside"), outside);
}

INSTANTIATE_TEST_SUITE_P(Modes, DeletionModeTest, ::testing::Values(DeletionMode::trash, DeletionMode::permanent),
                         [](const auto& info) { return info.param == DeletionMode::trash ? "trash" : "permanent"; });

TEST_F(DeletionFixture, SameNameTwiceKeepsBothInTheTrash) {
    writeFile(home + "/other/file.txt", "other");
    auto outcomes = run({home + "/file.txt", home + "/other/file.txt"}, DeletionMode::trash);
    ASSERT_EQ(outcomes.size(), 2u);
    ASSERT_TRUE(outcomes[0].trashedURL && outcomes[1].trashedURL);
    EXPECT_NE(*outcomes[0].trashedURL, *outcomes[1].trashedURL);
    Tree trashed = snapshot(trash + "/files");
    EXPECT_EQ(trashed.at(outcomes[0].trashedURL->substr(trash.size() + 7)), "file:file");
    EXPECT_EQ(trashed.at(outcomes[1].trashedURL->substr(trash.size() + 7)), "file:other");
}

TEST_F(DeletionFixture, EmptyListWithABundleIdentifierReturnsAtOnce) {
    auto start = std::chrono::steady_clock::now();
    auto outcomes =
        DeletionService::deleteItems({}, DeletionMode::trash, std::string("com.example.app"), false, environment);
    EXPECT_TRUE(outcomes.empty());
#ifndef __APPLE__
    // No Linux process carries a bundle identifier: nothing is asked to quit, so nothing waits.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
#endif
}

// A folder named like a root-owned application bundle goes straight to the Finder fallback,
// whatever the flag says, and stays where it is when that fails.
TEST_F(DeletionFixture, ForeignOwnedAppBundleIsLeftAloneWhenFinderFails) {
    if (::getuid() != 0) {
        GTEST_SKIP() << "needs root to give the bundle to another owner";
    }
    writeFile(home + "/Some.app/Contents/Info.plist", "plist");
    ASSERT_EQ(::chown((home + "/Some.app").c_str(), 65534, 65534), 0);
    const Tree before = snapshot(home);
    for (bool allowAdmin : {false, true}) {
        finderCalls.clear();
        auto outcomes = run({home + "/Some.app"}, DeletionMode::trash, allowAdmin);
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_FALSE(outcomes[0].success);
        // clang-format off
        EXPECT_EQ(outcomes[0].message, L10n::format("「%@」由 App Store 或安装包安装，应用包归 root 所有，macOS 不允许其他 App 直接删除它；通过访达删除也被系统拒绝。请在“系统设置 → 隐私与安全性 → 自动化”中允许 QNTarnivale 控制“访达”，或直接在访达中把它移到废纸篓。", {std::string("Some.app")}));
        // clang-format on
        EXPECT_EQ(finderCalls, std::vector<std::string>{home + "/Some.app"});
        EXPECT_EQ(snapshot(home), before);
    }
    environment.trashViaFinder = nullptr; // the real fallback: no Finder on Linux
    auto outcomes = run({home + "/Some.app"}, DeletionMode::trash, true);
    EXPECT_FALSE(outcomes[0].success);
    EXPECT_EQ(snapshot(home), before);
}

// Deleting through a link that leads into a system folder: the ordinary removal fails, and the
// administrator is never asked, because the parent's real path is protected.
TEST_F(DeletionFixture, AdministratorRemovalRechecksTheParentsRealPath) {
    ASSERT_EQ(::symlink("/proc", (home + "/sys-link").c_str()), 0);
    const std::string path = home + "/sys-link/version";
    ASSERT_EQ(DeletionService::protectionReason(path, home), std::nullopt);
    adminAnswer = "";
    auto outcomes = run({path}, DeletionMode::permanent, true);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_FALSE(outcomes[0].success);
    EXPECT_EQ(outcomes[0].message, L10n::t("系统保护路径，无法删除"));
    EXPECT_TRUE(adminCalls.empty());
    EXPECT_TRUE(exists("/proc/version"));
}

// Serialises what a child process saw, for the permission cases below.
std::string describe(const std::vector<DeletionOutcome>& outcomes, const std::vector<std::vector<std::string>>& admin,
                     const std::vector<std::string>& finder) {
    std::string text;
    for (const auto& outcome : outcomes) {
        text += outcome.success ? "ok" : "failed";
        text += "|" + outcome.message.value_or("-") + "|" + outcome.trashedURL.value_or("-") + "\n";
    }
    for (const auto& argv : admin) {
        text += "admin";
        for (const auto& argument : argv) {
            text += "|" + argument;
        }
        text += "\n";
    }
    for (const auto& path : finder) {
        text += "finder|" + path + "\n";
    }
    return text;
}

// The item sits in a folder the deleting user may not write to: the ordinary operation fails
// with a permission error, and the fallbacks decide.
class PermissionFailureTest : public DeletionFixture {
protected:
    void SetUp() override {
        DeletionFixture::SetUp();
        writeFile(home + "/locked/item.txt", "locked");
        ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
        ASSERT_EQ(::chmod(home.c_str(), 0755), 0);
        ASSERT_EQ(::chmod((home + "/locked").c_str(), 0555), 0);
        test::makeDirs(trash);
        ASSERT_EQ(::chmod(trash.c_str(), 0777), 0);
    }

    std::string runAsOtherUser(DeletionMode mode, bool allowAdmin, std::optional<std::string> admin, bool finder) {
        return test::runUnprivileged([&] {
            adminAnswer = admin;
            environment.trashViaFinder = [&](const std::string& path) {
                finderCalls.push_back(path);
                return finder;
            };
            auto outcomes = run({home + "/locked/item.txt"}, mode, allowAdmin);
            return describe(outcomes, adminCalls, finderCalls);
        });
    }

    const std::string permissionText = L10n::t("没有权限访问该项目。请在“完全磁盘访问”中授权，或使用管理员权限重试。");
};

TEST_F(PermissionFailureTest, PermanentModeFallsBackToTheAdministrator) {
    const std::string item = home + "/locked/item.txt";
    const std::string adminLine = "admin|/bin/rm|-rf|--|" + item + "\n";
    EXPECT_EQ(runAsOtherUser(DeletionMode::permanent, false, "", false), "failed|" + permissionText + "|-\n");
    // A cancelled or refused authorisation reports the first error, not the authorisation.
    EXPECT_EQ(runAsOtherUser(DeletionMode::permanent, true, std::nullopt, false),
              "failed|" + permissionText + "|-\n" + adminLine);
    EXPECT_EQ(runAsOtherUser(DeletionMode::permanent, true, "", false), "ok|-|-\n" + adminLine);
    EXPECT_TRUE(exists(item)); // the stand-in administrator removed nothing
}

TEST_F(PermissionFailureTest, TrashModeFallsBackToFinder) {
    const std::string item = home + "/locked/item.txt";
    EXPECT_EQ(runAsOtherUser(DeletionMode::trash, false, std::nullopt, true), "failed|" + permissionText + "|-\n");
    EXPECT_EQ(runAsOtherUser(DeletionMode::trash, true, std::nullopt, false),
              "failed|" + permissionText + "|-\nfinder|" + item + "\n");
    EXPECT_EQ(runAsOtherUser(DeletionMode::trash, true, std::nullopt, true), "ok|-|-\nfinder|" + item + "\n");
    EXPECT_TRUE(exists(item));
    EXPECT_TRUE(snapshot(trash).empty() || snapshot(trash + "/files").empty());
}

TEST(DeletionReadableErrorTest, MapsConditionsByName) {
    const std::string path = "/tmp/qnt-not-there/x";
    EXPECT_EQ(DeletionService::readableError(EACCES, path),
              L10n::t("没有权限访问该项目。请在“完全磁盘访问”中授权，或使用管理员权限重试。"));
    EXPECT_EQ(DeletionService::readableError(EPERM, path), DeletionService::readableError(EACCES, path));
    EXPECT_EQ(DeletionService::readableError(ENOENT, path), L10n::t("项目已不存在"));
    EXPECT_EQ(DeletionService::readableError(EBUSY, path), L10n::t("项目正在被使用，请先退出相关应用"));
    EXPECT_EQ(DeletionService::readableError(ENOTEMPTY, path), L10n::t("目录非空，无法删除"));
    EXPECT_EQ(DeletionService::readableError(EROFS, path), L10n::t("所在磁盘是只读的，无法删除"));
    EXPECT_EQ(DeletionService::readableError(EIO, path), L10n::t("删除失败，请检查权限或项目是否被占用"));
}

} // namespace
} // namespace qnt
