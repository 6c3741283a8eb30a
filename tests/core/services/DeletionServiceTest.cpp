#include "DeletionTestSupport.h"
#include "l10n/L10n.h"
#include "platform/FileDescriptor.h"
#include "platform/ParentFolder.h"
#include "platform/PathUtils.h"
#include "platform/Process.h"
#include "platform/Trash.h"
#include "platform/UserDatabase.h"
#include "services/DeletionFailure.h"

#include "../platform/TrashMounts.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qnt {
namespace {

using test::TempDir;
using test::writeFile;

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

// A name whose Trash name must be cut short, of bytes that form no character after the first: the
// item lies in the Trash with its record, and counts as deleted because it went, not as gone.
TEST_F(DeletionFixture, ALongNameOfStrayBytesGoesToTheTrash) {
    const std::string name = "A" + std::string(250, '\x80');
    writeFile(home + "/" + name, "stray");
    const DeletionOutcome outcome = run({home + "/" + name}, DeletionMode::trash).front();
    EXPECT_TRUE(outcome.success);
    EXPECT_EQ(outcome.message, std::nullopt);
    EXPECT_FALSE(exists(home + "/" + name));
    ASSERT_TRUE(outcome.trashedURL.has_value());
    EXPECT_EQ(outcome.trashedURL->rfind(trash + "/files/A\x80", 0), 0u) << *outcome.trashedURL;
    EXPECT_EQ(snapshot(trash + "/files"), (Tree{{outcome.trashedURL->substr(trash.size() + 7), "file:stray"}}));
    EXPECT_TRUE(exists(Trash::infoFileFor(*outcome.trashedURL)));
}

TEST_F(DeletionFixture, EmptyListWithABundleIdentifierReturnsAtOnce) {
    auto start = std::chrono::steady_clock::now();
    auto outcomes = DeletionService::deleteItems(std::vector<DeletionRequest>{}, DeletionMode::trash,
                                                 std::string("com.example.app"), false, environment);
    EXPECT_TRUE(outcomes.empty());
#ifndef __APPLE__
    // No Linux process carries a bundle identifier: nothing is asked to quit, so nothing waits.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
#endif
}

// An application bundle of another account is neither handed to a Finder this system lacks nor
// refused untried: the administrator moves or removes it like any item; an ordinary account's
// failure names the bundle's owner, this account and the folder it cannot write to.
TEST_F(DeletionFixture, AnotherAccountsBundleIsTriedAndItsFailureNamesTheOwner) {
    if (::getuid() != 0) {
        GTEST_SKIP() << "needs root to give the bundle to another owner";
    }
    const auto bundleOf = [](const std::string& owner, const std::string& cause) {
        return L10n::format("应用「%@」属于 %@，不属于当前账户（%@）：%@",
                            {std::string("Some.app"), owner, UserDatabase::accountName(65534), cause});
    };
    const std::string root = UserDatabase::accountName(0);
    const std::string shared = home + "/Shared Apps"; // root's, as a system's applications folder is
    const std::string own = home + "/My Apps";        // the ordinary account's own
    struct Row {
        std::string what;
        std::string bundle;
        uid_t owner;
        bool asNobody;
        DeletionMode mode;
        std::optional<std::string> message; // none: the bundle goes
    };
    const std::vector<Row> rows{
        {"the administrator moves nobody's bundle", home + "/Some.app", 65534, false, DeletionMode::trash,
         std::nullopt},
        {"the administrator removes nobody's bundle", home + "/Some.app", 65534, false, DeletionMode::permanent,
         std::nullopt},
        {"root's bundle in root's folder", shared + "/Some.app", 0, true, DeletionMode::trash,
         bundleOf(root, L10n::format("当前账户不能写入文件夹「%@」（所有者：%@），其中的项目无法移动或删除",
                                     {shared, root}))},
        {"root's bundle in root's folder, removed", shared + "/Some.app", 0, true, DeletionMode::permanent,
         bundleOf(root,
                  L10n::format("当前账户不能写入文件夹「%@」（所有者：%@），其中的项目无法删除；请使用管理员权限重试",
                               {shared + "/Some.app/Contents", root}))},
        {"root's bundle in the account's own folder", own + "/Some.app", 0, true, DeletionMode::trash,
         bundleOf(root, L10n::format("当前账户不能写入文件夹「%@」（所有者：%@），无法把它移到别处",
                                     {own + "/Some.app", root}))},
    };
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(home.c_str(), 0755), 0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::filesystem::remove_all(trash);
        test::makeDirs(trash);
        ASSERT_EQ(::chmod(trash.c_str(), 0777), 0);
        writeFile(row.bundle + "/Contents/Info.plist", "plist");
        test::makeDirs(own);
        ASSERT_EQ(::chown(own.c_str(), 65534, 65534), 0);
        ASSERT_EQ(
            Process::run({"/bin/chown", "-R", std::to_string(row.owner) + ":" + std::to_string(row.owner), row.bundle})
                .exitStatus,
            0);
        const Tree before = snapshot(PathUtils::deletingLastComponent(row.bundle));
        const auto attempt = [&] {
            const DeletionOutcome outcome = run({row.bundle}, row.mode).front();
            return std::string(outcome.success ? "ok" : "failed") + "|" + outcome.message.value_or("-") + "|" +
                   std::to_string(finderCalls.size() + adminCalls.size());
        };
        const std::string result = row.asNobody ? test::runUnprivileged(attempt) : attempt();
        EXPECT_EQ(result, (row.message ? "failed|" + *row.message : std::string("ok|-")) + "|0");
        if (row.message) {
            EXPECT_EQ(snapshot(PathUtils::deletingLastComponent(row.bundle)), before);
        } else {
            EXPECT_FALSE(exists(row.bundle));
        }
    }
}

