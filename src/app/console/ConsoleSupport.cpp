/*
 * Helpers for the console modes: byte counts in decimal units, untrusted text escaped for a
 * terminal or padded to a column width, random UUIDs, temporary paths, and writing and undoing
 * scratch files. printable and fitted walk text one UTF-8 sequence at a time through
 * sequenceLength, where an ill-formed byte stands alone.
 */
#include "app/console/ConsoleSupport.h"

#include "l10n/Formatters.h"
#include "platform/FileWriting.h"
#include "platform/PathUtils.h"
#include "platform/Trash.h"
#include "services/DeletionService.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <system_error>
#include <unistd.h>

namespace qnt::ConsoleSupport {

// Units are 1000 apart; each value is rounded to its unit's decimals and trailing zeros are
// dropped. So 999 gives "999 B", a negative count "0 B", 1,500 "2 KB" and 1,234,567 "1.2 MB".
std::string byteCount(std::int64_t bytes) {
    if (bytes < 1000) {
        return std::to_string(std::max<std::int64_t>(bytes, 0)) + " B";
    }
    struct Unit {
        const char* name;
        double divisor;
        int decimals;
    };
    static constexpr std::array<Unit, 5> units{{
        {"KB", 1e3, 0},
        {"MB", 1e6, 1},
        {"GB", 1e9, 2},
        {"TB", 1e12, 2},
        {"PB", 1e15, 2},
    }};
    for (std::size_t i = 0; i < units.size(); ++i) {
        const Unit& unit = units[i];
        const double scale = std::pow(10.0, unit.decimals);
        const auto scaled = static_cast<std::int64_t>(std::llround(static_cast<double>(bytes) / unit.divisor * scale));
        const auto whole = static_cast<std::int64_t>(scale);
        // A value that rounds up to 1,000 of this unit is shown in the next one.
        if (scaled >= 1000 * whole && i + 1 < units.size()) {
            continue;
        }
        std::string text = std::to_string(scaled / whole);
        if (unit.decimals > 0) {
            // The remainder is padded to the unit's decimals: 1,050,000,000 in GB is 105
            // hundredths, which reads "1.05".
            std::string fraction = std::to_string(scaled % whole);
            fraction.insert(0, static_cast<std::size_t>(unit.decimals) - fraction.size(), '0');
            while (!fraction.empty() && fraction.back() == '0') {
                fraction.pop_back();
            }
            if (!fraction.empty()) {
                text += "." + fraction;
            }
        }
        return text + " " + unit.name;
    }
    return {};
}

namespace {

// The length of the well-formed UTF-8 sequence at the start of text; 0 for a stray byte.
std::size_t sequenceLength(std::string_view text) {
    // Callers pass non-empty text. The lead byte's high bits give the length; a continuation or
    // bad lead byte, a sequence cut short, or one that PathUtils::isValidUtf8 rejects gives 0.
    const auto lead = static_cast<unsigned char>(text.front());
    const std::size_t length = lead < 0x80           ? 1
                               : (lead >> 5) == 0x6  ? 2
                               : (lead >> 4) == 0xE  ? 3
                               : (lead >> 3) == 0x1E ? 4
                                                     : 0;
    if (length == 0 || length > text.size() || !PathUtils::isValidUtf8(text.substr(0, length))) {
        return 0;
    }
    return length;
}

// The code point of one well-formed UTF-8 sequence.
char32_t codePoint(std::string_view sequence) {
    // Each continuation byte adds six bits: C3 A9 gives (0x03 << 6) | 0x29, which is U+00E9.
    const auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(sequence[i])); };
    switch (sequence.size()) {
    case 1:
        return byte(0);
    case 2:
        return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
    case 3:
        return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
    default:
        return (byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
    }
}

void appendHex(std::string& out, std::string_view prefix, unsigned value, int digits) {
    static constexpr char hex[] = "0123456789ABCDEF";
    out += prefix;
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
        out += hex[(value >> shift) & 0xF];
    }
}

} // namespace

