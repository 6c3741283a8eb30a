#include "l10n/L10n.h"
#include "services/DeletionService.h"

#include "CaseNames.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace qnt {
namespace {

enum class Verdict {
    allowed,
    relative,
    diskRoot,
    home,
    protectedPath,
    shallow,
    libraryItself,
    applicationsItself,
    systemFolder,
    macosItself,
    usersItself
};

struct Case {
    std::string path;
    std::string home;
    Verdict verdict;
};

std::optional<std::string> expectedReason(Verdict verdict) {
    switch (verdict) {
    case Verdict::allowed:
        return std::nullopt;
    case Verdict::relative:
        return L10n::t("不是绝对路径");
    case Verdict::diskRoot:
        return L10n::t("不能删除磁盘根目录");
    case Verdict::home:
        return L10n::t("不能删除个人文件夹");
    case Verdict::protectedPath:
        return L10n::t("系统保护路径，无法删除");
    case Verdict::shallow:
        return L10n::t("路径层级过浅，已阻止删除");
    // What the explanation of the folder says of it.
    case Verdict::libraryItself:
        return L10n::t("资源库本身不能删除。可展开查看具体应用的数据。");
    case Verdict::applicationsItself:
        return L10n::t("文件夹本身不能删除；可以删除其中的单个 App。");
    case Verdict::systemFolder:
        return L10n::t("系统目录，禁止删除。");
    case Verdict::macosItself:
        return L10n::t("系统目录，禁止删除。修改或删除会导致系统无法启动。");
    case Verdict::usersItself:
        return L10n::t("包含所有用户的账号数据，禁止删除。");
    }
    return std::nullopt;
}

std::string verdictName(Verdict verdict) {
    switch (verdict) {
    case Verdict::allowed:
        return "allowed";
    case Verdict::relative:
        return "relative";
    case Verdict::diskRoot:
        return "diskRoot";
    case Verdict::home:
        return "home";
    case Verdict::protectedPath:
        return "protectedPath";
    case Verdict::shallow:
        return "shallow";
    case Verdict::libraryItself:
        return "libraryItself";
    case Verdict::applicationsItself:
        return "applicationsItself";
    case Verdict::systemFolder:
        return "systemFolder";
    case Verdict::macosItself:
        return "macosItself";
    case Verdict::usersItself:
        return "usersItself";
    }
    return "unknown";
}

void PrintTo(const Case& c, std::ostream* os) {
    *os << "path " << test::quoted(c.path) << " with home " << test::quoted(c.home);
}

class ProtectionReasonTest : public ::testing::TestWithParam<Case> {};

TEST_P(ProtectionReasonTest, DecidesByTheStandardizedPath) {
    const Case& c = GetParam();
    EXPECT_EQ(DeletionService::protectionReason(c.path, c.home), expectedReason(c.verdict));
}

const std::string kHome = "/home/u";

// The rules as they stand, then the mends: whole-component comparison, the home folder's
// ancestors, a home given with a trailing slash or dot segments, and the Linux system roots.
INSTANTIATE_TEST_SUITE_P(
    Table, ProtectionReasonTest,
    ::testing::Values(
        // Not absolute, also after standardising; a NUL byte would cut the path short in the kernel.
        Case{"", kHome, Verdict::relative}, Case{"rel/x", kHome, Verdict::relative},
        Case{"./x", kHome, Verdict::relative}, Case{"x/../..", kHome, Verdict::relative},
        Case{"~/Documents", kHome, Verdict::relative}, Case{std::string("/home/u/a\0/b", 12), kHome, Verdict::relative},
        // The disk root in every spelling.
        Case{"/", kHome, Verdict::diskRoot}, Case{"//", kHome, Verdict::diskRoot}, Case{"/.", kHome, Verdict::diskRoot},
        Case{"/..", kHome, Verdict::diskRoot}, Case{"/../..", kHome, Verdict::diskRoot},
        Case{"/./", kHome, Verdict::diskRoot},
        // The home folder itself, however it is written, and however the database writes it.
        Case{"/home/u", kHome, Verdict::home}, Case{"/home/u/", kHome, Verdict::home},
        Case{"/home/u/.", kHome, Verdict::home}, Case{"/home/u/x/..", kHome, Verdict::home},
        Case{"//home//u", kHome, Verdict::home}, Case{"/home/u", "/home/u/", Verdict::home},
        Case{"/home/u", "/home/./u//", Verdict::home}, Case{"/Users/me", "/Users/me", Verdict::home},
        // Folders above the home folder would take it with them.
        Case{"/data/staff", "/data/staff/u", Verdict::home}, Case{"/data/staff/", "/data/staff/u", Verdict::home},
        Case{"/Volumes/Data/Users", "/Volumes/Data/Users/me", Verdict::home},
        // Inside the home folder everything is the user's.
        Case{"/home/u/x", kHome, Verdict::allowed}, Case{"/home/u/.bashrc", kHome, Verdict::allowed},
        Case{"/home/u/Documents/", kHome, Verdict::allowed}, Case{"/home/u/a/../b", kHome, Verdict::allowed},
        Case{"/Users/me/Library/Caches/x", "/Users/me", Verdict::allowed},
        // The home's Library and applications folders, which their explanation says cannot be
        // deleted themselves; whatever lies inside them can.
        Case{"/home/u/Library", kHome, Verdict::libraryItself}, Case{"/home/u/Library/", kHome, Verdict::libraryItself},
        Case{"/home/u/x/../Library", kHome, Verdict::libraryItself},
        Case{"/home/u/Applications", kHome, Verdict::applicationsItself},
        Case{"/home/u/Library/Caches", kHome, Verdict::allowed},
        Case{"/home/u/Library/Application Support/x", kHome, Verdict::allowed},
        Case{"/home/u/Applications/Tool.app", kHome, Verdict::allowed},
        Case{"/home/u/library", kHome, Verdict::allowed}, Case{"/home/u/Documents/Library", kHome, Verdict::allowed},
        // At the top of the disk too, in the same words: one reason for one refusal.
        Case{"/Library", kHome, Verdict::libraryItself}, Case{"/Library/", kHome, Verdict::libraryItself},
        // Below a protected location, also when reached through "..".
        Case{"/usr/local/bin/tool", kHome, Verdict::protectedPath},
        Case{"/private/var/log/x.log", kHome, Verdict::protectedPath},
        Case{"/Library/Apple/x", kHome, Verdict::protectedPath},
        Case{"/System/Library/x", kHome, Verdict::protectedPath},
        Case{"/Users/me/../../System/x", "/Users/me", Verdict::protectedPath},
        Case{"/home/u/../../etc/passwd", kHome, Verdict::protectedPath},
        Case{"/usr/local/", kHome, Verdict::protectedPath},
        // A protected location is protected itself, not only what lies below it.
        Case{"/Library/Apple", kHome, Verdict::protectedPath},
        Case{"/Library/Extensions", kHome, Verdict::protectedPath},
        Case{"/Library/Keychains", kHome, Verdict::protectedPath},
        Case{"/Library/Keychains/", kHome, Verdict::protectedPath},
        Case{"/Library/Security", kHome, Verdict::protectedPath},
        Case{"/Library/StagedExtensions", kHome, Verdict::protectedPath},
        Case{"/Library/SystemExtensions/.", kHome, Verdict::protectedPath},
        // One level below the root: in the words of the folder's explanation where that says it
        // must not be deleted, else as too close to the root.
        Case{"/usr", kHome, Verdict::systemFolder}, Case{"/System", kHome, Verdict::macosItself},
        Case{"/System/", kHome, Verdict::macosItself}, Case{"/Applications", kHome, Verdict::applicationsItself},
        Case{"/private", kHome, Verdict::systemFolder}, Case{"/Users", "/Users/me", Verdict::usersItself},
        Case{"/home", kHome, Verdict::shallow}, Case{"/tmp", kHome, Verdict::shallow},
        Case{"/Volumes", kHome, Verdict::shallow}, Case{"/x/..//y", kHome, Verdict::shallow},
        // Allowed: two levels or more outside every protected location. Comparisons are by whole
        // components, never by a bare text prefix.
        Case{"/Library/Caches/x", kHome, Verdict::allowed}, Case{"/Applications/Some.app", kHome, Verdict::allowed},
        Case{"/Users/Shared", "/Users/me", Verdict::allowed}, Case{"/Volumes/Disk", kHome, Verdict::allowed},
        Case{"/tmp/x", kHome, Verdict::allowed}, Case{"/home/other", kHome, Verdict::allowed},
        Case{"/home/uu", kHome, Verdict::allowed}, Case{"/usrx/y", kHome, Verdict::allowed},
        Case{"/System2/x", kHome, Verdict::allowed}, Case{"/Library/KeychainsOld", kHome, Verdict::allowed},
        Case{"/etcetera/x", kHome, Verdict::allowed}, Case{"/variable/x", kHome, Verdict::allowed},
        Case{"/Library/Caches/x/", kHome, Verdict::allowed}),
    // The verdict and the path's words; the position tells apart paths that differ only in their
    // slashes and dots, or only in the home folder.
    [](const ::testing::TestParamInfo<Case>& info) {
        const std::string words = test::wordsOf(info.param.path);
        return verdictName(info.param.verdict) + (words.empty() ? "" : "_" + words) + "_" + std::to_string(info.index);
    });

// Each protected location is refused itself (one-level ones in their explanation's words) and below.
TEST(ProtectionLocationsTest, EveryProtectedLocationItselfAndBelow) {
    const std::vector<std::string> locations{"/System",
                                             "/usr",
                                             "/bin",
                                             "/sbin",
                                             "/etc",
                                             "/private",
                                             "/dev",
                                             "/cores",
                                             "/Library/Apple",
                                             "/Library/Extensions",
                                             "/Library/Keychains",
                                             "/Library/Security",
                                             "/Library/StagedExtensions",
                                             "/Library/SystemExtensions"};
    const std::string protectedText = L10n::t("系统保护路径，无法删除");
    for (const auto& location : locations) {
        const bool oneLevel = location.find('/', 1) == std::string::npos;
        const std::string itself = location == "/System" ? L10n::t("系统目录，禁止删除。修改或删除会导致系统无法启动。")
                                                         : L10n::t("系统目录，禁止删除。");
        EXPECT_EQ(DeletionService::protectionReason(location, kHome), oneLevel ? itself : protectedText) << location;
        for (const auto& below : {location + "/x", location + "/x/y/", location + "//x/."}) {
            EXPECT_EQ(DeletionService::protectionReason(below, kHome), protectedText) << below;
        }
    }
}

#ifndef __APPLE__

const std::vector<std::string> kLinuxRoots{"/bin",   "/boot",   "/dev", "/etc",  "/lib",  "/lib32",
                                           "/lib64", "/libx32", "/opt", "/proc", "/root", "/run",
                                           "/sbin",  "/srv",    "/sys", "/usr",  "/var"};

TEST(ProtectionReasonLinuxTest, SystemRootsAreRefusedThemselvesAndBelow) {
    // The roots the explanation calls system folders are refused in its words.
    const std::vector<std::string> systemFolders{"/bin", "/dev", "/etc", "/sbin", "/usr", "/var"};
    for (const auto& root : kLinuxRoots) {
        const bool explained = std::find(systemFolders.begin(), systemFolders.end(), root) != systemFolders.end();
        EXPECT_EQ(DeletionService::protectionReason(root, kHome),
                  L10n::t(explained ? "系统目录，禁止删除。" : "路径层级过浅，已阻止删除"))
            << root;
        for (const auto& below : {root + "/x", root + "/x/y/", root + "/./x"}) {
            EXPECT_EQ(DeletionService::protectionReason(below, kHome), L10n::t("系统保护路径，无法删除")) << below;
        }
    }
}

TEST(ProtectionReasonLinuxTest, HomeBelowASystemRootStaysTheUsers) {
    const std::string protectedText = L10n::t("系统保护路径，无法删除");
    struct Row {
        std::string path, home;
        std::optional<std::string> reason;
    };
    const std::vector<Row> rows{
        {"/var/home/u/x", "/var/home/u", std::nullopt},
        {"/var/home/u", "/var/home/u", L10n::t("不能删除个人文件夹")},
        {"/var/home", "/var/home/u", L10n::t("不能删除个人文件夹")},
        {"/var/home/other", "/var/home/u", protectedText},
        {"/var/lib/dpkg/status", "/var/home/u", protectedText},
        {"/root/.cache/x", "/root", std::nullopt},
        {"/root", "/root", L10n::t("不能删除个人文件夹")},
        {"/root/.cache/x", kHome, protectedText},
        // A home folder of "/" must not open up the whole machine.
        {"/var/lib/x", "/", protectedText},
        {"/etc/x", "/", protectedText},
        // The macOS locations stay protected inside a home folder too.
        {"/usr/home/u/x", "/usr/home/u", protectedText},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(DeletionService::protectionReason(row.path, row.home), row.reason)
            << row.path << " with home " << row.home;
    }
}

#endif

} // namespace
} // namespace qnt
