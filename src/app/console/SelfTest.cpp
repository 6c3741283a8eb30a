/*
 * Runs the scan-engine self-test as a chain of report sections on one stream. runSelfTest takes a
 * target path and an app name from the arguments and scans the target, keeping only large files.
 * It then prints totals, a comparison with du and a check that no directory is smaller than its
 * children together. Later sections sample the knowledge base and measure every installed app,
 * passing that list on to the leftover search. They also build a small tree to detach a subtree
 * from and send a folder and a file to the Trash. Files the test makes get UUID names under the
 * temporary folder and are put back and removed.
 */
#include "app/console/SelfTest.h"

#include "app/console/ConsoleSupport.h"
#include "engine/DiskScanner.h"
#include "engine/FileSizeCalculator.h"
#include "engine/PermissionChecker.h"
#include "l10n/Formatters.h"
#include "l10n/L10n.h"
#include "l10n/TextFormat.h"
#include "model/DirectoryKnowledge.h"
#include "model/Leftover.h"
#include "platform/ConfigHome.h"
#include "platform/FileWriting.h"
#include "platform/PathUtils.h"
#include "platform/Process.h"
#include "platform/UnicodeText.h"
#include "services/AppInventory.h"
#include "services/DeletionService.h"
#include "services/LeftoverFinder.h"

#include <QString>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <limits>
#include <system_error>
#include <utility>

