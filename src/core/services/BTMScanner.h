#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qnt {

// One record of the system's Background Task Management database, as its dump prints it.
struct BTMItem {
    std::string id;              // identity within one parse: UUID, identifier, URL or record number
    std::string name;            // display name; never empty
    std::string developer;       // developer name or team identifier; "" when the record has none
    std::string type;            // item type as printed; "" when absent
    std::string identifier;      // bundle or other identifier; "" when absent or "unknown developer"
    std::string url;             // URL or path as printed (often "file://…"); "" when absent
    std::string disposition;     // disposition or status as printed; "" when absent
    std::optional<bool> enabled; // absent when the record does not say

    bool operator==(const BTMItem&) const = default;
};

// Why reading the database failed. Thrown by BTMScanner::scanWithAdministrator only.
class BTMScannerError : public std::exception {
public:
    enum class Kind { authorizationFailed, emptyOutput, parseFailed };

    // The administrator run gave no result; reason is put into the message untranslated.
    [[nodiscard]] static BTMScannerError authorizationFailed(std::string reason);
    [[nodiscard]] static BTMScannerError emptyOutput();
    [[nodiscard]] static BTMScannerError parseFailed();

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] const std::string& reason() const { return m_reason; }
    // The message in the interface language in force now.
    [[nodiscard]] std::string errorDescription() const;
    // The message as it read when the error was made.
    [[nodiscard]] const char* what() const noexcept override { return m_message.c_str(); }

private:
    BTMScannerError(Kind kind, std::string reason);
    Kind m_kind;
    std::string m_reason;
    std::string m_message;
};

namespace BTMScanner {

// Runs a program (arguments[0]) with its arguments as the administrator: its standard output, or
// nothing when the user cancelled, the command failed or could not be run.
using AdminRunner = std::function<std::optional<std::string>(const std::vector<std::string>& arguments)>;

inline constexpr std::string_view defaultToolPath = "/usr/bin/sfltool";
// The fixed text given as the reason of every authorisation failure.
inline constexpr std::string_view authorizationFailedReason = "管理员授权被取消或失败";

// Runs "/usr/bin/sfltool dumpbtm" through the administrator runner and parses what it prints.
// Blocks while the system's password dialog is open and while the tool runs: never call it on the
// main thread. Throws BTMScannerError: authorizationFailed when the tool is not an executable file
// (then no password is asked for) or the run gave no result; emptyOutput when the tool printed
// only white space; parseFailed when no record could be read.
[[nodiscard]] std::vector<BTMItem> scanWithAdministrator();
// The same with another tool path and runner (tests); the runner gets {toolPath, "dumpbtm"}.
[[nodiscard]] std::vector<BTMItem> scanWithAdministrator(const std::string& toolPath, const AdminRunner& runner);

// Parses a dump into its records, in record order. Never fails: lines that fit no rule are
// skipped, records without a usable name or with a repeated id are dropped, and text that is not
// well-formed UTF-8 holds no records. Besides the items it returns, it holds the record being read
// and 12 bytes for each record with a name (a table of the ids met, made once to fit).
[[nodiscard]] std::vector<BTMItem> parse(std::string_view dump);

// How many items parse would give, and the first keep of them.
struct DumpSummary {
    std::size_t count = 0;
    std::vector<BTMItem> first;
};
// The same reading, keeping only the first keep items, each of their texts cut to at most
// maxTextBytes bytes of whole characters with "…" after it where more followed: beside the dump
// it holds the record being read, 12 bytes for each record with a name, at most 1.4 times the
// dump's size (a record with a name takes at least 9 bytes of it), and the kept items' texts,
// however long the dump's texts are.
[[nodiscard]] DumpSummary summarize(std::string_view dump, std::size_t keep, std::size_t maxTextBytes);

// Whether one line (already trimmed of spaces and tabs) opens a record: "#1", "Item 1" or
// "- item: 1", each optionally followed by ":", in any letter case.
[[nodiscard]] bool isRecordHeader(std::string_view line);

} // namespace BTMScanner
} // namespace qnt

template <> struct std::hash<qnt::BTMItem> { std::size_t operator()(const qnt::BTMItem& item) const noexcept; };