// Passes well-formed text through except the characters a terminal acts on or hides. C0 controls
// and DEL (newline, return and tab as their usual escapes), C1 controls and whatever
// invisibleCharacterName names become escapes, and an ill-formed byte becomes \x with two hex
// digits.
std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const std::size_t length = sequenceLength(text);
        const auto lead = static_cast<unsigned char>(text.front());
        if (length == 0) {
            appendHex(out, "\\x", lead, 2);
            text.remove_prefix(1);
            continue;
        }
        if (length == 1 && (lead < 0x20 || lead == 0x7F)) {
            switch (lead) {
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                appendHex(out, "\\x", lead, 2);
            }
        } else if (length == 2 && lead == 0xC2 && static_cast<unsigned char>(text[1]) < 0xA0) {
            appendHex(out, "\\u", static_cast<unsigned char>(text[1]), 4); // U+0080 to U+009F
        } else if (const char32_t point = codePoint(text.substr(0, length)); invisibleCharacterName(point)) {
            appendHex(out, "\\u", static_cast<unsigned>(point), 4); // all of them below U+10000
        } else {
            out.append(text.substr(0, length));
        }
        text.remove_prefix(length);
    }
    return out;
}

// Always returns width columns: a four-byte sequence takes two columns, anything else one, and
// spaces fill the rest. Text is cut only between sequences, so width 5 with "ab" gives "ab" and
// three spaces, and width 2 with "a" and a four-byte character gives "a" and one space.
std::string fitted(std::string_view text, std::size_t width) {
    std::string out;
    std::size_t units = 0;
    std::size_t i = 0;
    while (i < text.size() && units < width) {
        // A stray byte stands for one unit.
        const std::size_t length = std::max<std::size_t>(sequenceLength(text.substr(i)), 1);
        const std::size_t need = length == 4 ? 2 : 1;
        if (units + need > width) {
            break;
        }
        out.append(text.substr(i, length));
        units += need;
        i += length;
    }
    out.append(width - units, ' ');
    return out;
}

// A random version-4 UUID in upper-case hex, grouped 8-4-4-4-12. Each thread seeds its own
// generator once, and two 64-bit draws fill the 16 bytes, low byte first, before the version and
// variant bits are set.
std::string newUuid() {
    static thread_local std::mt19937_64 engine{std::random_device{}()};
    std::array<unsigned char, 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); i += 8) {
        const std::uint64_t value = engine();
        for (std::size_t j = 0; j < 8; ++j) {
            bytes[i + j] = static_cast<unsigned char>(value >> (8 * j));
        }
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text += '-';
        }
        text += hex[bytes[i] >> 4];
        text += hex[bytes[i] & 0x0F];
    }
    return text;
}

std::string temporaryPath(std::string_view name) {
    const char* variable = std::getenv("TMPDIR");
    // An unset or empty TMPDIR gives /tmp; a relative one is made absolute against the current
    // directory, or kept as given when that fails.
    std::string folder = variable != nullptr && *variable != '\0' ? variable : "/tmp";
    if (!folder.starts_with("/")) {
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(folder, error);
        folder = error ? folder : absolute.string();
    }
    return PathUtils::appending(folder, name);
}

std::string protectedPlaceNote(const std::string& path) {
    // Empty when DeletionService::judgePlace finds no reason against the path; otherwise a note
    // naming the path's folder, escaped by printable.
    if (!DeletionService::judgePlace(path).reason) {
        return {};
    }
    return "（临时目录 " + printable(PathUtils::deletingLastComponent(path)) + " 是受保护的位置）";
}

std::optional<std::string> writeBytes(const std::string& path, std::string_view bytes) {
    return FileWriting::replaceFileContent(path, bytes);
}

std::optional<std::string> writeFilled(const std::string& path, std::size_t size, unsigned char value) {
    return writeBytes(path, std::string(size, static_cast<char>(value)));
}

void putBackFromTrash(const DeletionOutcome& outcome, const std::string& original) {
    if (outcome.trashedURL) {
        std::error_code error;
        std::filesystem::rename(*outcome.trashedURL, original, error);
        // The Trash's info file is removed only once the item is back in place; a failed rename
        // leaves both where they are.
        if (!error) {
            std::filesystem::remove(Trash::infoFileFor(*outcome.trashedURL), error);
        }
    }
    // Innermost first; rmdir leaves a folder that holds anything, someone else's items included.
    for (auto folder = outcome.madeTrashFolders.rbegin(); folder != outcome.madeTrashFolders.rend(); ++folder) {
        (void)::rmdir(folder->c_str());
    }
}

} // namespace qnt::ConsoleSupport