namespace qnt {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Uses the steady clock, so changes to the wall clock during a scan do not skew the durations
// printed.
double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The process's own home folder, as the platform reports it; "/" when it has none.
std::string homeOrRoot() {
    // With no home, the Caches sample asks about "//Library/Caches", since the caller appends a
    // path that begins with "/".
    return processHome().value_or("/");
}

// The risk label of a level: the full one of the knowledge samples, or the compact one of the
// leftover lines.
std::string riskLabel(SafetyLevel level, bool compact) {
    // Both labels of each level go through L10n::t, so they follow the language in force.
    switch (level) {
    case SafetyLevel::safe:
        return compact ? L10n::t("安全") : L10n::t("可安全删除");
    case SafetyLevel::caution:
        return compact ? L10n::t("注意") : L10n::t("删除前确认");
    case SafetyLevel::dangerous:
        return compact ? L10n::t("谨慎") : L10n::t("谨慎操作");
    case SafetyLevel::system:
        return compact ? L10n::t("系统") : L10n::t("系统目录");
    }
    return {};
}

const char* mark(bool ok) {
    return ok ? "✅" : "❌";
}

void printTotals(const FileNode& root, double seconds, std::ostream& out) {
    out << "\n扫描完成: " << formattedDuration(seconds) << '\n';
    out << "总占用: " << ConsoleSupport::byteCount(root.size) << "  (" << root.size << " bytes)\n";
    out << "文件数: " << formattedCount(root.fileCount) << "  目录数: " << formattedCount(root.dirCount) << '\n';
    out << "节点数: " << formattedCount(SelfTest::countNodes(root)) << "（仅保留 ≥1MB 的文件）\n";
    out << "顶层子项:\n";
    // Lists at most the first eight children, in the order the tree holds them. Names are made
    // printable before fitting, so escape sequences count towards the 34-unit column.
    for (std::size_t i = 0; i < std::min<std::size_t>(root.children.size(), 8); ++i) {
        const FileNode& child = *root.children[i];
        out << "  - " << ConsoleSupport::fitted(ConsoleSupport::printable(child.name), 34) << ' '
            << ConsoleSupport::fitted(ConsoleSupport::byteCount(child.size), 10) << ' '
            << formattedCount(child.fileCount) << " 文件\n";
    }
}

void printDuComparison(const FileNode& root, const std::string& target, std::ostream& out) {
    const auto du = SelfTest::directorySizeWithDU(target);
    // Nothing is printed when du could not be launched or its output did not parse.
    if (!du) {
        return;
    }
    // Dividing by at least 1 keeps a du total of 0 from dividing by zero. Example: 1,100,000,000
    // bytes against du's 1,000,000,000 gives 1.100, inside the band; 1,200,000,000 gives 1.200 and
    // the warning.
    const double ratio = static_cast<double>(root.size) / static_cast<double>(std::max<std::int64_t>(*du, 1));
    out << "\ndu -sk: " << ConsoleSupport::byteCount(*du) << "   本引擎/du: " << formatText("%.3f", {ratio}) << '\n';
    if (ratio < 0.85 || ratio > 1.15) {
        out << "  ⚠️ 与 du 偏差超过 15%，请检查硬链接/跳过规则\n";
    } else {
        out << "  ✅ 与 du 统计基本一致\n";
    }
}

void printKnowledgeSamples(std::ostream& out) {
    out << "\n== 目录知识库抽查 ==\n";
    const DirectoryInfo caches =
        DirectoryKnowledge::describe(homeOrRoot() + "/Library/Caches", "Caches", true, std::nullopt, 0, 0);
    out << "  " << caches.title << " / " << riskLabel(caches.safety, false) << '\n';
    out << "  " << caches.summary << '\n';
    const DirectoryInfo app =
        DirectoryKnowledge::describe("/Applications/Obsidian.app", "Obsidian.app", true, std::nullopt, 0, 0);
    out << "  " << app.title << " / " << riskLabel(app.safety, false) << '\n';
}

// Measures every app and returns the list with size and sizeKnown filled in; printLeftovers then
// searches that list.
std::vector<InstalledApp> printInventory(std::ostream& out) {
    out << "\n== App 清单 ==\n";
    std::vector<InstalledApp> apps = AppInventory::discover();
    out << "发现 " << apps.size() << " 个 App（含系统）\n";
    std::int64_t total = 0;
    for (InstalledApp& app : apps) {
        app.size = FileSizeCalculator::measure(app.url).bytes;
        app.sizeKnown = true;
        total += app.size;
    }
    out << "App 总体积: " << ConsoleSupport::byteCount(total) << '\n';
    const InstalledApp* largest = nullptr;
    for (const InstalledApp& app : apps) {
        // Only a strictly larger size replaces the pick, so among equal sizes the earlier app
        // wins; an empty list prints no line.
        if (largest == nullptr || app.size > largest->size) {
            largest = &app;
        }
    }
    if (largest != nullptr) {
        out << "最大 App: " << ConsoleSupport::printable(largest->name) << "  "
            << ConsoleSupport::byteCount(largest->size) << "  " << ConsoleSupport::printable(largest->bundleID) << '\n';
    }
    return apps;
}

void printLeftovers(const std::vector<InstalledApp>& apps, const std::string& wanted, std::ostream& out) {
    // Matching is a case-insensitive substring test on Qt strings; the first app in inventory
    // order whose name contains the wanted text is used.
    const QString needle = QString::fromUtf8(wanted.data(), static_cast<qsizetype>(wanted.size()));
    const InstalledApp* app = nullptr;
    for (const InstalledApp& candidate : apps) {
        if (QString::fromUtf8(candidate.name.data(), static_cast<qsizetype>(candidate.name.size()))
                .contains(needle, Qt::CaseInsensitive)) {
            app = &candidate;
            break;
        }
    }
    if (app == nullptr) {
        out << "\n未找到用于残留测试的 App: " << ConsoleSupport::printable(wanted) << '\n';
        return;
    }
    out << "\n== 残留分析: " << ConsoleSupport::printable(app->name) << " ==\n";
    const auto start = Clock::now();
    const std::vector<LeftoverItem> items = LeftoverFinder::find(*app);
    // The total covers every item found, while only the first twenty are listed below.
    std::int64_t total = 0;
    for (const LeftoverItem& item : items) {
        total += item.size;
    }
    out << "找到 " << items.size() << " 项，合计 " << ConsoleSupport::byteCount(total) << "，耗时 "
        << formattedDuration(secondsSince(start)) << '\n';
    for (std::size_t i = 0; i < std::min<std::size_t>(items.size(), 20); ++i) {
        const LeftoverItem& item = items[i];
        out << "  [" << riskLabel(item.risk, true) << "] "
            << ConsoleSupport::fitted(LeftoverKinds::title(item.kind), 12) << ' '
            << ConsoleSupport::fitted(ConsoleSupport::byteCount(item.size), 10) << ' '
            << ConsoleSupport::printable(item.displayPath()) << '\n';
        // A second, indented line gives why the item matched and whether it needs administrator
        // rights.
        out << "         " << item.matchReason << " · " << (item.requiresAdmin ? "需管理员" : "用户可删") << '\n';
    }
}

// Builds a.bin (3,000 bytes), sub/b.bin (5,000) and sub/deep/c.bin (1,000), then scans with a size
// argument of 0 so every file stays in the tree. It detaches sub and checks that the root lost
// exactly sub's totals. With sizes counted as written, the root goes from 9,000 bytes and three
// files to 3,000 bytes and one file.
void printDetachTest(std::ostream& out) {
    out << "\n== 目录树调整测试 ==\n";
    const std::string base = ConsoleSupport::temporaryPath("tarnivale-tree-" + ConsoleSupport::newUuid());
    // The temporary folder itself is never made: one that does not exist is said to be missing.
    std::error_code notMade;
    // create_directory comes first because create_directories would also make a missing temporary
    // folder, which must instead be reported.
    if (fs::create_directory(base, notMade); !notMade) {
        fs::create_directories(base + "/sub/deep", notMade);
    }
    // A file left short (a full disk) would still give the tree its shape, and the checks would
    // pass on what was never written.
    std::optional<std::string> notWritten;
    if (!notMade) {
        const struct {
            const char* name;
            std::size_t size;
            unsigned char value;
        } files[] = {{"/a.bin", 3000, 0x01}, {"/sub/b.bin", 5000, 0x02}, {"/sub/deep/c.bin", 1000, 0x03}};
        for (const auto& file : files) {
            if (!notWritten) {
                notWritten = ConsoleSupport::writeFilled(base + file.name, file.size, file.value);
            }
        }
    }

    const ScanCancellation cancellation;
    // The scan runs even after a failed write, but its tree is checked only when every file was
    // written.
    const FileNode::Ptr root = DiskScanner::scan(base, 0, cancellation, [](const ScanProgress&) {});
    FileNode::Ptr sub;
    if (root) {
        for (const auto& child : root->children) {
            if (child->name == "sub") {
                sub = child;
                break;
            }
        }
    }
    // The branches are ordered so that a write failure is reported even when sub was found.
    if (notWritten) {
        out << "  ❌ 无法构建测试树: 无法写入测试文件 " << ConsoleSupport::printable(*notWritten) << '\n';
    } else if (sub) {
        root->finalizeTree();
        const std::int64_t rootSize = root->size;
        const std::int64_t rootFiles = root->fileCount;
        const std::int64_t rootDirs = root->dirCount;
        const std::int64_t subSize = sub->size;
        const std::int64_t subFiles = sub->fileCount;
        // The +1 counts sub itself: the check expects the root's dirCount to fall by sub's
        // dirCount plus one.
        const std::int64_t subDirs = sub->dirCount + 1;
        // The totals are read before detaching, since this call changes the ancestors' counts and
        // sizes.
        sub->removeFromParentAdjustingAncestors();
        out << "  子树 " << sub->name << ": " << subFiles << " 文件 / " << subDirs << " 目录 / "
            << ConsoleSupport::byteCount(subSize) << '\n';
        bool detached = true;
        for (const auto& child : root->children) {
            detached = detached && child->name != "sub";
        }
        out << "  体积调整: " << mark(root->size == rootSize - subSize)
            << "  目录计数: " << mark(root->dirCount == rootDirs - subDirs)
            << "  文件计数: " << mark(root->fileCount == rootFiles - subFiles) << "  已脱离子树: " << mark(detached)
            << '\n';
    } else {
        out << "  ❌ 无法构建测试树\n";
    }

    // Nothing there counts as deleted for the service: a folder that was never made would pass.
    // One made in part is moved all the same, so that nothing of it stays behind.
    std::error_code ignored;
    // symlink_status keeps a link at base from passing as the folder. When the folder was made but
    // is now gone, ENOENT is given as the reason.
    if (!fs::is_directory(fs::symlink_status(base, ignored))) {
        const std::error_code reason = notMade ? notMade : std::make_error_code(std::errc::no_such_file_or_directory);
        out << "  ❌ 已跳过移到废纸篓: 无法创建测试目录 " << ConsoleSupport::printable(base) << ": " << reason.message()
            << '\n';
        return;
    }
    if (notWritten) {
        out << "  ❌ 已跳过移到废纸篓: 无法写入测试文件 " << ConsoleSupport::printable(*notWritten) << '\n';
        fs::remove_all(base, ignored);
        return;
    }
    // Moves the whole folder to the Trash, and putBackFromTrash then undoes the move whether or
    // not it succeeded, so no test folder is left in the Trash.
    const auto outcomes = DeletionService::deleteItems({base}, DeletionMode::trash, std::nullopt, false);
    if (!outcomes.empty()) {
        ConsoleSupport::putBackFromTrash(outcomes.front(), base);
    }
    if (!outcomes.empty() && outcomes.front().success) {
        out << "  ✅ 目录已移到废纸篓\n";
        // The folder, put back at base, is removed here; if the put-back failed, there is nothing
        // at base to remove.
        fs::remove_all(base, ignored);
    } else {
        const auto message = outcomes.empty() ? std::nullopt : outcomes.front().message;
        out << "  ❌ 目录删除失败: " << ConsoleSupport::printable(message.value_or("unknown"))
            << ConsoleSupport::protectedPlaceNote(base) << '\n';
        fs::remove_all(base, ignored); // the test's own folder goes whatever the deletion found
    }
}

// Writes a small text file, moves it to the Trash, prints where it landed, puts it back and
// removes it. It then checks the protection rule on /System, which is expected to give a reason,
// and on ~/Documents, which is expected to give none.
void printTrashRoundTrip(std::ostream& out) {
    out << "\n== 删除回环测试 ==\n";
    const std::string file = ConsoleSupport::temporaryPath("tarnivale-selftest-" + ConsoleSupport::newUuid() + ".txt");
    // replaceFileContent reports a failure as a message; the file may already exist by then, so it
    // is removed.
    if (const auto notMade = FileWriting::replaceFileContent(file, "tarnivale")) {
        out << "  ❌ 已跳过移到废纸篓: 无法创建临时文件 " << ConsoleSupport::printable(*notMade) << '\n';
        std::error_code ignored;
        fs::remove(file, ignored); // made but not filled (a full disk)
    } else if (const auto outcomes = DeletionService::deleteItems({file}, DeletionMode::trash, std::nullopt, false);
               !outcomes.empty() && outcomes.front().success) {
        out << "  ✅ 临时文件已移到废纸篓: " << ConsoleSupport::printable(outcomes.front().trashedURL.value_or("-"))
            << '\n';
        // Put back before removal, so the file is taken from its original path rather than left in
        // the Trash.
        ConsoleSupport::putBackFromTrash(outcomes.front(), file);
        std::error_code ignored;
        fs::remove(file, ignored);
    } else {
        // A failed outcome is still passed to putBackFromTrash, which undoes a move whatever its
        // outcome.
        if (!outcomes.empty()) {
            ConsoleSupport::putBackFromTrash(outcomes.front(), file);
        }
        const auto message = outcomes.empty() ? std::nullopt : outcomes.front().message;
        out << "  ❌ 删除失败: " << ConsoleSupport::printable(message.value_or("unknown"))
            << ConsoleSupport::protectedPlaceNote(file) << '\n';
        std::error_code ignored;
        fs::remove(file, ignored); // the test's own file goes whatever the deletion found
    }
    out << "  保护规则抽查 /System: " << DeletionService::protectionReason("/System").value_or("未保护（异常）")
        << '\n';
    out << "  保护规则抽查 ~/Documents: "
        << DeletionService::protectionReason(homeOrRoot() + "/Documents").value_or("可删除") << '\n';
}

} // namespace

