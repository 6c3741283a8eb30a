// Parsers of the system tools' outputs and the application matchers of the extensions inventory.
// Tool output is untrusted text: every parser takes linear time and reads nothing past its input.
#include "services/ExtensionsScanner.h"

#include "platform/Collation.h"
#include "platform/PathUtils.h"
#include "platform/UnicodeText.h"
#include "services/InventoryText.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qnt {

using namespace InventoryText;

// The state is lower-cased first, so either phrase matches in any letter case; a state containing
// neither counts as not pending.
bool SystemExtensionInfo::isPendingUninstall() const {
    std::string lower = UnicodeText::lowercased(state);
    return contains(lower, "waiting to uninstall") || contains(lower, "terminated");
}

namespace ExtensionsScanner {
namespace {

// Splits on every separator and keeps empty parts, so n separators give n+1 parts: "a\n\nb" yields
// "a", "", "b", and a trailing separator yields a final empty part. Each find resumes past the
// previous hit, so the text is scanned once.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t pos = text.find(separator); pos != std::string_view::npos; pos = text.find(separator, start)) {
        parts.push_back(text.substr(start, pos - start));
        start = pos + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

// A decimal integer with an optional sign; nothing when the text is not one or it does not fit.
std::optional<std::int64_t> parseInteger(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint64_t magnitude = 0;
    // The negative bound is one larger because the magnitude of INT64_MIN is 2^63, which only a
    // negative value can reach.
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        auto digit = static_cast<std::uint64_t>(c - '0');
        // Checks before multiplying. With limit 2^63 - 1 and magnitude 922337203685477580, digit 7
        // passes ((limit - 7) / 10 equals the magnitude) but digit 8 fails, so the accumulator
        // never wraps.
        if (magnitude > (limit - digit) / 10) {
            return std::nullopt;
        }
        magnitude = magnitude * 10 + digit;
    }
    if (negative) {
        // 2^63 cannot be negated as a signed value, so it maps straight to INT64_MIN; every
        // smaller magnitude fits before negation.
        return magnitude == (std::uint64_t{1} << 63) ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
    }
    return static_cast<std::int64_t>(magnitude);
}

// The identifier run of the kernel-extension matcher: ASCII letters, digits, dot, underscore and
// hyphen; any non-ASCII byte ends the run.
bool isBundleIDChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

} // namespace

// The launchd job list.

LaunchJobTable parseLaunchctlList(std::string_view output) {
    LaunchJobTable table;
    // Output that is not valid UTF-8 yields an empty table rather than partial rows.
    if (!PathUtils::isValidUtf8(output)) {
        return table;
    }
    // Blank lines are dropped before indexing, so index 0 is the first non-empty line, which the
    // loop below skips as the column header.
    std::vector<std::string_view> lines;
    for (std::string_view line : split(output, '\n')) {
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::vector<std::string_view> columns;
        std::size_t pos = 0;
        // Columns are runs of non-blank characters split on spaces and tabs; runs of blanks
        // collapse, so no column is empty.
        while (pos < lines[i].size()) {
            std::size_t start = lines[i].find_first_not_of(" \t", pos);
            if (start == std::string_view::npos) {
                break;
            }
            std::size_t end = std::min(lines[i].find_first_of(" \t", start), lines[i].size());
            columns.push_back(lines[i].substr(start, end - start));
            pos = end;
        }
        if (columns.size() < 3) {
            continue;
        }
        LaunchJobStatus status;
        // A "-" in the first column means no process: pid stays unset, which callers read as not
        // running.
        if (columns[0] != "-") {
            status.pid = std::string(columns[0]);
        }
        // An unparsable exit status becomes 0.
        status.lastExitStatus = parseInteger(columns[1]).value_or(0);
        std::string label(columns[2]);
        // Columns after the third are rejoined with single spaces, so a label with blanks
        // survives, though blank runs inside it shrink to one space. Example: "12 0 my job" gives
        // pid "12", status 0, label "my job".
        for (std::size_t c = 3; c < columns.size(); ++c) {
            label += ' ';
            label += columns[c];
        }
        // A repeated label overwrites the earlier row, so the last line for a label wins.
        table[label] = status;
    }
    return table;
}

// Application matching.