// Deleting through a link that leads into a system folder: the parent's real path is protected, so
// nothing is tried, neither the ordinary removal nor the administrator's.
TEST_F(DeletionFixture, AdministratorRemovalRechecksTheParentsRealPath) {
    ASSERT_EQ(::symlink("/proc", (home + "/sys-link").c_str()), 0);
    const std::string path = home + "/sys-link/version";
    ASSERT_EQ(DeletionService::protectionReason(path, home), std::nullopt);
    adminAnswer = "";
    auto outcomes = run({path}, DeletionMode::permanent, true);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_FALSE(outcomes[0].success);
    EXPECT_EQ(outcomes[0].message,
              L10n::format("该项目也是「%@」：%@", {std::string("/proc/version"), L10n::t("系统保护路径，无法删除")}));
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

// The item, the deleting user's own, sits in a folder that user may not write to: the ordinary
// operation fails with a permission error, and the fallbacks decide.
class PermissionFailureTest : public DeletionFixture {
protected:
    void SetUp() override {
        DeletionFixture::SetUp();
        writeFile(home + "/locked/item.txt", "locked");
        // The deleting account's own file: only the folder stands in its way. As root the deletion
        // runs as another account, and the folder stays root's; else the folder is the account's own
        // and its mode alone shuts the account out.
        if (::getuid() == 0) {
            ASSERT_EQ(::chown((home + "/locked/item.txt").c_str(), 65534, 65534), 0);
        }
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

    // The folder that cannot be written is named; only a permanent deletion has an administrator
    // to turn to. A folder of the deleting account's own only needs its write permission back.
    const bool asRoot = ::getuid() == 0;
    const std::string ownFolderText = L10n::format(
        "文件夹「%@"
        "」的权限不允许写入，连它的所有者（当前账户）也不能写入，其中的项目无法移动或删除；请先为它加上写入权限",
        {home + "/locked"});
    const std::string permanentText =
        asRoot ? L10n::format("当前账户不能写入文件夹「%@」（所有者：%@），其中的项目无法删除；请使用管理员权限重试",
                              {home + "/locked", UserDatabase::accountName(::getuid())})
               : ownFolderText;
    const std::string trashText =
        asRoot ? L10n::format("当前账户不能写入文件夹「%@」（所有者：%@），其中的项目无法移动或删除",
                              {home + "/locked", UserDatabase::accountName(::getuid())})
               : ownFolderText;
    static constexpr const char* kFallbackNeedsRoot =
        "the fallbacks are for a folder of another account, which needs root to make";
};

TEST_F(PermissionFailureTest, PermanentModeFallsBackToTheAdministrator) {
    const std::string item = home + "/locked/item.txt";
    EXPECT_EQ(runAsOtherUser(DeletionMode::permanent, false, "", false), "failed|" + permanentText + "|-\n");
    if (!asRoot) {
        GTEST_SKIP() << kFallbackNeedsRoot;
    }
    // A cancelled or refused authorisation reports the first error, not the authorisation.
    const std::string refused = runAsOtherUser(DeletionMode::permanent, true, std::nullopt, false);
    EXPECT_EQ(refused.substr(0, refused.find('\n') + 1), "failed|" + permanentText + "|-\n");
    EXPECT_NE(refused.find("\nadmin|"), std::string::npos);
    const std::string granted = runAsOtherUser(DeletionMode::permanent, true, "", false);
    EXPECT_EQ(granted.substr(0, granted.find('\n') + 1), "ok|-|-\n");
    EXPECT_TRUE(exists(item)); // the stand-in administrator removed nothing
}

// The command the administrator runs is tried for real (the suite runs as root in CI): it removes
// the item in the folder that was checked, and nothing at all once that folder has been swapped
// for a link to another place, or another file has taken the item's name.
TEST_F(PermissionFailureTest, AdministratorRemovesOnlyInTheCheckedFolder) {
    if (::getuid() != 0) {
        GTEST_SKIP() << "running the administrator's command needs root";
    }
    const std::vector<std::string> command = administratorCommandFor(home + "/locked/item.txt");
    ASSERT_FALSE(command.empty());
    EXPECT_EQ(command.front(), "/bin/sh");
    writeFile(dir / "elsewhere/item.txt", "elsewhere");
    ASSERT_EQ(::rename((home + "/locked").c_str(), (home + "/moved").c_str()), 0);
    ASSERT_EQ(::symlink((dir / "elsewhere").c_str(), (home + "/locked").c_str()), 0);
    EXPECT_NE(Process::run(command).exitStatus, 0);
    EXPECT_EQ(snapshot(dir / "elsewhere"), (Tree{{"item.txt", "file:elsewhere"}}));
    EXPECT_TRUE(exists(home + "/moved/item.txt"));

    ASSERT_EQ(::unlink((home + "/locked").c_str()), 0);
    ASSERT_EQ(::rename((home + "/moved").c_str(), (home + "/locked").c_str()), 0);
    EXPECT_EQ(administratorCommandFor(home + "/locked/item.txt"), command);

    // Another file put at the item's name since it was looked at is not the item: it stays.
    ASSERT_EQ(::rename((home + "/locked/item.txt").c_str(), (home + "/locked/item.was").c_str()), 0);
    writeFile(home + "/locked/item.txt", "another");
    EXPECT_NE(Process::run(command).exitStatus, 0);
    EXPECT_EQ(snapshot(home + "/locked"), (Tree{{"item.txt", "file:another"}, {"item.was", "file:locked"}}));
    ASSERT_EQ(::rename((home + "/locked/item.was").c_str(), (home + "/locked/item.txt").c_str()), 0);

    EXPECT_EQ(Process::run(command).exitStatus, 0);
    EXPECT_FALSE(exists(home + "/locked/item.txt"));
    EXPECT_TRUE(exists(home + "/locked"));
}

TEST_F(PermissionFailureTest, TrashModeFallsBackToFinder) {
    const std::string item = home + "/locked/item.txt";
    EXPECT_EQ(runAsOtherUser(DeletionMode::trash, false, std::nullopt, true), "failed|" + trashText + "|-\n");
    if (!asRoot) {
        EXPECT_TRUE(exists(item));
        GTEST_SKIP() << kFallbackNeedsRoot;
    }
    EXPECT_EQ(runAsOtherUser(DeletionMode::trash, true, std::nullopt, false),
              "failed|" + trashText + "|-\nfinder|" + item + "\n");
    EXPECT_EQ(runAsOtherUser(DeletionMode::trash, true, std::nullopt, true), "ok|-|-\nfinder|" + item + "\n");
    EXPECT_TRUE(exists(item));
    EXPECT_TRUE(snapshot(trash).empty() || snapshot(trash + "/files").empty());
}

// Another account's file in a folder anyone may write to but only owners may remove from (the
// sticky bit): no folder is to blame, so the refusal is said plainly, and only a permanent
// deletion, which has an administrator to turn to, advises one.
TEST_F(DeletionFixture, APermissionRefusalOffersTheAdministratorOnlyWhereThereIsOne) {
    if (::getuid() != 0) {
        GTEST_SKIP() << "needs root to make a file that belongs to another account than the deleting one";
    }
    writeFile(home + "/sticky/theirs.txt", "theirs");
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(home.c_str(), 0755), 0);
    ASSERT_EQ(::chmod((home + "/sticky").c_str(), 01777), 0);
    test::makeDirs(trash);
    ASSERT_EQ(::chmod(trash.c_str(), 0777), 0);
    // The cause is the folder's rule that only an entry's owner takes it out (as in /tmp), not the
    // folder's rights nor the file's.
    const std::string item = home + "/sticky/theirs.txt";
    const std::string owner = UserDatabase::accountName(::getuid());
    const struct {
        DeletionMode mode;
        std::string text;
    } rows[] = {
        {DeletionMode::trash,
         L10n::format("「%@」属于 %@，而它所在的文件夹只允许项目的所有者移动或删除其中的项目", {item, owner})},
        {DeletionMode::permanent,
         L10n::format("「%@」属于 %@，而它所在的文件夹只允许项目的所有者移动或删除其中的项目；请使用管理员权限重试",
                      {item, owner})},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(modeName(row.mode));
        EXPECT_EQ(test::runUnprivileged(
                      [&] { return run({home + "/sticky/theirs.txt"}, row.mode).front().message.value_or("-"); }),
                  row.text);
        EXPECT_TRUE(exists(home + "/sticky/theirs.txt"));
    }
}

// Protection is decided where the item really lies: a link anywhere on the way into a protected
// place, or onto the home folder, is refused with the reason the real path gives, naming that
// path, in both modes, and the file stays. A link that is itself the item goes as the link, whatever it points at.
TEST_F(DeletionFixture, LinksOnTheWayAreJudgedByTheRealPlace) {
    const ProtectedScratch scratch;
    if (scratch.path().empty()) {
        GTEST_SKIP() << "no /dev/shm to stand for a protected place";
    }
    const std::string p = scratch.path();
    writeFile(p + "/f", "victim");
    writeFile(p + "/sub/f", "deeper victim");
    const Tree protectedBefore = snapshot(p);
    const auto named = [](const std::string& place, const char* text) {
        return L10n::format("该项目也是「%@」：%@", {place, L10n::t(text)});
    };
    const std::string tmp = PathUtils::deletingLastComponent(dir.path());
    struct Row {
        std::string what;
        std::vector<std::pair<std::string, std::string>> links; // made below dir: name -> target
        std::string item;                                       // below dir
        std::optional<std::string> reason;                      // none: the item goes
    };
    const std::vector<Row> rows{
        {"the parent is a link", {{"home/w/sys", p}}, "home/w/sys/f", named(p + "/f", "系统保护路径，无法删除")},
        {"the grandparent is a link", {{"home/g", p}}, "home/g/sub/f", named(p + "/sub/f", "系统保护路径，无法删除")},
        {"a link at the home folder's level",
         {{"alias", p}},
         "alias/sub/f",
         named(p + "/sub/f", "系统保护路径，无法删除")},
        {"a relative link",
         {{"home/w/rel", "../../../../../../../.." + p}},
         "home/w/rel/f",
         named(p + "/f", "系统保护路径，无法删除")},
        {"a chain of links",
         {{"home/w/one", dir / "home/w/two"}, {"home/w/two", p}},
         "home/w/one/sub/f",
         named(p + "/sub/f", "系统保护路径，无法删除")},
        {"the home folder through a link",
         {{"home/w/up", dir.path()}},
         "home/w/up/home",
         named(home, "不能删除个人文件夹")},
        {"a folder above the home folder",
         {{"home/w/tmp", tmp}},
         "home/w/tmp/" + PathUtils::lastComponent(dir.path()),
         named(dir.path(), "不能删除个人文件夹")},
        {"a link to a protected file is the item", {{"home/w/to-file", p + "/f"}}, "home/w/to-file", std::nullopt},
        {"a link to a protected folder is the item", {{"home/w/to-folder", p}}, "home/w/to-folder", std::nullopt},
    };
    for (const DeletionMode mode : {DeletionMode::trash, DeletionMode::permanent}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.what + std::string(" / ") + modeName(mode));
            for (const auto& [name, target] : row.links) {
                test::makeDirs(PathUtils::deletingLastComponent(dir / name));
                ::unlink((dir / name).c_str());
                ASSERT_EQ(::symlink(target.c_str(), (dir / name).c_str()), 0);
            }
            const Tree homeBefore = snapshot(home);
            const auto outcomes = run({dir / row.item}, mode);
            ASSERT_EQ(outcomes.size(), 1u);
            EXPECT_EQ(snapshot(p), protectedBefore);
            if (row.reason) {
                EXPECT_FALSE(outcomes[0].success);
                EXPECT_EQ(outcomes[0].message, row.reason);
                EXPECT_EQ(snapshot(home), homeBefore);
            } else {
                EXPECT_TRUE(outcomes[0].success);
                EXPECT_EQ(outcomes[0].message, std::nullopt);
                EXPECT_FALSE(exists(dir / row.item));
            }
        }
    }
    EXPECT_TRUE(adminCalls.empty());
}