namespace SelfTest {

// The first progress line can come no sooner than 800 ms after construction, since m_lastPrint
// starts at the injected clock's current time.
ProgressPrinter::ProgressPrinter(std::ostream& out, Now now)
    : m_out(out), m_now(std::move(now)), m_lastPrint(m_now()) {}

void ProgressPrinter::operator()(const ScanProgress& progress) {
    const auto now = m_now();
    // Strictly more than 800 ms must pass: reports 0.5 s and 0.8 s after the last print are
    // dropped, and one at 0.9 s prints.
    if (now - m_lastPrint <= std::chrono::milliseconds(800)) {
        return;
    }
    m_lastPrint = now;
    // A finished scan is measured up to its finishedAt; a running one up to the current system
    // time, the clock startedAt is on.
    const auto end = progress.finishedAt.value_or(std::chrono::system_clock::now());
    const double elapsed = std::chrono::duration<double>(end - progress.startedAt).count();
    m_out << "  " << formattedDuration(elapsed) << "  文件 " << formattedCount(progress.files) << "  目录 "
          << formattedCount(progress.dirs) << "  " << formattedBytesShort(progress.bytes) << std::endl;
}

// Skips the program name at index 0. The first argument starting with "/" is the target, and the
// first starting with "app=" gives the app name; later ones of either kind and all others are
// ignored. Example: {prog, app=Foo, /a, /b} gives target "/a" and app name "Foo"; unset fields
// keep the Options defaults.
Options parseOptions(const std::vector<std::string>& arguments) {
    Options options;
    bool haveTarget = false;
    bool haveApp = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (!haveTarget && argument.starts_with("/")) {
            options.target = argument;
            haveTarget = true;
        } else if (!haveApp && argument.starts_with("app=")) {
            options.appName = argument.substr(4);
            haveApp = true;
        }
    }
    return options;
}

