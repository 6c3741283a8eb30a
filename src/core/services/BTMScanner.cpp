#include "services/BTMScanner.h"

#include "l10n/L10n.h"
#include "platform/PathUtils.h"
#include "platform/UnicodeText.h"
#include "services/AdminAuthorizer.h"
#include "services/InventoryText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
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

// The length of the line break (LF, VT, FF, CR, NEL, LS, PS) starting at text[pos]; 0 for none.
std::size_t breakLengthAt(std::string_view text, std::size_t pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    if (byte(pos) >= 0x0A && byte(pos) <= 0x0D) {
        return 1;
    }
    if (byte(pos) == 0xC2 && pos + 1 < text.size() && byte(pos + 1) == 0x85) {
        return 2;
    }
    if (byte(pos) == 0xE2 && pos + 2 < text.size() && byte(pos + 1) == 0x80 &&
        (byte(pos + 2) == 0xA8 || byte(pos + 2) == 0xA9)) {
        return 3;
    }
    return 0;
}

// Where the line holding text[pos] ends: the next line break, or the end of the text.
std::size_t lineEnd(std::string_view text, std::size_t pos) {
    while (pos < text.size() && breakLengthAt(text, pos) == 0) {
        ++pos;
    }
    return pos;
}

bool isAscii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

// Whether text in Unicode lower case is lower (ASCII, already lower case). Nothing is allocated
// for ASCII text; other text can shrink at most fourfold when lowered (a three-byte Kelvin sign
// becomes "k"), so only text that short is lowered.
bool lowersTo(std::string_view text, std::string_view lower) {
    if (isAscii(text)) {
        if (text.size() != lower.size()) {
            return false;
        }
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
            if (c != lower[i]) {
                return false;
            }
        }
        return true;
    }
    return text.size() <= 4 * lower.size() && UnicodeText::lowercased(text) == lower;
}

// The keys the fields are read from: a record keeps nothing else, so that a record of any length
// costs no more than these.
enum Key : std::size_t {
    kDisplayName,
    kName,
    kLabel,
    kUrl,
    kCachedUrl,
    kPath,
    kBundleIdentifier,
    kIdentifier,
    kUuid,
    kItemId,
    kDeveloperName,
    kDeveloper,
    kTeamIdentifier,
    kType,
    kItemType,
    kKind,
    kDisposition,
    kStatus,
    kState,
    kEnabled,
    kKeyCount,
};
constexpr std::array<std::string_view, kKeyCount> kKeyNames{
    "display name",
    "name",
    "label",
    "url",
    "cached url",
    "path",
    "bundle identifier",
    "identifier",
    "uuid",
    "item id",
    "developer name",
    "developer",
    "team identifier",
    "type",
    "item type",
    "kind",
    "disposition",
    "status",
    "state",
    "enabled",
};

std::optional<Key> knownKey(std::string_view key) {
    for (std::size_t i = 0; i < kKeyCount; ++i) {
        if (lowersTo(key, kKeyNames[i])) {
            return static_cast<Key>(i);
        }
    }
    return std::nullopt;
}

// One record as its lines are read: the values of the known keys (views into the dump; a later
// line with the same key replaces the earlier one), and whether it holds any property at all.
struct Record {
    std::array<std::string_view, kKeyCount> values{};
    bool holdsAny = false;

    [[nodiscard]] std::string_view firstOf(std::initializer_list<Key> keys) const {
        for (const Key key : keys) {
            if (!values[key].empty()) {
                return values[key];
            }
        }
        return {};
    }
};

// Reads the dump's records in order, calling onRecord with each record that holds a property.
template <typename OnRecord> void forEachRecord(std::string_view dump, const OnRecord& onRecord) {
    Record current;
    bool inRecord = false;
    const auto close = [&] {
        if (inRecord && current.holdsAny) {
            onRecord(current);
        }
        current = Record{};
    };
    for (std::size_t start = 0; start <= dump.size();) {
        const std::size_t end = lineEnd(dump, start);
        const std::string_view line = trimSpacesAndTabs(dump.substr(start, end - start));
        start = end == dump.size() ? end + 1 : end + breakLengthAt(dump, end);
        if (line.empty()) {
            continue;
        }
        if (isRecordHeader(line)) {
            close();
            inRecord = true;
            continue;
        }
        if (!inRecord || line == "}" || line == "Properties: {") {
            continue;
        }
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        const std::string_view key = trimByte(trimSpacesAndTabs(line.substr(0, colon)), '"');
        std::string_view value = trimByte(trimSpacesAndTabs(line.substr(colon + 1)), '"');
        if (value == "{") {
            value = {};
        }
        if (key.empty() || value.empty() || lowersTo(value, "(null)")) {
            continue;
        }
        current.holdsAny = true;
        if (const auto known = knownKey(key)) {
            current.values[*known] = value;
        }
    }
    close();
}

// Whether text lowered holds part (ASCII, lower case), told without a lowered copy of text, which
// may be most of a dump: ASCII letters lower to ASCII letters, and the only other characters that
// lower to any ASCII letter (the Kelvin sign to "k", and a capital I with a dot above to an "i"
// followed by a combining dot) give none of the letter runs looked for here.
bool holdsLowered(std::string_view text, std::string_view part) {
    const auto lowerAscii = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::search(text.begin(), text.end(), part.begin(), part.end(),
                       [&](char a, char b) { return lowerAscii(a) == b; }) != text.end();
}

std::optional<bool> enabledState(const Record& record, std::string_view disposition) {
    if (holdsLowered(disposition, "enabled") || holdsLowered(disposition, "allowed")) {
        return !(holdsLowered(disposition, "disabled") || holdsLowered(disposition, "not allowed"));
    }
    if (const std::string_view enabled = record.values[kEnabled]; !enabled.empty()) {
        return lowersTo(enabled, "1") || lowersTo(enabled, "true") || lowersTo(enabled, "yes");
    }
    return std::nullopt;
}

