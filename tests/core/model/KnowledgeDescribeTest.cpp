/*
 * Checks DirectoryKnowledge::describe against a table of paths, with the expected texts in
 * Simplified Chinese. Each row is passed through describe with a fixed home folder and a file
 * count and size derived from the row. The test then compares title, category, safety and owner
 * hint, and compares summary and impact when the row gives them. A second test leaves out the home
 * argument, so the rules anchor on BookmarkStore::realHomeDirectory. A third test needs no
 * language setup and checks that the SafetyLevel and NodeCategory raw-value strings map back to
 * their enum values exactly.
 */
#include "model/DirectoryKnowledge.h"

#include "KnowledgeTestSupport.h"
#include "services/BookmarkStore.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qnt {
namespace {

using C = NodeCategory;
using S = SafetyLevel;

// Every call in the table passes this home folder, so home-relative rules match the same way on
// any machine. The "/Users/testerX/Documents" and "/Users/tester/DocumentsOld" rows check that
// only this exact folder counts as home, not a name that merely starts with it.
constexpr std::string_view kHome = "/Users/tester";

// This is the expected impact for personal folders, and the next constant is the one for personal
// files. A row compares against them only when it lists them, because an empty impact field skips
// the check.
constexpr const char* kPersonalFolder =
    "这是个人文件目录。删除会连同其中所有文件一起移到废纸篓，请确认没有需要保留的内容。";
constexpr const char* kPersonalFile = "这是个人文件。删除后会移到废纸篓，可从废纸篓恢复。";

// Holds one expected row. path, isDirectory and ownerName are the inputs to describe, and the
// other fields are the outputs compared against its result.
struct Case {
    std::string path;
    bool isDirectory;
    // This is passed as the owner argument. "/Library/Foo" with "Bar" expects "Bar" back as
    // ownerHint, while "/Users/tester/Library" with "Example" still expects no hint, so the owner
    // only shows up where the matching rule uses it.
    std::optional<std::string> ownerName;
    std::string title;
    C category;
    S safety;
    // This is compared on every row, even when it is none, so a row with none asserts that
    // describe gives no hint at all.
    std::optional<std::string> ownerHint;
    std::string summary = {}; // checked when not empty
    std::string impact = {};  // checked when not empty
};

// Returns the text after the last slash, for example "/work/a.txt" gives "a.txt". A path of "/" is
// kept whole because the text after its slash would be empty. For "/Users/tester/Library//Caches/"
// the name comes out empty, yet that row expects the same title as the plain Caches row.
std::string nameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return path == "/" ? path : path.substr(slash + 1);
}

// A shared empty optional that keeps the table rows short.
const std::optional<std::string> none;