// Takes the number before the first tab of du's output as kibibytes: "1234<tab>/x" gives 1,234 ×
// 1,024 = 1,263,616 bytes. Output that is not UTF-8, has no tab, or has anything but an optional
// sign and digits before the tab gives nothing.
std::optional<std::int64_t> parseDuOutput(std::string_view output) {
    if (!PathUtils::isValidUtf8(output)) {
        return std::nullopt;
    }
    const std::vector<std::string> pieces = UnicodeText::split(output, "\t");
    if (pieces.size() < 2) {
        return std::nullopt;
    }
    std::string_view number = pieces.front();
    bool negative = false;
    if (!number.empty() && (number.front() == '+' || number.front() == '-')) {
        negative = number.front() == '-';
        number.remove_prefix(1);
    }
    // Only digits may remain, so spaces and a second sign are refused before from_chars sees them.
    if (number.empty() || number.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    std::int64_t kibibytes = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), kibibytes);
    // Comparing with max / 1024 keeps the multiplication below from overflowing, for the negated
    // value too.
    if (error != std::errc{} || end != number.data() + number.size() ||
        kibibytes > std::numeric_limits<std::int64_t>::max() / 1024) {
        return std::nullopt;
    }
    return (negative ? -kibibytes : kibibytes) * 1024;
}

