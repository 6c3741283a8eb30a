#include "l10n/Formatters.h"

#include "l10n/L10n.h"
#include "platform/UnicodeText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <unicode/datefmt.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>
#include <utility>

namespace qnt {

std::string formattedBytesShort(std::int64_t bytes) {
    // The unit is chosen on the exact integer, so 999,999 bytes read "1000 KB".
    if (bytes <= 999) {
        return std::to_string(bytes) + " B";
    }
    const auto value = static_cast<double>(bytes);
    if (bytes <= 999'999) {
        return formatText("%.0f KB", {value / 1e3});
    }
    if (bytes <= 999'999'999) {
        return formatText("%.1f MB", {value / 1e6});
    }
    if (bytes <= 999'999'999'999) {
        return formatText("%.2f GB", {value / 1e9});
    }
    return formatText("%.2f TB", {value / 1e12});
}

std::string formattedCount(std::int64_t count) {
    // Through the unsigned magnitude, so that the most negative value has one too.
    const std::uint64_t magnitude =
        count < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(count) : static_cast<std::uint64_t>(count);
    const std::string digits = std::to_string(magnitude);
    std::string result = count < 0 ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            result += ',';
        }
        result += digits[i];
    }
    return result;
}

namespace {

// 400 Gregorian years: whole days and whole weeks, after which the calendar repeats.
constexpr std::int64_t kCycleSeconds = 146'097LL * 86'400;
// How far from 1970 a moment is handed to the calendar as it is: about 100,000 years, where a
// double still holds every millisecond and the calendar still counts.
constexpr std::int64_t kCalendarReach = 250 * kCycleSeconds;

// The pattern with its year field replaced by the given text, quoted.
icu::UnicodeString withYear(const icu::UnicodeString& pattern, const icu::UnicodeString& year) {
    icu::UnicodeString out;
    bool quoted = false;
    bool yearDone = false;
    for (std::int32_t i = 0; i < pattern.length(); ++i) {
        const char16_t c = pattern.charAt(i);
        if (c == u'\'') {
            quoted = !quoted;
        } else if (!quoted && (c == u'y' || c == u'u')) {
            if (!yearDone) {
                out.append(u'\'').append(year).append(u'\'');
                yearDone = true;
            }
            continue;
        }
        out.append(c);
    }
    return out;
}

// A formatter of one style, made for the language in force and kept while it stays in force.
struct MomentFormat {
    explicit MomentFormat(icu::DateFormat::EStyle style) : timeStyle(style) {}

    icu::DateFormat::EStyle timeStyle;
    std::string code;
    std::unique_ptr<icu::SimpleDateFormat> formatter;
    std::unique_ptr<icu::Calendar> calendar;
    icu::UnicodeString pattern;
};

// The medium date, followed by the time in the format's time style when it has one.
std::string formattedMoment(const FileTime& when, MomentFormat& format) {
    auto& [timeStyle, formatterCode, formatter, calendar, pattern] = format;
    const std::string code = L10n::effectiveCode();
    if (!formatter || code != formatterCode) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Locale locale = icu::Locale::forLanguageTag(code, status);
        std::unique_ptr<icu::DateFormat> made(icu::DateFormat::createDateTimeInstance(
            icu::DateFormat::kMedium, timeStyle, U_SUCCESS(status) ? locale : icu::Locale::getRoot()));
        formatter.reset(dynamic_cast<icu::SimpleDateFormat*>(made.get()));
        if (formatter) {
            made.release();
            // stat counts days in the Gregorian calendar all the way back; the calendar's own
            // switch to the Julian one in 1582 would show earlier days ten or more days off.
            if (auto* gregorian = dynamic_cast<const icu::GregorianCalendar*>(formatter->getCalendar())) {
                std::unique_ptr<icu::GregorianCalendar> proleptic(gregorian->clone());
                UErrorCode changeStatus = U_ZERO_ERROR;
                proleptic->setGregorianChange(-std::numeric_limits<double>::max(), changeStatus);
                formatter->adoptCalendar(proleptic.release());
            }
            calendar.reset(formatter->getCalendar()->clone());
            formatter->toPattern(pattern);
        }
        formatterCode = code;
    }
    if (!formatter || !calendar) {
        return {};
    }
    // A moment farther away is moved by whole 400-year cycles to the edge of that reach (the
    // same day of the year, the same weekday, the same far-off time-zone rule), and its year is
    // written in by hand.
    std::int64_t seconds = when.seconds;
    std::int64_t movedYears = 0;
    if (seconds > kCalendarReach) {
        const std::int64_t cycles = (seconds - kCalendarReach) / kCycleSeconds + 1;
        seconds -= cycles * kCycleSeconds;
        movedYears = cycles * 400;
    } else if (seconds < -kCalendarReach) {
        const std::int64_t cycles = (-kCalendarReach - seconds) / kCycleSeconds + 1;
        seconds += cycles * kCycleSeconds;
        movedYears = -cycles * 400;
    }
    const UDate ms = static_cast<double>(seconds) * 1000.0 + static_cast<double>(when.nanoseconds / 1'000'000);
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(ms, status);
    const std::int64_t year = static_cast<std::int64_t>(calendar->get(UCAL_EXTENDED_YEAR, status)) + movedYears;
    icu::UnicodeString text;
    if (U_FAILURE(status) || (movedYears == 0 && year >= 1)) {
        formatter->format(ms, text);
    } else {
        // The year as stat writes it (year 0 before year 1, then -1...), not the era's own
        // count, which without its era would read as a year after Christ.
        icu::UnicodeString yearText;
        formatter->getNumberFormat()->format(static_cast<int64_t>(year), yearText);
        formatter->applyPattern(withYear(pattern, yearText));
        formatter->format(ms, text);
        formatter->applyPattern(pattern);
    }
    std::string out;
    text.toUTF8String(out);
    return out;
}

} // namespace