// The deletion of item, which act runs: refused with reason, nothing below root changed; or, with
// none, a success after which nothing is at item.
void expectRefusedOrGone(const std::function<std::vector<DeletionOutcome>()>& act, const std::string& item,
                         const std::optional<std::string>& reason, const std::string& root) {
    const Tree before = snapshot(root);
    const auto outcomes = act();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].success, !reason);
    EXPECT_EQ(outcomes[0].message, reason);
    if (reason) {
        EXPECT_EQ(snapshot(root), before);
    } else {
        EXPECT_FALSE(exists(item));
    }
}

// The home folder given through a link (as the user database may give it) protects the folder it
// leads to, by either path, and everything above it; what lies inside stays the user's. Reached by
// a path of its own, the refusal names the home folder.
TEST_F(DeletionFixture, AHomeGivenThroughALinkProtectsItsRealFolder) {
    ASSERT_EQ(::symlink("home", (dir / "home-link").c_str()), 0);
    ASSERT_EQ(::symlink(".", (dir / "same").c_str()), 0);
    environment.home = dir / "home-link";
    const std::string homeText = L10n::t("不能删除个人文件夹");
    struct Row {
        std::string item;
        std::optional<std::string> reason;
    };
    const std::vector<Row> rows{
        {home, homeText},
        {dir / "home-link", homeText},
        {dir / "same/home", L10n::format("该项目也是「%@」：%@", {home, homeText})},
        {dir / "same/same/home/", L10n::format("该项目也是「%@」：%@", {home, homeText})},
        {dir.path(), homeText},
        {home + "/file.txt", std::nullopt},
        {dir / "home-link/keep.txt", std::nullopt},
    };
    for (const DeletionMode mode : {DeletionMode::trash, DeletionMode::permanent}) {
        writeFile(home + "/file.txt", "file");
        writeFile(home + "/keep.txt", "keep");
        for (const Row& row : rows) {
            SCOPED_TRACE(row.item + " / " + modeName(mode));
            expectRefusedOrGone([&] { return run({row.item}, mode); }, row.item, row.reason, dir.path());
        }
    }
}