const InstalledApp* matchApp(std::string_view bundleID, const std::vector<InstalledApp>& apps) {
    // An empty ID would otherwise claim the first application that has no identifier either.
    if (bundleID.empty()) {
        return nullptr;
    }
    // Comparison is case-insensitive. The first pass looks for an exact match and caches each
    // lower-cased ID; when it falls through it has filled appIDs for every app, which the second
    // pass indexes.
    std::string id = UnicodeText::lowercased(bundleID);
    std::vector<std::string> appIDs;
    appIDs.reserve(apps.size());
    for (const InstalledApp& app : apps) {
        appIDs.push_back(UnicodeText::lowercased(app.bundleID));
        if (appIDs.back() == id) {
            return &app;
        }
    }
    // The second pass accepts containment at a dot boundary in either direction: "com.a.b.ext"
    // matches an app "com.a.b", and "com.a" matches an app "com.a.b", but "com.ab" matches
    // neither. The first app in list order wins; apps without an ID are skipped.
    for (std::size_t i = 0; i < apps.size(); ++i) {
        const std::string& appID = appIDs[i];
        if (!appID.empty() && (id.starts_with(appID + ".") || appID.starts_with(id + "."))) {
            return &apps[i];
        }
    }
    return nullptr;
}

// Tries the application owning the job's program path first, then the label, which must equal an
// app's ID or extend it with a dot; unlike matchApp, a label shorter than the app ID never
// matches. Null when neither finds an app.
const InstalledApp* resolveApp(const std::string& program, std::string_view label,
                               const std::vector<InstalledApp>& apps) {
    if (!program.empty()) {
        if (const InstalledApp* owner = AppInventory::owner(program, apps)) {
            return owner;
        }
    }
    std::string lowerLabel = UnicodeText::lowercased(label);
    for (const InstalledApp& app : apps) {
        std::string appID = UnicodeText::lowercased(app.bundleID);
        if (!appID.empty() && (lowerLabel == appID || lowerLabel.starts_with(appID + "."))) {
            return &app;
        }
    }
    return nullptr;
}

// System extensions.

std::vector<SystemExtensionInfo> parseSystemExtensionsList(std::string_view output,
                                                           const std::vector<InstalledApp>& apps) {
    std::vector<SystemExtensionInfo> rows;
    if (!PathUtils::isValidUtf8(output)) {
        return rows;
    }
    // Rows before any section header get this default category.
    std::string category = "系统扩展";
    for (std::string_view line : split(output, '\n')) {
        // A header has every "---" removed, is trimmed and loses any parenthesised suffix: "---
        // net (x) ---" gives " net (x) ", then "net (x)", then "net". Following rows take that
        // category until the next header.
        if (line.starts_with("---")) {
            std::string rest;
            for (std::size_t pos = 0; pos < line.size();) {
                if (line.substr(pos, 3) == "---") {
                    pos += 3;
                } else {
                    rest += line[pos++];
                }
            }
            std::string_view trimmed = trimSpacesAndTabs(rest);
            if (std::size_t paren = trimmed.find('('); paren != std::string_view::npos) {
                trimmed = trimSpacesAndTabs(trimmed.substr(0, paren));
            }
            category = std::string(trimmed);
            continue;
        }
        // Lines without a tab are neither headers nor rows and are skipped.
        if (line.find('\t') == std::string_view::npos) {
            continue;
        }
        std::vector<std::string_view> fields = split(line, '\t');
        for (std::string_view& field : fields) {
            field = trimSpacesAndTabs(field);
        }
        // At least five tab-separated fields are needed; the column header row (first field
        // "enabled") and rows with an empty bundle field are dropped. A sixth field, when present,
        // is the state.
        if (fields.size() < 5 || fields[0] == "enabled" || fields[3].empty()) {
            continue;
        }
        SystemExtensionInfo info;
        std::string_view bundle = fields[3];
        // A trailing parenthesised part of the bundle field is the version: "com.x.y (1.2/3)"
        // gives ID "com.x.y" and version "1.2/3"; without ")" at the end the whole field is the ID
        // and the version stays empty.
        std::size_t open = bundle.rfind('(');
        if (bundle.ends_with(")") && open != std::string_view::npos) {
            info.version = std::string(trimSpacesAndTabs(bundle.substr(open + 1, bundle.size() - open - 2)));
            info.bundleID = std::string(trimSpacesAndTabs(bundle.substr(0, open)));
        } else {
            info.bundleID = std::string(bundle);
        }
        info.state = fields.size() > 5 ? std::string(fields[5]) : std::string();
        info.name = fields[4].empty() ? info.bundleID : std::string(fields[4]);
        info.teamID = std::string(fields[2]);
        // Enabled and active are marked by a "*" anywhere in the first and second fields.
        info.isEnabled = contains(fields[0], "*");
        info.isActive = contains(fields[1], "*");
        // Joining team, bundle ID and version keeps rows of one bundle with different versions
        // distinct; the related list below relies on it.
        info.id = info.teamID + "-" + info.bundleID + "-" + info.version;
        info.category = category;
        rows.push_back(std::move(info));
    }

    // One entry per bundle ID: the enabled, live row wins over rows waiting to go away.
    std::vector<std::string> order;
    // groups holds each bundle ID's row indexes in input order, while order keeps bundle IDs in
    // first-seen order, since the map itself iterates alphabetically.
    std::map<std::string, std::vector<std::size_t>> groups;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto [it, inserted] = groups.try_emplace(rows[i].bundleID);
        if (inserted) {
            order.push_back(rows[i].bundleID);
        }
        it->second.push_back(i);
    }
    std::vector<SystemExtensionInfo> kept;
    kept.reserve(order.size());
    for (const std::string& bundleID : order) {
        const std::vector<std::size_t>& group = groups[bundleID];
        auto pick = [&](auto&& accept) -> std::optional<std::size_t> {
            for (std::size_t i : group) {
                if (accept(rows[i])) {
                    return i;
                }
            }
            return std::nullopt;
        };
        // Preference: the first enabled row not pending uninstall, else the first row not pending,
        // else the group's first row. Example: rows [pending v1, enabled v2] pick v2.
        std::size_t chosen =
            pick([](const SystemExtensionInfo& r) {
                return r.isEnabled && !r.isPendingUninstall();
            }).value_or(pick([](const SystemExtensionInfo& r) { return !r.isPendingUninstall(); }).value_or(group[0]));
        SystemExtensionInfo info = rows[chosen];
        // Each other row of the group with a different id is listed as "version · state", "?"
        // standing for a missing version; rows sharing the chosen id are not listed.
        for (std::size_t i : group) {
            if (rows[i].id != info.id) {
                info.related.push_back((rows[i].version.empty() ? std::string("?") : rows[i].version) + " · " +
                                       rows[i].state);
            }
        }
        if (const InstalledApp* app = matchApp(info.bundleID, apps)) {
            info.appName = app->name;
            info.appPath = app->url;
        }
        kept.push_back(std::move(info));
    }
    // The stable sort keeps first-seen order among names that compare equal.
    std::stable_sort(kept.begin(), kept.end(), [](const SystemExtensionInfo& a, const SystemExtensionInfo& b) {
        return Collation::localizedStandardCompare(a.name, b.name) < 0;
    });
    return kept;
}