// Every rule row in order, the boundaries between them, and each category at least once. Files
// are 4096 bytes ("4 KB") and folders hold 1234 files of 1,500,000 bytes, unless the path says
// "empty" (no files).
const std::vector<Case>& cases() {
    // The static local is built once, on the first call, and is then returned by reference to
    // every caller.
    static const std::vector<Case> all{
        // Fixed places.
        {"/", true, none, "整块磁盘", C::system, S::system, none},
        {"/Users/tester", true, none, "个人文件夹", C::user, S::system, none},
        {"/Applications", true, none, "应用程序文件夹", C::applications, S::system, none},
        {"/Users/tester/Applications", true, none, "应用程序文件夹", C::applications, S::system, none},
        {"/Applications/Utilities/Terminal.app", true, none, "应用程序", C::applications, S::caution, "Terminal"},
        {"/Users/tester/Applications/Foo.app", true, none, "应用程序", C::applications, S::caution, "Foo"},
        {"/Applications/Foo.app/Contents/Helpers/Bar.app", true, none, "应用程序", C::applications, S::caution, "Bar"},
        {"/Applications/Foo.app/Contents", true, none, "Contents", C::other, S::caution, none},
        {"/Applications/Foo.APP", true, none, "Foo.APP", C::other, S::caution, none},
        // Personal folders at any depth; the impact tells a folder from a file.
        {"/Users/tester/Desktop", true, none, "桌面", C::documents, S::caution, none, "", kPersonalFolder},
        {"/Users/tester/Documents/deep/report.pdf", false, none, "文稿", C::documents, S::caution, none,
         "个人文稿、项目资料、办公文件。", kPersonalFile},
        {"/Users/tester/Downloads/setup.dmg", false, none, "下载", C::downloads, S::caution, none, "", kPersonalFile},
        {"/Users/tester/Pictures/Photos Library.photoslibrary", true, none, "图片", C::media, S::caution, none, "",
         kPersonalFolder},
        {"/Users/tester/Movies", true, none, "影片", C::media, S::caution, none},
        {"/Users/tester/Music/song.mp3", false, none, "音乐", C::media, S::caution, none},
        {"/Users/tester/Public", true, none, "公共", C::user, S::caution, none},
        {"/Users/testerX/Documents", true, none, "Documents", C::other, S::caution, none},
        {"/Users/tester/DocumentsOld", true, none, "DocumentsOld", C::other, S::caution, none},
        // The Trash folder itself only; a ".Trash" elsewhere is known by its name.
        {"/Users/tester/.Trash", true, none, "废纸篓", C::trash, S::safe, none,
         "已删除但尚未清空的文件。清空后才会真正释放磁盘空间。"},
        {"/Users/tester/.Trash/old.txt", false, none, "TXT 文件", C::other, S::caution, none},
        {"/Users/other/.Trash", true, none, "废纸篓", C::trash, S::safe, none, "已删除的文件会先进入这里。"},
        // System places.
        {"/System/Library/CoreServices", true, none, "macOS 系统", C::system, S::system, none},
        {"/Users", true, none, "所有用户", C::user, S::system, none},
        {"/Users/Shared", true, none, "共享文件夹", C::user, S::caution, none,
         "本机用户的家目录集合，或所有用户共享的文件夹。"},
        {"/Users/Shared/empty", true, none, "empty", C::other, S::caution, none},
        {"/Users/other", true, none, "other", C::other, S::caution, none},
        {"/usrlocal", true, none, "usrlocal", C::other, S::caution, none},
        {"/usr/local/bin", true, none, "系统目录", C::system, S::system, none},
        {"/private/var/log", true, none, "系统目录", C::system, S::system, none},
        {"/cores", true, none, "系统目录", C::system, S::system, none},
        {"/opt/homebrew/Cellar", true, none, "Homebrew", C::developer, S::dangerous, none},
        {"/opt/homebrewery", true, none, "homebrewery", C::other, S::caution, none},
        {"/Volumes/Backup/Documents", true, none, "外接卷", C::system, S::dangerous, none},
        // Known names (lower-cased), for folders and files alike.
        {"/work/web/Node_Modules", true, none, "Node.js 依赖", C::developer, S::safe, none},
        {"/work/web/.git", true, none, "版本库元数据", C::developer, S::dangerous, none},
        {"/work/web/DerivedData", true, none, "构建产物", C::developer, S::safe, none},
        {"/work/web/env", false, none, "Python 环境/缓存", C::developer, S::safe, none},
        {"/work/.cache", true, none, "开发工具缓存", C::developer, S::safe, none},
        {"/work/Trip.PhotosLibrary", true, none, "照片图库", C::media, S::dangerous, none},
        {"/work/Songs.musiclibrary", true, none, "媒体资料库", C::media, S::dangerous, none},
        {"/work/Film.fcpbundle", true, none, "创作项目", C::media, S::dangerous, none},
        {"/work/Docker.raw", false, none, "虚拟机/容器镜像", C::developer, S::caution, none},
        {"/work/a.DMG", false, none, "磁盘映像", C::documents, S::caution, none, "磁盘映像/安装镜像，往往体积很大。"},
        // Files by extension.
        {"/work/archive.zip", false, none, "安装包/压缩包", C::documents, S::caution, none,
         "归档或安装镜像，共 4 KB。安装/解压后通常不再需要。"},
        {"/work/clip.MOV", false, none, "视频文件", C::media, S::caution, none, "视频文件，共 4 KB。"},
        {"/work/photo.heic", false, none, "图片/设计文件", C::media, S::caution, none, "图片或设计源文件，共 4 KB。"},
        {"/work/App.ipa", false, none, "应用归档", C::applications, S::caution, none, "应用安装包或 Xcode 归档。"},
        {"/work/store.sqlite", false, none, "数据库文件", C::library, S::caution, none,
         "应用或系统的数据库文件，共 4 KB。"},
        {"/work/.zshrc", false, none, "隐藏文件", C::other, S::caution, none, "以点开头的隐藏文件/配置。"},
        {"/work/README", false, none, "文件", C::other, S::caution, none, "普通文件，共 4 KB。",
         "删除后会移到废纸篓，可从废纸篓恢复。"},
        {"/work/a.txt", false, none, "TXT 文件", C::other, S::caution, none},
        // Generic folders: the count and size are filled in, and the impact always states the count.
        {"/work/project", true, none, "project", C::other, S::caution, none,
         "普通文件夹，包含 1,234 个文件，共 1.5 MB。", "删除会连同其中的 1,234 个文件一起移到废纸篓，可从废纸篓恢复。"},
        {"/work/empty", true, none, "empty", C::other, S::caution, none, "普通文件夹。",
         "删除会连同其中的 0 个文件一起移到废纸篓，可从废纸篓恢复。"},
        // Library folders: the folder itself, a known folder, and what lies below it.
        {"/Users/tester/Library", true, "Example", "用户资源库", C::library, S::system, none,
         "当前用户的应用支持文件：缓存、偏好设置、容器、日志、应用数据都在这里。"},
        {"/Library", true, none, "系统资源库", C::library, S::system, none,
         "所有用户共享的应用支持文件、框架、启动项和日志。"},
        {"/Users/tester/Library/Caches", true, "Example", "应用缓存", C::caches, S::safe, none},
        {"/Users/tester/Library//Caches/", true, none, "应用缓存", C::caches, S::safe, none},
        {"/Users/tester/Library/Caches/com.example.app", true, none, "应用缓存 · com.example.app", C::caches, S::safe,
         "com.example.app"},
        {"/Users/tester/Library/Caches/com.example.app/fsCachedData", true, "Example", "应用缓存 · Example", C::caches,
         S::safe, "Example"},
        {"/Library/Application Support/应用", true, none, "应用数据", C::library, S::caution, "应用"},
        {"/Users/tester/Library/Containers/com.example.app", true, none, "沙盒容器 · com.example.app", C::library,
         S::caution, "com.example.app"},
        {"/Users/tester/Library/Group Containers", true, none, "应用组容器", C::library, S::dangerous, none},
        {"/Users/tester/Library/Preferences/ByHost", true, none, "按设备偏好设置", C::library, S::caution, none},
        {"/Users/tester/Library/Preferences/ByHost/com.example.plist", false, none,
         "按设备偏好设置 · com.example.plist", C::library, S::caution, "com.example.plist"},
        {"/Users/tester/Library/Preferences/com.example.plist", false, none, "偏好设置 · com.example.plist", C::library,
         S::caution, "com.example.plist"},
        {"/Users/tester/Library/Saved Application State", true, none, "窗口恢复状态", C::caches, S::safe, none},
        {"/Library/Logs/DiagnosticReports", true, none, "日志 · DiagnosticReports", C::caches, S::safe,
         "DiagnosticReports"},
        {"/Users/tester/Library/Cookies", true, none, "Cookie", C::caches, S::caution, none},
        {"/Library/LaunchDaemons/com.example.helper.plist", false, none, "系统守护进程 · com.example.helper.plist",
         C::system, S::dangerous, "com.example.helper.plist"},
        {"/Users/tester/Library/Developer", true, none, "开发者数据", C::developer, S::caution, none},
        {"/Users/tester/Library/Developer/Xcode", true, none, "开发者数据 · Xcode", C::developer, S::caution, "Xcode"},
        {"/Users/tester/Library/Developer/Xcode/DerivedData/Proj", true, none, "Xcode 构建缓存", C::developer, S::safe,
         "Xcode"},
        {"/Users/tester/Library/Developer/Xcode/Archives", true, none, "Xcode 归档", C::developer, S::caution, "Xcode"},
        {"/Users/tester/Library/Developer/Xcode/iOS DeviceSupport", true, none, "真机调试符号 · Xcode", C::developer,
         S::safe, "Xcode"},
        {"/Users/tester/Library/Developer/Xcode/CoreSimulator", true, none, "iOS 模拟器 · Xcode", C::developer,
         S::caution, "Xcode"},
        {"/Users/tester/Library/Developer/CoreSimulator", true, none, "开发者数据 · CoreSimulator", C::developer,
         S::caution, "CoreSimulator"},
        {"/Users/tester/Library/Mobile Documents/com~apple~CloudDocs", true, none, "iCloud 云盘 · com~apple~CloudDocs",
         C::cloud, S::dangerous, "com~apple~CloudDocs"},
        {"/Users/tester/Library/Photos", true, none, "照片数据", C::media, S::dangerous, none},
        {"/Users/tester/Library/Keychains/login.keychain-db", false, none, "钥匙串 · login.keychain-db", C::system,
         S::system, "login.keychain-db"},
        {"/Users/tester/Library/caches/x", true, none, "应用支持文件 · x", C::library, S::caution, "x",
         "应用「x」在资源库中的数据。"},
        {"/Library/Foo", true, "Bar", "资源库 · Foo", C::library, S::caution, "Bar", "资源库中的 Foo 目录。",
         "删除前请确认对应应用已不再使用。"},
        {"/Library/Foo", true, none, "资源库 · Foo", C::library, S::caution, none},
    };
    // The test loops over this reference, so no rows are copied.
    return all;
}