// The home's Library and applications folders, whose explanation says that the folder itself
// cannot be deleted, are refused in those words, also reached by another path; what they hold
// goes as before.
TEST_F(DeletionFixture, TheHomesLibraryAndApplicationsFoldersStayWhatTheyHoldGoes) {
    ASSERT_EQ(::symlink(".", (dir / "same").c_str()), 0);
    const std::string library = L10n::t("资源库本身不能删除。可展开查看具体应用的数据。");
    const std::string applications = L10n::t("文件夹本身不能删除；可以删除其中的单个 App。");
    struct Row {
        std::string item;
        std::optional<std::string> reason;
    };
    const std::vector<Row> rows{
        {home + "/Library", library},
        {home + "/Applications", applications},
        {dir / "same/home/Library", L10n::format("该项目也是「%@」：%@", {home + "/Library", library})},
        {home + "/Library/Caches/com.example.tool", std::nullopt},
        {home + "/Library/Preferences", std::nullopt},
        {home + "/Applications/Tool.app", std::nullopt},
    };
    for (const DeletionMode mode : {DeletionMode::trash, DeletionMode::permanent}) {
        writeFile(home + "/Library/Caches/com.example.tool/cache.db", "cache");
        writeFile(home + "/Library/Preferences/com.example.tool.plist", "settings");
        writeFile(home + "/Applications/Tool.app/Contents/Info.plist", "bundle");
        for (const Row& row : rows) {
            SCOPED_TRACE(row.item + " / " + modeName(mode));
            EXPECT_EQ(DeletionService::judgePlace(row.item, environment).reason, row.reason);
            expectRefusedOrGone([&] { return run({row.item}, mode); }, row.item, row.reason, dir.path());
        }
    }
}