std::string formattedDate(const FileTime& when) {
    // Making a formatter costs far more than using one, and a list paints a date per row.
    thread_local MomentFormat format(icu::DateFormat::kNone);
    return formattedMoment(when, format);
}

std::string formattedDateTime(const FileTime& when) {
    thread_local MomentFormat format(icu::DateFormat::kShort);
    return formattedMoment(when, format);
}

std::string formattedDuration(double seconds) {
    if (std::isnan(seconds)) {
        seconds = 0; // callers never pass one; a NaN must not reach the integer conversion below
    }
    if (seconds < 1) {
        return L10n::format("%.0f 毫秒", {seconds * 1000});
    }
    if (seconds < 60) {
        return L10n::format("%.1f 秒", {seconds});
    }
    // Whole seconds, truncated; a value beyond 64 bits is held at the largest one.
    const std::int64_t whole = seconds >= 9.2e18 ? INT64_MAX : static_cast<std::int64_t>(seconds);
    return L10n::format("%@ 分 %@ 秒", {std::to_string(whole / 60), std::to_string(whole % 60)});
}

std::string figureText(std::string figure, bool lowerBound) {
    return lowerBound ? L10n::format("至少 %@", {std::move(figure)}) : figure;
}

const char* invisibleCharacterName(char32_t c) {
    switch (c) {
    case 0x061C:
        return "ALM";
    case 0x200B:
        return "ZWSP";
    case 0x200C:
        return "ZWNJ";
    case 0x200D:
        return "ZWJ";
    case 0x200E:
        return "LRM";
    case 0x200F:
        return "RLM";
    case 0x202A:
        return "LRE";
    case 0x202B:
        return "RLE";
    case 0x202C:
        return "PDF";
    case 0x202D:
        return "LRO";
    case 0x202E:
        return "RLO";
    case 0x2060:
        return "WJ";
    case 0x2066:
        return "LRI";
    case 0x2067:
        return "RLI";
    case 0x2068:
        return "FSI";
    case 0x2069:
        return "PDI";
    case 0xFEFF:
        return "BOM";
    default:
        return nullptr;
    }
}

namespace {

// Whether c is a letter or digit written right to left, which would carry the parts of a path
// around it along in its direction.
bool runsRightToLeft(UChar32 c) {
    const UCharDirection direction = u_charDirection(c);
    return direction == U_RIGHT_TO_LEFT || direction == U_RIGHT_TO_LEFT_ARABIC || direction == U_ARABIC_NUMBER;
}

// Of a strong letter, whether it is written right to left; nothing for a character without a
// direction of its own (digits, punctuation, marks, pictures).
std::optional<bool> strongDirection(UChar32 c) {
    switch (u_charDirection(c)) {
    case U_LEFT_TO_RIGHT:
        return false;
    case U_RIGHT_TO_LEFT:
    case U_RIGHT_TO_LEFT_ARABIC:
        return true;
    default:
        return std::nullopt;
    }
}

} // namespace