// Adds nothing of its own; useLanguage comes from KnowledgeLanguageTest.
class KnowledgeDescribeTest : public KnowledgeLanguageTest {};

// Runs every row in one test and also checks that the table covers every category.
TEST_F(KnowledgeDescribeTest, ExplainsEveryRuleInOrder) {
    // The expected titles and texts are Simplified Chinese, so that language must be set before
    // any describe call.
    useLanguage("zh-Hans");
    std::set<C> categories;
    for (const Case& c : cases()) {
        // All rows run inside one test, so this tags each failure with the row's path.
        SCOPED_TRACE(c.path);
        // Rows whose path ends in "empty" get a file count of 0. That is why "/work/empty" expects
        // an impact naming 0 files.
        const bool empty = c.path.ends_with("empty");
        // Folders get 1234 files and 1,500,000 bytes, and "/work/project" expects these as "1,234"
        // and "1.5 MB". Files get 1 file and 4096 bytes, which the summaries show as "4 KB".
        const DirectoryInfo info =
            DirectoryKnowledge::describe(c.path, nameOf(c.path), c.isDirectory, c.ownerName,
                                         empty ? 0 : (c.isDirectory ? 1234 : 1), c.isDirectory ? 1500000 : 4096, kHome);
        EXPECT_EQ(info.title, c.title);
        EXPECT_EQ(info.category, c.category);
        EXPECT_EQ(info.safety, c.safety);
        EXPECT_EQ(info.ownerHint, c.ownerHint);
        // An empty summary or impact in a row means "not checked". It can't mean "expect empty",
        // because the checks just after this require both texts to be non-empty.
        if (!c.summary.empty()) {
            EXPECT_EQ(info.summary, c.summary);
        }
        if (!c.impact.empty()) {
            EXPECT_EQ(info.impact, c.impact);
        }
        // Every row, including those with no expected texts, must still yield a non-empty summary
        // and impact.
        EXPECT_FALSE(info.summary.empty());
        EXPECT_FALSE(info.impact.empty());
        // Collects the category of each row so that coverage can be checked after the loop.
        categories.insert(info.category);
    }
    // Comparing the set size with allCases fails if any category is missing from the table. That
    // includes a category added later without a matching row.
    EXPECT_EQ(categories.size(), NodeCategories::allCases().size());
}