// The Trash's own folders, and anything in them, are never moved or removed: that would part
// trashed items from their records. Reached through a link they are refused all the same, naming
// where the link led.
TEST_F(DeletionFixture, TheTrashsOwnFoldersAreRefused) {
    writeFile(home + "/trashed.txt", "trashed");
    const auto first = run({home + "/trashed.txt"}, DeletionMode::trash);
    ASSERT_TRUE(first[0].success && first[0].trashedURL);
    const std::string trashed = *first[0].trashedURL;
    ASSERT_EQ(::symlink(trash.c_str(), (home + "/trash-link").c_str()), 0);
    const std::string text = L10n::t("废纸篓自身的文件夹及其中的项目不能在这里删除");
    const auto named = [&text](const std::string& place) {
        return L10n::format("该项目也是「%@」：%@", {place, text});
    };
    const std::vector<std::pair<std::string, std::string>> items{
        {trash, text},
        {trash + "/files", text},
        {trash + "/info", text},
        {trashed, text},
        {Trash::infoFileFor(trashed), text},
        {home + "/trash-link/info", named(trash + "/info")},
        {home + "/trash-link/files/trashed.txt", named(trash + "/files/trashed.txt")}};
    const Tree before = snapshot(trash);
    for (const DeletionMode mode : {DeletionMode::trash, DeletionMode::permanent}) {
        for (const auto& [item, reason] : items) {
            SCOPED_TRACE(item + " / " + modeName(mode));
            const auto outcomes = run({item}, mode, true);
            ASSERT_EQ(outcomes.size(), 1u);
            EXPECT_FALSE(outcomes[0].success);
            EXPECT_EQ(outcomes[0].message, reason);
            EXPECT_EQ(snapshot(trash), before);
        }
    }
    // The pages learn the same before they offer anything, and of what kind the refusal is: an
    // item in the Trash, also one a link leads into it, goes when the Trash is emptied. The home
    // trash is the fixture's.
    {
        const test::ScopedEnvironment dataHome("XDG_DATA_HOME", dir.path());
        const DeletionService::PlaceJudgement judge = DeletionService::listJudgement();
        for (const auto& [item, reason] : items) {
            const PlaceVerdict verdict = judge(item);
            EXPECT_EQ(verdict.reason, reason) << item;
            EXPECT_TRUE(verdict.inTrash) << item;
        }
        EXPECT_EQ(judge(home + "/file.txt").reason, std::nullopt);
        EXPECT_EQ(judge(home + "/trash-link").reason, std::nullopt) << "the link is the user's";
        const PlaceVerdict guarded = judge("/usr/share/qnt-never");
        EXPECT_EQ(guarded.reason, DeletionService::protectionReason("/usr/share/qnt-never"));
        EXPECT_FALSE(guarded.inTrash) << "a protected place stays when the Trash is emptied";
        EXPECT_EQ(judge("relative/x").reason, DeletionService::protectionReason("relative/x"));
        EXPECT_EQ(DeletionService::listRefusal()(trash), text) << "the reason alone";
    }
    // The link itself is the user's.
    EXPECT_TRUE(run({home + "/trash-link"}, DeletionMode::permanent)[0].success);
    EXPECT_EQ(snapshot(trash), before);
    EXPECT_TRUE(adminCalls.empty());
    EXPECT_TRUE(finderCalls.empty());
}

