#include "services/BTMScanner.h"

#include "l10n/L10n.h"
#include "platform/PathUtils.h"
#include "platform/UnicodeText.h"
#include "services/AdminAuthorizer.h"
#include "services/InventoryText.h"

#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>
#include <utility>

namespace qnt {

using namespace InventoryText;

BTMScannerError::BTMScannerError(Kind kind, std::string reason)
    : m_kind(kind), m_reason(std::move(reason)), m_message(errorDescription()) {}

BTMScannerError BTMScannerError::authorizationFailed(std::string reason) {
    return BTMScannerError(Kind::authorizationFailed, std::move(reason));
}

BTMScannerError BTMScannerError::emptyOutput() {
    return BTMScannerError(Kind::emptyOutput, {});
}

BTMScannerError BTMScannerError::parseFailed() {
    return BTMScannerError(Kind::parseFailed, {});
}

std::string BTMScannerError::errorDescription() const {
    switch (m_kind) {
    case Kind::authorizationFailed:
        return L10n::format("无法读取 BTM 数据库：%@", {m_reason});
    case Kind::emptyOutput:
        return L10n::t("BTM 数据库没有返回内容。请确认已授权管理员权限。");
    case Kind::parseFailed:
        break;
    }
    return L10n::t("BTM 输出格式无法解析。");
}

namespace BTMScanner {
namespace {

// A hand-written reading of the header pattern
// ^\s*(?:-\s*item\s*:\s*\d+|item\s+\d+|#\s*\d+)\s*:?\s*$ (case-insensitive). None of its parts can
// give back characters to a later part, so one left-to-right pass decides it exactly.
class HeaderCursor {
public:
    explicit HeaderCursor(std::string_view text) : m_text(text) {}