// Kernel extensions.

// A hand-written matcher for (com\.[A-Za-z0-9._-]+)\s+\(([^)]*)\) that takes linear time on any
// text: a failed attempt skips the whole identifier run, since every start inside it would fail
// the same way, and the search ends once no ")" is left.
LoadedKernelExtensions parseLoadedKexts(std::string_view output) {
    LoadedKernelExtensions loaded;
    if (!PathUtils::isValidUtf8(output)) {
        return loaded;
    }
    std::size_t pos = 0;
    // Each candidate starts at a literal "com.", and at least one identifier character must follow
    // it.
    while ((pos = output.find("com.", pos)) != std::string_view::npos) {
        std::size_t runEnd = pos + 4;
        while (runEnd < output.size() && isBundleIDChar(output[runEnd])) {
            ++runEnd;
        }
        // With nothing after "com." the search moves on by one byte, so a "com." starting inside
        // this one can still be tried.
        if (runEnd == pos + 4) {
            ++pos;
            continue;
        }
        std::size_t cursor = runEnd;
        // Skips whitespace one code point at a time; decodeAt reports length 0 where no further
        // code point can be read, which ends the loop.
        for (CodePoint cp = decodeAt(output, cursor); cp.length != 0 && isPatternSpace(cp.value);
             cp = decodeAt(output, cursor)) {
            cursor += cp.length;
        }
        // At least one whitespace character and then "(" must follow the run; otherwise the search
        // resumes after the run, since no start inside it could succeed.
        if (cursor == runEnd || cursor >= output.size() || output[cursor] != '(') {
            pos = runEnd;
            continue;
        }
        // Once no ")" remains ahead, no later candidate could match either, so the scan stops.
        std::size_t close = output.find(')', cursor + 1);
        if (close == std::string_view::npos) {
            break;
        }
        std::string bundleID(output.substr(pos, runEnd - pos));
        // IDs under applePrefix are only counted; others go into the third-party set, so
        // duplicates collapse. Example: "com.x.y (2.1)" adds "com.x.y" unless it starts with
        // applePrefix.
        if (bundleID.starts_with(applePrefix)) {
            ++loaded.appleCount;
        } else {
            loaded.thirdParty.insert(std::move(bundleID));
        }
        // Scanning resumes after the closing parenthesis, so text inside it is never searched.
        pos = close + 1;
    }
    return loaded;
}

} // namespace ExtensionsScanner
} // namespace qnt
