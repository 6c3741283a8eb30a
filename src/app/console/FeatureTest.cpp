/*
 * Runs five independent checks in a fixed order, each printing its own lines to one stream, and no
 * check can stop the ones after it. The duplicate and permanent-deletion checks build their own
 * folder under the temporary folder with a fresh UUID in its name. They go on only when every file
 * was fully written, and they remove the folder on every path out. The inventory and snapshot
 * checks read this machine's state and print counts with the first few entries. The parser check
 * runs on the constant sample that builtInDumpSample also hands out.
 */
#include "app/console/FeatureTest.h"

#include "app/console/BtmParseMode.h"
#include "app/console/ConsoleSupport.h"
#include "engine/DiskScanner.h"
#include "engine/DuplicateFinder.h"
#include "engine/SystemDataScanner.h"
#include "services/AppInventory.h"
#include "services/BTMScanner.h"
#include "services/DeletionService.h"
#include "services/ExtensionsScanner.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <vector>

namespace qnt {
namespace {

namespace fs = std::filesystem;

// Two records, one opened by "#1:" and one by "Item 1:", the first with a Properties block
// spanning several lines. The parser check prints the record count and the first record's name and
// enabled state, so an edit here changes that report line.
constexpr std::string_view kDumpSample = "#1:\n"
                                         "UUID: 11111111-2222-3333-4444-555555555555\n"
                                         "Item ID: 42\n"
                                         "Display name: Example Login\n"
                                         "Bundle Identifier: com.example.login\n"
                                         "Team Identifier: TEAM123\n"
                                         "Type: app\n"
                                         "Disposition: [enabled, allowed]\n"
                                         "URL: file:///Applications/Example.app/\n"
                                         "Properties: {\n"
                                         "    \"associatedBundleIdentifiers\" : [\"com.example.login\"]\n"
                                         "}\n"
                                         "Item 1:\n"
                                         "Display name: Disabled Helper\n"
                                         "Identifier: com.example.helper\n"
                                         "Disposition: [disabled]\n"
                                         "URL: file:///Library/LaunchDaemons/com.example.helper.plist";

// Writes three identical files and two unique ones of the same length, so a correct search finds
// exactly one group of three: equal length alone must not be enough to match.
void printDuplicates(std::ostream& out) {
    const std::string folder = ConsoleSupport::temporaryPath("tarnivale-dup-" + ConsoleSupport::newUuid());
    // The temporary folder itself is never made: one that does not exist is said to be missing.
    std::error_code notMade;
    fs::create_directory(folder, notMade);
    if (notMade) {
        out << "  结果: ❌ 已跳过: 无法创建测试目录 " << ConsoleSupport::printable(folder) << ": " << notMade.message()
            << '\n';
        return;
    }
    // 2,000,000 bytes stays above the 1,000,000 given as the size argument to both the scan and
    // the search below; byteCount shows it as "2 MB".
    constexpr std::size_t fileSize = 2'000'000;
    const std::string same(fileSize, static_cast<char>(0x5A));
    // Files left short (a full disk) would find no duplicates, and the search would be blamed.
    std::optional<std::string> notWritten;
    // Stops at the first failed write; the later writes are skipped because notWritten is then
    // set.
    for (int i = 0; i < 3 && !notWritten; ++i) {
        notWritten = ConsoleSupport::writeBytes(folder + "/same_" + std::to_string(i) + ".bin", same);
    }
    if (!notWritten) {
        notWritten = ConsoleSupport::writeFilled(folder + "/unique_a.bin", fileSize, 0x11);
    }
    if (!notWritten) {
        notWritten = ConsoleSupport::writeFilled(folder + "/unique_b.bin", fileSize, 0x22);
    }
    std::error_code ignored;
    if (notWritten) {
        out << "  结果: ❌ 已跳过: 无法写入测试文件 " << ConsoleSupport::printable(*notWritten) << '\n';
        fs::remove_all(folder, ignored);
        return;
    }

    const ScanCancellation scanCancellation;
    const FileNode::Ptr root = DiskScanner::scan(folder, 1'000'000, scanCancellation, [](const ScanProgress&) {});
    // A null root means the scan failed, and the search is not attempted.
    if (!root) {
        out << "  结果: ❌ 无法扫描测试目录\n";
    } else {
        // The tree is finalized before the search, as the self-test's detach check also does
        // before it reads totals.
        root->finalizeTree();
        const ScanCancellation findCancellation;
        const auto groups = DuplicateFinder::find(root, 1'000'000, findCancellation, [](const DuplicateProgress&) {});
        out << "重复文件组: " << groups.size() << '\n';
        if (!groups.empty()) {
            const DuplicateGroup& first = groups.front();
            const auto count = static_cast<std::int64_t>(first.files.size());
            out << "  每组文件: " << count << " 个，每个 " << ConsoleSupport::byteCount(first.length()) << "，可释放 "
                << ConsoleSupport::byteCount(first.wastedBytes()) << '\n';
            // Passes only with one group holding all three same_ files; a second group would mean
            // the unique files were matched too.
            out << "  结果: " << (groups.size() == 1 && count == 3 ? "✅" : "❌") << '\n';
        } else {
            out << "  结果: ❌ 未找到重复组\n";
        }
    }
    // Reached from both branches, so the folder goes whether or not duplicates were found.
    fs::remove_all(folder, ignored);
}

// The one discovered app list feeds all three scans. Only the first five system extensions are
// listed, and background items are split by their isApple flag.
void printInventory(std::ostream& out) {
    const std::vector<InstalledApp> apps = AppInventory::discover();
    const auto extensions = ExtensionsScanner::scanSystemExtensions(apps);
    out << "系统扩展: " << extensions.size() << " 个\n";
    for (std::size_t i = 0; i < std::min<std::size_t>(extensions.size(), 5); ++i) {
        const SystemExtensionInfo& extension = extensions[i];
        out << "  " << ConsoleSupport::printable(extension.name) << "  "
            << ConsoleSupport::printable(extension.bundleID) << "  " << ConsoleSupport::printable(extension.state)
            << '\n';
    }
    const KernelExtensionScan kexts = ExtensionsScanner::scanKernelExtensions(apps);
    out << "第三方 kext: " << kexts.thirdParty.size() << " 个（Apple kext " << kexts.appleCount << " 个）\n";
    const BackgroundItemScan background = ExtensionsScanner::scanBackgroundItems(apps);
    const auto others = std::count_if(background.items.begin(), background.items.end(),
                                      [](const BackgroundItem& item) { return !item.isApple; });
    out << "后台项目: " << others << " 个非 Apple（Apple " << background.appleCount << " 个）\n";
}

// When the parser returns no record, the line shows "-" for the name and "nil" for enabled.
void printDumpParser(std::ostream& out) {
    const std::vector<BTMItem> items = BTMScanner::parse(kDumpSample);
    out << "BTM 解析: " << items.size()
        << " 项；首项=" << (items.empty() ? "-" : ConsoleSupport::printable(items.front().name))
        << "，enabled=" << (items.empty() ? "nil" : BtmParseMode::enabledText(items.front().enabled)) << '\n';
}

void printPermanentDeletion(std::ostream& out) {
    const std::string folder = ConsoleSupport::temporaryPath("tarnivale-permanent-" + ConsoleSupport::newUuid());
    // Nothing there counts as deleted for the service, so a folder that was never made would pass.
    std::error_code notMade;
    fs::create_directory(folder, notMade);
    if (notMade) {
        out << "永久删除: ❌ 已跳过: 无法创建测试目录 " << ConsoleSupport::printable(folder) << ": " << notMade.message()
            << '\n';
        return;
    }
    if (const auto notWritten = ConsoleSupport::writeFilled(folder + "/data.bin", 4096, 0x07)) {
        out << "永久删除: ❌ 已跳过: 无法写入测试文件 " << ConsoleSupport::printable(*notWritten) << '\n';
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        return;
    }
    // Asks for a permanent deletion of the whole folder, which holds one 4,096-byte file.
    const auto outcomes = DeletionService::deleteItems({folder}, DeletionMode::permanent, std::nullopt, false);
    struct stat status {};
    // lstat rather than stat, so a link left at the path still counts as present. Any failure
    // other than ENOENT, such as a denied search, also counts as not gone.
    const bool gone = ::lstat(folder.c_str(), &status) != 0 && errno == ENOENT;
    // Passes only when the service reports success and the folder is really gone; either one alone
    // is not enough.
    if (!outcomes.empty() && outcomes.front().success && gone) {
        out << "永久删除: ✅\n";
        return;
    }
    // The first outcome's message is printed when there is one; with no outcome, only the
    // protected-place note can follow.
    const auto message = outcomes.empty() ? std::nullopt : outcomes.front().message;
    out << "永久删除: ❌" << (message ? " " + ConsoleSupport::printable(*message) : std::string())
        << ConsoleSupport::protectedPlaceNote(folder) << '\n';
    std::error_code ignored;
    fs::remove_all(folder, ignored); // the test's own folder goes whatever the deletion found
}

void printSnapshots(std::ostream& out) {
    const std::vector<LocalSnapshot> snapshots = SystemDataScanner::localSnapshots();
    out << "本地快照: " << snapshots.size() << " 个\n";
    for (std::size_t i = 0; i < std::min<std::size_t>(snapshots.size(), 3); ++i) {
        out << "  " << ConsoleSupport::printable(snapshots[i].kind) << ": "
            << ConsoleSupport::printable(snapshots[i].name) << '\n';
    }
}

} // namespace

namespace FeatureTest {
// Returns the same constant the parser check uses, so callers see exactly the text that was
// tested.
std::string_view builtInDumpSample() {
    return kDumpSample;
}
} // namespace FeatureTest

// The sections run in this order and share out. The flush makes the whole report visible before
// returning, and the result is 0 even when a check failed.
int runFeatureTest(std::ostream& out) {
    out << "== QNTarnivale 新功能自检 ==\n";
    printDuplicates(out);
    printInventory(out);
    printDumpParser(out);
    printPermanentDeletion(out);
    printSnapshots(out);
    out.flush();
    return 0;
}

} // namespace qnt