    // Each returns whether anything was skipped.
    bool skipSpaces() { return skipWhile(isPatternSpace); }
    bool skipDigits() { return skipWhile(isPatternDigit); }
    bool consume(char c) {
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    bool consumeWordIgnoringCase(std::string_view lowerWord) {
        if (m_text.size() - m_pos < lowerWord.size()) {
            return false;
        }
        for (std::size_t i = 0; i < lowerWord.size(); ++i) {
            char c = m_text[m_pos + i];
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
            if (c != lowerWord[i]) {
                return false;
            }
        }
        m_pos += lowerWord.size();
        return true;
    }
    [[nodiscard]] bool atEnd() const { return m_pos == m_text.size(); }

private:
    bool skipWhile(bool (*accept)(char32_t)) {
        std::size_t start = m_pos;
        for (CodePoint cp = decodeAt(m_text, m_pos); cp.length != 0 && accept(cp.value); cp = decodeAt(m_text, m_pos)) {
            m_pos += cp.length;
        }
        return m_pos > start;
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
};

// Splits at every line-break character (LF, VT, FF, CR, NEL, LS, PS) of well-formed UTF-8 text.
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        auto byte = static_cast<unsigned char>(text[pos]);
        std::size_t breakLength = 0;
        if (byte >= 0x0A && byte <= 0x0D) {
            breakLength = 1;
        } else if (byte == 0xC2 && pos + 1 < text.size() && static_cast<unsigned char>(text[pos + 1]) == 0x85) {
            breakLength = 2;
        } else if (byte == 0xE2 && pos + 2 < text.size() && static_cast<unsigned char>(text[pos + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[pos + 2]) == 0xA8 ||
                    static_cast<unsigned char>(text[pos + 2]) == 0xA9)) {
            breakLength = 3;
        }
        if (breakLength == 0) {
            ++pos;
            continue;
        }
        lines.push_back(text.substr(start, pos - start));
        pos += breakLength;
        start = pos;
    }
    lines.push_back(text.substr(start));
    return lines;
}

using Record = std::map<std::string, std::string, std::less<>>;

// First pass: the records, each a map of lower-cased keys to values, in dump order.
std::vector<Record> splitRecords(std::string_view dump) {
    std::vector<Record> records;
    std::optional<Record> current;
    auto close = [&] {
        if (current && !current->empty()) {
            records.push_back(std::move(*current));
        }
    };
    for (std::string_view rawLine : splitLines(dump)) {
        std::string_view line = trimSpacesAndTabs(rawLine);
        if (line.empty()) {
            continue;
        }
        if (isRecordHeader(line)) {
            close();
            current.emplace();
            continue;
        }
        if (!current || line == "}" || line == "Properties: {") {
            continue;
        }
        std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        std::string key = UnicodeText::lowercased(trimByte(trimSpacesAndTabs(line.substr(0, colon)), '"'));
        std::string_view value = trimByte(trimSpacesAndTabs(line.substr(colon + 1)), '"');
        if (value == "{") {
            value = {};
        }
        if (key.empty() || value.empty() || UnicodeText::lowercased(value) == "(null)") {
            continue;
        }
        (*current)[key] = std::string(value);
    }
    close();
    return records;
}

std::string firstOf(const Record& record, std::initializer_list<std::string_view> keys) {
    for (std::string_view key : keys) {
        if (auto it = record.find(key); it != record.end()) {
            return it->second;
        }
    }
    return {};
}

std::optional<bool> enabledState(const Record& record, const std::string& disposition) {
    std::string lower = UnicodeText::lowercased(disposition);
    if (contains(lower, "enabled") || contains(lower, "allowed")) {
        return !(contains(lower, "disabled") || contains(lower, "not allowed"));
    }
    if (auto it = record.find("enabled"); it != record.end()) {
        std::string value = UnicodeText::lowercased(it->second);
        return value == "1" || value == "true" || value == "yes";
    }
    return std::nullopt;
}

bool isExecutableFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

} // namespace

bool isRecordHeader(std::string_view line) {
    HeaderCursor cursor(line);
    cursor.skipSpaces();
    if (cursor.consume('-')) {
        cursor.skipSpaces();
        if (!cursor.consumeWordIgnoringCase("item")) {
            return false;
        }
        cursor.skipSpaces();
        if (!cursor.consume(':')) {
            return false;
        }
        cursor.skipSpaces();
        if (!cursor.skipDigits()) {
            return false;
        }
    } else if (cursor.consumeWordIgnoringCase("item")) {
        if (!cursor.skipSpaces() || !cursor.skipDigits()) {
            return false;
        }
    } else if (cursor.consume('#')) {
        cursor.skipSpaces();
        if (!cursor.skipDigits()) {
            return false;
        }
    } else {
        return false;
    }
    cursor.skipSpaces();
    cursor.consume(':');
    cursor.skipSpaces();
    return cursor.atEnd();
}

std::vector<BTMItem> parse(std::string_view dump) {
    std::vector<BTMItem> items;
    if (!PathUtils::isValidUtf8(dump)) {
        return items;
    }
    std::vector<Record> records = splitRecords(dump);
    std::unordered_set<std::string> seenIDs;
    for (std::size_t number = 0; number < records.size(); ++number) {
        const Record& record = records[number];
        BTMItem item;
        item.name = firstOf(record, {"display name", "name", "label"});
        item.url = firstOf(record, {"url", "cached url", "path"});
        item.identifier = firstOf(record, {"bundle identifier", "identifier", "uuid", "item id"});
        item.developer = firstOf(record, {"developer name", "developer", "team identifier"});
        item.type = firstOf(record, {"type", "item type", "kind"});
        item.disposition = firstOf(record, {"disposition", "status", "state"});

        if (UnicodeText::lowercased(item.identifier) == "unknown developer") {
            item.identifier.clear();
        }
        if (item.name.empty()) {
            item.name = PathUtils::lastComponent(item.url);
            if (item.name.empty()) {
                continue;
            }
        }
        std::string uuid = firstOf(record, {"uuid"});
        if (!uuid.empty()) {
            item.id = uuid;
        } else if (!item.identifier.empty()) {
            item.id = item.identifier;
        } else if (!item.url.empty()) {
            item.id = item.url;
        } else {
            item.id = std::to_string(number);
        }
        if (!seenIDs.insert(item.id).second) {
            continue;
        }
        item.enabled = enabledState(record, item.disposition);
        items.push_back(std::move(item));
    }
    return items;
}

std::vector<BTMItem> scanWithAdministrator(const std::string& toolPath, const AdminRunner& runner) {
    // A missing tool must not cost the user a password prompt for nothing.
    if (!isExecutableFile(toolPath) || !runner) {
        throw BTMScannerError::authorizationFailed(std::string(authorizationFailedReason));
    }
    std::optional<std::string> output = runner({toolPath, "dumpbtm"});
    if (!output) {
        throw BTMScannerError::authorizationFailed(std::string(authorizationFailedReason));
    }
    if (UnicodeText::trimmed(*output).empty()) {
        throw BTMScannerError::emptyOutput();
    }
    std::vector<BTMItem> items = parse(*output);
    if (items.empty()) {
        throw BTMScannerError::parseFailed();
    }
    return items;
}

std::vector<BTMItem> scanWithAdministrator() {
    return scanWithAdministrator(std::string(defaultToolPath), [](const std::vector<std::string>& arguments) {
        return AdminAuthorizer::run(arguments);
    });
}

} // namespace BTMScanner
} // namespace qnt

std::size_t std::hash<qnt::BTMItem>::operator()(const qnt::BTMItem& item) const noexcept {
    std::size_t seed = 0;
    auto combine = [&seed](std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
    std::hash<std::string> text;
    combine(text(item.id));
    combine(text(item.name));
    combine(text(item.developer));
    combine(text(item.type));
    combine(text(item.identifier));
    combine(text(item.url));
    combine(text(item.disposition));
    combine(item.enabled ? (*item.enabled ? 2U : 1U) : 0U);
    return seed;
}