std::string oneLineText(std::string_view bytes, EdgeSpaces edges) {
    std::string shown;
    shown.reserve(bytes.size());
    constexpr UChar32 kSpaceMark = 0x2423; // ␣
    constexpr std::string_view kLeftToRightIsolate = "\u2066";
    constexpr std::string_view kRightToLeftIsolate = "\u2067";
    constexpr std::string_view kIsolateEnd = "\u2069";
    bool leading = edges == EdgeSpaces::marked;
    // The spaces seen since the last other character: where they start in shown, and how many.
    std::size_t runStart = 0;
    std::size_t runLength = 0;
    // The name being shown (the path's part since its last "/"): where it starts in shown, whether
    // it holds a character written right to left, and the direction of its first strong letter.
    std::size_t nameStart = 0;
    bool rightToLeft = false;
    std::optional<bool> startsRightToLeft;
    const auto appendPoint = [&shown](UChar32 c) {
        // Every point appended here is a valid scalar value, and the buffer holds the longest.
        char buffer[U8_MAX_LENGTH];
        int32_t length = 0;
        U8_APPEND_UNSAFE(buffer, length, c);
        shown.append(buffer, static_cast<std::size_t>(length));
    };
    // In angle brackets, which no name shared with Windows holds, and which read as brackets in any
    // font (the mathematical ones pass for parentheses in small type).
    const auto appendName = [&shown](std::string_view name) {
        shown += '<';
        shown += name;
        shown += '>';
    };
    const auto endName = [&] {
        if (rightToLeft) {
            shown.insert(nameStart, startsRightToLeft.value_or(false) ? kRightToLeftIsolate : kLeftToRightIsolate);
            shown += kIsolateEnd;
        }
    };
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    // Names and paths are far below 2 GiB; a longer text is shown only up to that point.
    const auto size = static_cast<int32_t>(std::min<std::size_t>(bytes.size(), INT32_MAX));
    for (int32_t i = 0; i < size;) {
        // Printable ASCII other than the space shows as it is and is written left to right: a run
        // of it is taken whole, without the character database, so that a path thousands of levels
        // deep is made ready to show in a fraction of the time. Its first "/" ends the name before
        // it, its last one starts the name after it.
        const auto plain = [](uint8_t byte) { return byte > 0x20 && byte < 0x7F; };
        if (plain(data[i])) {
            int32_t end = i + 1;
            while (end < size && plain(data[end])) {
                ++end;
            }
            const std::string_view run = bytes.substr(static_cast<std::size_t>(i), static_cast<std::size_t>(end - i));
            // An ASCII letter is a strong letter written left to right.
            const auto firstStrong = [&startsRightToLeft](std::string_view part) {
                const bool letter = std::any_of(part.begin(), part.end(), [](char byte) {
                    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
                });
                if (!startsRightToLeft && letter) {
                    startsRightToLeft = false;
                }
            };
            if (const std::size_t last = run.rfind('/'); last != std::string_view::npos) {
                const std::size_t first = run.find('/');
                shown.append(run.substr(0, first));
                firstStrong(run.substr(0, first));
                endName();
                shown.append(run.substr(first, last + 1 - first));
                nameStart = shown.size();
                rightToLeft = false;
                startsRightToLeft.reset();
                shown.append(run.substr(last + 1));
                firstStrong(run.substr(last + 1));
            } else {
                shown.append(run);
                firstStrong(run);
            }
            leading = false;
            runLength = 0;
            i = end;
            continue;
        }
        const int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(data, i, size, c);
        if (c == '/') {
            endName();
        }
        const bool space = c >= 0 && u_charType(c) == U_SPACE_SEPARATOR;
        if (space && leading) {
            appendPoint(kSpaceMark);
            continue;
        }
        leading = false;
        if (space) {
            runStart = runLength == 0 ? shown.size() : runStart;
            ++runLength;
        } else {
            runLength = 0;
        }
        const char* invisible = c >= 0 ? invisibleCharacterName(static_cast<char32_t>(c)) : nullptr;
        if (invisible != nullptr && UnicodeText::joinerDrawsWithText(bytes, static_cast<std::size_t>(start))) {
            invisible = nullptr;
        }
        if (c < 0) {
            static constexpr char kHex[] = "0123456789ABCDEF";
            // Each byte of the ill-formed part by its value: bytes that differ read differently.
            for (int32_t at = start; at < i; ++at) {
                appendName(std::string{kHex[data[at] >> 4], kHex[data[at] & 0xF]});
            }
        } else if (c == '\n' || c == '\r' || c == 0x85 || c == 0x2028 || c == 0x2029) {
            appendPoint(0x23CE); // ⏎
        } else if (c == '\t') {
            appendPoint(0x21E5); // ⇥
        } else if (c < 0x20) {
            appendPoint(0x2400 + c); // the control pictures: ␀ … ␟
        } else if (c == 0x7F) {
            appendPoint(0x2421); // ␡
        } else if (c >= 0x80 && c <= 0x9F) {
            appendPoint(0x2370); // ⍰: the C1 controls have no pictures of their own
        } else if (invisible != nullptr) {
            appendName(invisible);
        } else {
            rightToLeft = rightToLeft || runsRightToLeft(c);
            if (!startsRightToLeft) {
                startsRightToLeft = strongDirection(c);
            }
            shown.append(bytes.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
        }
        if (c == '/') {
            nameStart = shown.size();
            rightToLeft = false;
            startsRightToLeft.reset();
        }
    }
    if (edges == EdgeSpaces::marked && runLength > 0) {
        shown.resize(runStart);
        for (; runLength > 0; --runLength) {
            appendPoint(kSpaceMark);
        }
    }
    endName();
    return shown;
}

} // namespace qnt