// The ids met so far in one dump, for dropping a record whose id came earlier. Each is kept in 8
// bytes, as where its text starts in the dump (its end is found again on its line) or as the
// record number it is: copies of the texts would cost several times the dump. Made once for at
// most capacity ids, it never grows.
class SeenIds {
public:
    SeenIds(std::string_view dump, std::size_t capacity) : m_dump(dump), m_slots(capacity + capacity / 2 + 1, kEmpty) {}

    // Whether id (a value in the dump, or the record number when numberId is set) is met for the
    // first time; it is remembered.
    bool insert(std::string_view id, std::optional<std::size_t> numberId) {
        const std::uint64_t entry =
            numberId ? (kNumberTag | *numberId) : static_cast<std::uint64_t>(id.data() - m_dump.data());
        char digits[24];
        const std::string_view text = textOf(entry, digits);
        std::size_t slot = std::hash<std::string_view>{}(text) % m_slots.size();
        for (; m_slots[slot] != kEmpty; slot = slot + 1 == m_slots.size() ? 0 : slot + 1) {
            char otherDigits[24];
            if (textOf(m_slots[slot], otherDigits) == text) {
                return false;
            }
        }
        m_slots[slot] = entry;
        return true;
    }

private:
    static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};
    static constexpr std::uint64_t kNumberTag = std::uint64_t{1} << 63;

    // The id's text: the record number in decimal, or the value from its start to the end of its
    // line, without the spaces, tabs and double quotes that end it there.
    std::string_view textOf(std::uint64_t entry, char (&digits)[24]) const {
        if ((entry & kNumberTag) != 0) {
            const auto [end, error] = std::to_chars(std::begin(digits), std::end(digits), entry & ~kNumberTag);
            return {digits, static_cast<std::size_t>(end - digits)};
        }
        const auto start = static_cast<std::size_t>(entry);
        std::string_view rest = m_dump.substr(start, lineEnd(m_dump, start) - start);
        while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) {
            rest.remove_suffix(1);
        }
        while (!rest.empty() && rest.back() == '"') {
            rest.remove_suffix(1);
        }
        return rest;
    }

    std::string_view m_dump;
    std::vector<std::uint64_t> m_slots; // at most two in three used
};

// The name a record's item gets: its own, else the last component of its URL; empty when it has
// neither, and it gives no item.
std::string_view nameOf(const Record& record) {
    const std::string_view name = record.firstOf({kDisplayName, kName, kLabel});
    return name.empty() ? PathUtils::lastComponentView(record.firstOf({kUrl, kCachedUrl, kPath})) : name;
}

// text cut to at most maxBytes bytes of whole characters (text is UTF-8), with "…" after it where
// more followed.
std::string cut(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) {
        return std::string(text);
    }
    std::size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return std::string(text.substr(0, end)) + "…";
}

// Calls onItem(number, makeItem) for each record that gives an item, in order: number counts the
// items from 0, and makeItem(maxTextBytes) builds the item, for a caller that needs it, each of its
// texts cut to maxTextBytes (see cut).
template <typename OnItem> void forEachItem(std::string_view dump, const OnItem& onItem) {
    if (!PathUtils::isValidUtf8(dump)) {
        return;
    }
    // Counted first, so that the table of ids is made once to fit: one that grows would hold its
    // old and new slots at once.
    std::size_t named = 0;
    forEachRecord(dump, [&](const Record& record) { named += nameOf(record).empty() ? 0 : 1; });
    SeenIds seen(dump, named);
    std::size_t recordNumber = 0;
    std::size_t itemNumber = 0;
    forEachRecord(dump, [&](const Record& record) {
        const std::size_t number = recordNumber++;
        std::string_view identifier = record.firstOf({kBundleIdentifier, kIdentifier, kUuid, kItemId});
        if (lowersTo(identifier, "unknown developer")) {
            identifier = {};
        }
        const std::string_view url = record.firstOf({kUrl, kCachedUrl, kPath});
        const std::string_view name = nameOf(record);
        if (name.empty()) {
            return;
        }
        std::string_view id = record.values[kUuid];
        if (id.empty()) {
            id = !identifier.empty() ? identifier : url;
        }
        if (!seen.insert(id, id.empty() ? std::optional<std::size_t>(number) : std::nullopt)) {
            return;
        }
        onItem(itemNumber++, [&](std::size_t maxTextBytes) {
            const std::string_view disposition = record.firstOf({kDisposition, kStatus, kState});
            BTMItem item;
            item.id = id.empty() ? std::to_string(number) : cut(id, maxTextBytes);
            item.name = cut(name, maxTextBytes);
            item.developer = cut(record.firstOf({kDeveloperName, kDeveloper, kTeamIdentifier}), maxTextBytes);
            item.type = cut(record.firstOf({kType, kItemType, kKind}), maxTextBytes);
            item.identifier = cut(identifier, maxTextBytes);
            item.url = cut(url, maxTextBytes);
            item.disposition = cut(disposition, maxTextBytes);
            item.enabled = enabledState(record, disposition);
            return item;
        });
    });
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
    forEachItem(dump, [&](std::size_t, const auto& makeItem) { items.push_back(makeItem(dump.size())); });
    return items;
}

DumpSummary summarize(std::string_view dump, std::size_t keep, std::size_t maxTextBytes) {
    DumpSummary summary;
    forEachItem(dump, [&](std::size_t number, const auto& makeItem) {
        if (number < keep) {
            summary.first.push_back(makeItem(maxTextBytes));
        }
        ++summary.count;
    });
    return summary;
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
