#pragma once

#include "engine/DiskScanner.h"
#include "model/FileNode.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace qnt {

// "--selftest": scans a folder and exercises the knowledge base, the application inventory, the
// leftover search, detaching a subtree, the Trash and the deletion guard on this machine,
// printing a report in Simplified Chinese. arguments are the process arguments (element 0 is
// skipped): the first one beginning with "/" is the folder (default "/Applications"), the first
// beginning with "app=" names the application of the leftover search (default "Obsidian").
// Returns 1 when the folder yields no tree (after printing "扫描失败"), else 0. Its test files live
// in the temporary folder and are removed at the end of their section.
int runSelfTest(const std::vector<std::string>& arguments, std::ostream& out);

namespace SelfTest {

struct Options {
    std::string target = "/Applications";
    std::string appName = "Obsidian";
    bool operator==(const Options&) const = default;
};
[[nodiscard]] Options parseOptions(const std::vector<std::string>& arguments);

// The scan's progress callback: one line per report that comes more than 0.8 s after the last
// line (the first no earlier than 0.8 s after the printer was made), nothing for the others.
class ProgressPrinter {
public:
    using Now = std::function<std::chrono::steady_clock::time_point()>;
    explicit ProgressPrinter(std::ostream& out, Now now = std::chrono::steady_clock::now);
    void operator()(const ScanProgress& progress);

private:
    std::ostream& m_out;
    Now m_now;
    std::chrono::steady_clock::time_point m_lastPrint;
};

// Bytes that "/usr/bin/du -sk path" reports; nothing when it cannot run or prints no number.
[[nodiscard]] std::optional<std::int64_t> directorySizeWithDU(const std::string& path);
// The kibibytes of du's output (first tab-separated piece, an optional sign and digits only)
// times 1024; nothing when it is no such number or the product does not fit.
[[nodiscard]] std::optional<std::int64_t> parseDuOutput(std::string_view output);

// Nodes in the subtree, the node itself included; no recursion.
[[nodiscard]] std::int64_t countNodes(const FileNode& node);

// Whether no directory of the subtree is smaller than the sum of its children. The first
// directory found smaller gets one warning line on out and ends the check.
[[nodiscard]] bool validateTotals(const FileNode& node, std::ostream& out);

} // namespace SelfTest
} // namespace qnt