std::optional<std::int64_t> directorySizeWithDU(const std::string& path) {
    // Its complaints about folders it cannot read would land between the report's lines; the
    // ratio printed below already says how far its total is off.
    const ProcessResult result = Process::run({"/usr/bin/du", "-sk", path}, true);
    // A du that could not be started gives nothing; one that ran is judged by its output alone.
    if (!result.launched) {
        return std::nullopt;
    }
    return parseDuOutput(result.output);
}

// Counts the node itself and every descendant, walking with an explicit stack so deep trees need
// no recursion.
std::int64_t countNodes(const FileNode& node) {
    std::int64_t count = 0;
    std::vector<const FileNode*> stack{&node};
    while (!stack.empty()) {
        const FileNode* current = stack.back();
        stack.pop_back();
        ++count;
        for (const auto& child : current->children) {
            stack.push_back(child.get());
        }
    }
    return count;
}

// A directory may be larger than its children together, since files below the scan's size argument
// are not kept as nodes, but never smaller. The first directory found smaller is printed and ends
// the walk with false; files are not checked.
bool validateTotals(const FileNode& node, std::ostream& out) {
    // Depth-first in child order with an explicit stack, so that the first inconsistent directory
    // is the one a recursive walk would meet, whatever the depth.
    std::vector<const FileNode*> stack{&node};
    while (!stack.empty()) {
        const FileNode* current = stack.back();
        stack.pop_back();
        if (!current->isDirectory) {
            continue;
        }
        std::int64_t sum = 0;
        for (const auto& child : current->children) {
            sum += child->size;
        }
        if (current->size < sum) {
            out << "  ⚠️ 总量异常 " << ConsoleSupport::printable(current->path()) << ": " << current->size
                << " < 子项合计 " << sum << '\n';
            return false;
        }
        // Children are pushed in reverse so that the first child is popped first.
        for (auto it = current->children.rbegin(); it != current->children.rend(); ++it) {
            stack.push_back(it->get());
        }
    }
    return true;
}

} // namespace SelfTest