// The ".Trash-<uid>" and ".Trash" folders at the top of a mounted volume are the Trash too; a
// folder of that name elsewhere is not. A memory file system mounted in the test's folder stands
// for the volume, in a child process with a mount namespace of its own.
TEST_F(DeletionFixture, VolumeTrashFoldersAreRefused) {
    const std::string volume = dir / "volume";
    test::makeDirs(volume);
    const std::string report = test::runAsUser(::getuid(), [&]() -> std::string {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", volume.c_str(), "tmpfs", 0, "size=1m") != 0) {
            return "skip";
        }
        const std::vector<std::string> items{".Trash-1000",   ".Trash-0/files/x",    ".Trash-0/info/x.trashinfo",
                                             ".Trash",        ".Trash/1000/files/x", "user/.Trash-0/x",
                                             "user/.Trash/x", ".Trash-x/y"};
        std::string text;
        for (const DeletionMode mode : {DeletionMode::trash, DeletionMode::permanent}) {
            for (const auto& item : items) {
                const std::string path = volume + "/" + item;
                test::writeFile(path.ends_with("x") || path.ends_with("y") || path.ends_with(".trashinfo")
                                    ? path
                                    : path + "/inside",
                                "x");
                const auto outcome = run({path}, mode).front();
                text += std::string(modeName(mode)) + " " + item + ": " +
                        (outcome.success ? "gone" : outcome.message.value_or("-")) + "\n";
            }
        }
        return text;
    });
    if (report == "skip") {
        GTEST_SKIP() << "mounting a memory file system needs the right to mount";
    }
    const std::string refused = L10n::t("废纸篓自身的文件夹及其中的项目不能在这里删除");
    std::string expected;
    for (const char* mode : {"trash", "permanent"}) {
        for (const char* item :
             {".Trash-1000", ".Trash-0/files/x", ".Trash-0/info/x.trashinfo", ".Trash", ".Trash/1000/files/x"}) {
            expected += std::string(mode) + " " + item + ": " + refused + "\n";
        }
        for (const char* item : {"user/.Trash-0/x", "user/.Trash/x", ".Trash-x/y"}) {
            expected += std::string(mode) + " " + item + ": gone\n";
        }
    }
    EXPECT_EQ(report, expected);
}

// A folder bound at a second place is a mount of its own, on the home trash's device: its items
// go to that mount's Trash. Where that Trash cannot be used, the message names it and says why
// rather than blaming permissions, and the item stays.
TEST_F(DeletionFixture, ItemOnABindMountUsesThatMountsTrash) {
    const std::string volume = dir / "volume";
    const std::string bound = dir / "bound volume";
    const std::string readOnly = dir / "read-only";
    for (const auto& folder : {volume, bound, readOnly}) {
        test::makeDirs(folder);
    }
    const test::BindMount mount(volume, bound);
    if (!mount.ok()) {
        GTEST_SKIP() << mount.reason();
    }
    const test::BindMount readOnlyMount(volume, readOnly, true);
    ASSERT_TRUE(readOnlyMount.ok()) << readOnlyMount.reason();
    const std::string ownTrash = bound + "/.Trash-" + std::to_string(::getuid());

    writeFile(volume + "/moved.txt", "moved");
    const DeletionOutcome moved = run({bound + "/moved.txt"}, DeletionMode::trash).front();
    EXPECT_TRUE(moved.success) << moved.message.value_or("");
    EXPECT_EQ(moved.trashedURL, ownTrash + "/files/moved.txt");
    EXPECT_FALSE(exists(trash));

    writeFile(volume + "/kept.txt", "kept");
    const DeletionOutcome onReadOnly = run({readOnly + "/kept.txt"}, DeletionMode::trash).front();
    EXPECT_FALSE(onReadOnly.success);
    EXPECT_EQ(onReadOnly.message,
              L10n::format("「%@」处的挂载是只读的（所在磁盘本身可写），其中的项目无法删除或移动", {readOnly}));

    std::filesystem::remove_all(ownTrash);
    test::makeDirs(dir / "elsewhere");
    ASSERT_EQ(::symlink((dir / "elsewhere").c_str(), ownTrash.c_str()), 0);
    const DeletionOutcome refused = run({bound + "/kept.txt"}, DeletionMode::trash, true).front();
    EXPECT_FALSE(refused.success);
    EXPECT_EQ(refused.message,
              L10n::format("废纸篓文件夹「%@」是一个链接或属于其他用户，无法使用，项目未被移动", {ownTrash}));
    EXPECT_EQ(snapshot(volume),
              (Tree{{"kept.txt", "file:kept"}, {PathUtils::lastComponent(ownTrash), "link:" + dir / "elsewhere"}}));
    EXPECT_TRUE(snapshot(dir / "elsewhere").empty());
    EXPECT_FALSE(exists(trash));
}