// Leaves out the home argument, so describe must find the home rules through the process's real
// home folder rather than kHome.
TEST_F(KnowledgeDescribeTest, HomeRulesStartFromTheRealHomeFolder) {
    useLanguage("zh-Hans");
    const std::string home = BookmarkStore::realHomeDirectory();
    // The home folder itself and a file under its Documents folder must get the same titles as
    // "/Users/tester" and the Documents row do in the table.
    EXPECT_EQ(DirectoryKnowledge::describe(home, nameOf(home), true, none, 3, 4096).title, "个人文件夹");
    EXPECT_EQ(DirectoryKnowledge::describe(home + "/Documents/a.txt", "a.txt", false, none, 1, 4096).title, "文稿");
}

// Uses plain TEST because raw values need no language; the other two tests in this file call
// useLanguage from the fixture.
TEST(KnowledgeEnumsTest, RawValuesRoundTripExactly) {
    for (SafetyLevel level : SafetyLevels::allCases()) {
        // Each level must come back unchanged after being turned into its raw string and parsed
        // again.
        EXPECT_EQ(SafetyLevels::fromRawValue(SafetyLevels::rawValue(level)), level);
    }
    for (NodeCategory category : NodeCategories::allCases()) {
        EXPECT_EQ(NodeCategories::fromRawValue(NodeCategories::rawValue(category)), category);
    }
    // Pins the order of allCases: safe comes first and system comes last.
    EXPECT_EQ(SafetyLevels::allCases().front(), SafetyLevel::safe);
    EXPECT_EQ(SafetyLevels::allCases().back(), SafetyLevel::system);
    // Raw values are the lower-case words, as in "applications".
    EXPECT_EQ(NodeCategories::rawValue(NodeCategory::applications), "applications");
    // Parsing is case-sensitive. The capitalised "Safe" and "Caches" give nullopt instead of being
    // matched to their lower-case raw values.
    EXPECT_EQ(SafetyLevels::fromRawValue("Safe"), std::nullopt);
    EXPECT_EQ(NodeCategories::fromRawValue("Caches"), std::nullopt);
}

} // namespace
} // namespace qnt