// Returns 1 only when the scan yields no tree; every later section prints its own failure, and the
// result stays 0.
int runSelfTest(const std::vector<std::string>& arguments, std::ostream& out) {
    const SelfTest::Options options = SelfTest::parseOptions(arguments);
    out << "== QNTarnivale 扫描引擎自检 ==\n";
    out << "目标: " << ConsoleSupport::printable(options.target) << '\n';
    out << "完全磁盘访问: " << (PermissionChecker::hasFullDiskAccess() ? "是" : "否（部分目录会被跳过）") << std::endl;

    const ScanCancellation cancellation;
    SelfTest::ProgressPrinter printer(out);
    const auto start = Clock::now();
    // Progress reaches the printer, which throttles it. The size argument of 1,000,000 matches the
    // report's note that only files of at least 1 MB are kept.
    const FileNode::Ptr root = DiskScanner::scan(options.target, 1'000'000, cancellation,
                                                 [&printer](const ScanProgress& progress) { printer(progress); });
    if (!root) {
        out << "扫描失败\n";
        return 1;
    }
    printTotals(*root, secondsSince(start), out);
    printDuComparison(*root, options.target, out);
    out << "树结构自检: " << (SelfTest::validateTotals(*root, out) ? "✅ 通过" : "❌ 失败") << '\n';
    // largestFile may give null, and then this line is left out.
    if (const FileNode::Ptr largest = root->largestFile()) {
        out << "最大文件: " << ConsoleSupport::printable(largest->path()) << "  "
            << ConsoleSupport::byteCount(largest->size) << '\n';
    }
    printKnowledgeSamples(out);
    const std::vector<InstalledApp> apps = printInventory(out);
    printLeftovers(apps, options.appName, out);
    printDetachTest(out);
    printTrashRoundTrip(out);
    out.flush();
    return 0;
}

} // namespace qnt