// Builds a chain of depth folders below root, one "f" file in every tenth; the path is far longer
// than any path the kernel takes at once, so it is made one level at a time.
void makeDeepTree(const std::string& root, int depth) {
    test::makeDirs(root);
    FileDescriptor level(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (int i = 0; i < depth && level.valid(); ++i) {
        if (i % 10 == 0) {
            FileDescriptor file(::openat(level.get(), "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
            ASSERT_TRUE(file.valid());
        }
        ASSERT_EQ(::mkdirat(level.get(), "d", 0700), 0);
        level.reset(::openat(level.get(), "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    ASSERT_TRUE(level.valid());
}

// A tree thousands of levels deep goes whole, also with few descriptors to spare: the removal
// does not hold one open per level.
TEST_F(DeletionFixture, ADeepTreeIsRemovedWithFewDescriptors) {
    const std::string deep = home + "/deep";
    makeDeepTree(deep, 3000);
    const std::string result = test::runAsUser(::getuid(), [&] {
        const rlimit limit{256, 256};
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
            return std::string("no limit");
        }
        const auto outcome = run({deep}, DeletionMode::permanent).front();
        return std::string(outcome.success ? "ok" : "failed") + "|" + outcome.message.value_or("-");
    });
    EXPECT_EQ(result, "ok|-");
    EXPECT_FALSE(exists(deep));
    EXPECT_TRUE(exists(home + "/keep.txt"));
}

// A file deeper than a path the kernel takes at once is reached as the scan reached it: judged
// where it lies (the list of large files asks the same judgement before offering it), moved to the
// Trash with its whole original place on record, or removed for good.
TEST_F(DeletionFixture, APathPastTheKernelsLimitIsJudgedAndReached) {
    std::string relative = "long";
    test::makeDirs(home + "/long");
    FileDescriptor level(::open((home + "/long").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const std::string name(200, 'n');
    while (relative.size() < PATH_MAX) {
        ASSERT_EQ(::mkdirat(level.get(), name.c_str(), 0700), 0);
        level.reset(::openat(level.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_TRUE(level.valid());
        relative += "/" + name;
    }
    for (const char* file : {"x.txt", "y.txt"}) {
        const FileDescriptor fd(::openat(level.get(), file, O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
        ASSERT_TRUE(fd.valid());
        ASSERT_EQ(::write(fd.get(), file, 1), 1);
    }
    const auto present = [&](const char* file) {
        struct stat st {};
        return ::fstatat(level.get(), file, &st, AT_SYMLINK_NOFOLLOW) == 0;
    };
    const DeletionService::PlaceJudgement judgement = DeletionService::listJudgement(environment);

    // Inside the Trash's own folders it is refused, by the list and by the deletion alike.
    test::makeDirs(trash + "/files");
    ASSERT_EQ(::rename((home + "/long").c_str(), (trash + "/files/long").c_str()), 0);
    const std::string inTrash = trash + "/files/" + relative + "/x.txt";
    const std::string trashRefusal = L10n::t("废纸篓自身的文件夹及其中的项目不能在这里删除");
    EXPECT_EQ(judgement(inTrash).reason, trashRefusal);
    for (const DeletionMode mode : {DeletionMode::trash, DeletionMode::permanent}) {
        SCOPED_TRACE(modeName(mode));
        const DeletionOutcome outcome = run({inTrash}, mode).front();
        EXPECT_FALSE(outcome.success);
        EXPECT_EQ(outcome.message, trashRefusal);
    }
    EXPECT_TRUE(present("x.txt"));
    ASSERT_EQ(::rename((trash + "/files/long").c_str(), (home + "/long").c_str()), 0);

    const std::string deep = home + "/" + relative;
    EXPECT_EQ(judgement(deep + "/x.txt").reason, std::nullopt);
    const DeletionOutcome trashed = run({deep + "/x.txt"}, DeletionMode::trash).front();
    EXPECT_TRUE(trashed.success) << trashed.message.value_or("-");
    EXPECT_EQ(trashed.trashedURL, trash + "/files/x.txt");
    EXPECT_FALSE(present("x.txt"));
    EXPECT_EQ(snapshot(trash + "/files"), (Tree{{"x.txt", "file:x"}}));
    const Tree records = snapshot(trash + "/info");
    ASSERT_EQ(records.size(), 1u);
    const std::string record = records.begin()->second;
    const std::size_t at = record.find("\nPath=");
    ASSERT_NE(at, std::string::npos);
    const std::size_t end = record.find('\n', at + 1);
    EXPECT_EQ(test::percentDecoded(record.substr(at + 6, end - at - 6)), realPath(home) + "/" + relative + "/x.txt");

    const DeletionOutcome removed = run({deep + "/y.txt"}, DeletionMode::permanent).front();
    EXPECT_TRUE(removed.success) << removed.message.value_or("-");
    EXPECT_FALSE(present("y.txt"));
    // The chain goes whole, descriptor by descriptor (what cleans the test folder up goes by path).
    EXPECT_TRUE(run({home + "/long"}, DeletionMode::permanent).front().success);
}

// When part of a folder cannot be removed, the rest still goes and the outcome says the folder
// was only partly removed and why; a folder of which nothing could be removed says only why.
TEST_F(DeletionFixture, APartlyRemovedFolderIsReportedAsSuch) {
    // The folder this account cannot write to is named: as root, the deletion runs as another
    // account and the folder is root's, named as its owner; else the folder is the account's own.
    const bool asRoot = ::getuid() == 0;
    const auto unwritable = [asRoot](const std::string& folder) {
        return asRoot ? L10n::format(
                            "当前账户不能写入文件夹「%@」（所有者：%@），其中的项目无法删除；请使用管理员权限重试",
                            {folder, UserDatabase::accountName(0)})
                      : L10n::format("文件夹「%@"
                                     "」的权限不允许写入，连它的所有者（当前账户）也不能写入，其中的项目无法移动或删除"
                                     "；请先为它加上写入权限",
                                     {folder});
    };
    std::string deepLocked = "tree";
    for (int i = 0; i < 40; ++i) {
        deepLocked += "/d";
    }
    struct Row {
        std::string what;
        std::vector<std::string> files;  // below the folder "tree"
        std::vector<std::string> locked; // folders (or "tree" itself, or "." for its parent) made read-only
        bool partly;                     // some of it was removed
        Tree left;                       // what stays of "tree" (relative to the folder that holds it)
    };
    const std::vector<Row> rows{
        {"a locked folder beside removable files",
         {"tree/a.txt", "tree/sub/b.txt", "tree/locked/c.txt"},
         {"tree/locked"},
         true,
         {{"tree", "dir"}, {"tree/locked", "dir"}, {"tree/locked/c.txt", "file:c"}}},
        {"a locked folder beyond forty levels",
         {"tree/a.txt", deepLocked.substr(0, 20) + "/b.txt", deepLocked + "/c.txt"},
         {deepLocked},
         true,
         {}},
        {"contents removable, the folder itself not", {"tree/a.txt", "tree/sub/b.txt"}, {"."}, true, {{"tree", "dir"}}},
        {"nothing removable", {"tree/a.txt"}, {"tree"}, false, {{"tree", "dir"}, {"tree/a.txt", "file:a"}}},
    };
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string holder = dir / ("holder-" + std::to_string(&row - rows.data()));
        for (const auto& file : row.files) {
            writeFile(holder + "/" + file, std::string(1, PathUtils::lastComponent(file).front()));
        }
        if (asRoot) {
            ASSERT_EQ(Process::run({"/bin/chown", "-R", "65534:65534", holder}).exitStatus, 0);
        }
        for (const auto& folder : row.locked) {
            if (asRoot) {
                ASSERT_EQ(::chown((folder == "." ? holder : holder + "/" + folder).c_str(), 0, 0), 0);
            }
            ASSERT_EQ(::chmod((folder == "." ? holder : holder + "/" + folder).c_str(), 0555), 0);
        }
        const std::string named = unwritable(row.locked.front() == "." ? holder : holder + "/" + row.locked.front());
        const std::string expected = row.partly ? L10n::format("文件夹只删除了一部分：%@", {named}) : named;
        const std::string result = test::runUnprivileged([&] {
            const auto outcome = run({holder + "/tree"}, DeletionMode::permanent).front();
            return std::string(outcome.success ? "ok" : "failed") + "|" + outcome.message.value_or("-") +
                   (outcome.removedInPart ? "|in part" : "");
        });
        // Removed in part: what is left is measured again.
        EXPECT_EQ(result, "failed|" + expected + (row.partly ? "|in part" : ""));
        Tree left = snapshot(holder);
        if (row.what == "a locked folder beyond forty levels") {
            // Everything above the locked level stays as the folders that hold it; nothing else.
            for (const auto& [path, kind] : left) {
                EXPECT_TRUE(kind == "dir" || path == deepLocked + "/c.txt") << path;
            }
            EXPECT_EQ(left.count("tree/a.txt"), 0u);
            EXPECT_EQ(left.count(deepLocked.substr(0, 20) + "/b.txt"), 0u);
            EXPECT_EQ(left.count(deepLocked + "/c.txt"), 1u);
        } else {
            EXPECT_EQ(left, row.left);
        }
    }
}

// Conditions are mapped by name; a permission failure advises administrator rights only to a user
// who does not have them already.
TEST(DeletionReadableErrorTest, MapsConditionsByName) {
    const std::string path = "/tmp/qnt-not-there/x";
    const std::string permission = L10n::t("没有权限访问该项目。请在“完全磁盘访问”中授权，或使用管理员权限重试。");
    const std::string permissionAsRoot = L10n::t("没有权限访问该项目：即使以管理员（root）身份运行，系统也拒绝了操作");
    const struct {
        int error;
        std::string text;
    } rows[] = {
        {EACCES, ::geteuid() == 0 ? permissionAsRoot : permission},
        {EPERM, ::geteuid() == 0 ? permissionAsRoot : permission},
        {ENOENT, L10n::t("项目已不存在")},
        {EBUSY, L10n::t("项目正在被使用，请先退出相关应用")},
        {ENOTEMPTY, L10n::t("目录非空，无法删除")},
        {EROFS, L10n::t("所在磁盘是只读的，无法删除")},
        {ENOSPC, L10n::t("磁盘已满（或磁盘配额已用完），无法删除")},
        {EDQUOT, L10n::t("磁盘已满（或磁盘配额已用完），无法删除")},
        {ENAMETOOLONG, L10n::t("路径超出系统允许的长度，无法删除")},
        {EIO, L10n::t("删除失败，请检查权限或项目是否被占用")},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(DeletionFailure::readableError(row.error, path), row.text) << row.error;
    }
    EXPECT_EQ(test::runUnprivileged([&] { return DeletionFailure::readableError(EACCES, path); }), permission);
    // Neither tells the user to grant an access this system does not have.
    for (const auto& text : {permission, permissionAsRoot}) {
        EXPECT_EQ(text.find(L10n::t("完全磁盘访问")), std::string::npos) << text;
    }
}

} // namespace
} // namespace qnt
