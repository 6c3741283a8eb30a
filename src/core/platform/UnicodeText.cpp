#include "platform/UnicodeText.h"

#include "platform/PathUtils.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>
#include <unicode/utext.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace qnt::UnicodeText {

std::string lowercasedLossy(std::string_view bytes) {
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(bytes.data(), static_cast<int32_t>(bytes.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

std::string lowercased(std::string_view text) {
    if (!PathUtils::isValidUtf8(text)) {
        return PathUtils::toLower(text);
    }
    bool ascii = true;
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        return PathUtils::toLower(text);
    }
    return lowercasedLossy(text);
}

std::string trimmed(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t begin = 0;
    while (begin < length) {
        int32_t next = begin;
        UChar32 c = 0;
        U8_NEXT(bytes, next, length, c);
        if (c < 0 || !u_isUWhiteSpace(c)) {
            break;
        }
        begin = next;
    }
    int32_t end = length;
    while (end > begin) {
        int32_t previous = end;
        UChar32 c = 0;
        U8_PREV(bytes, begin, previous, c);
        if (c < 0 || !u_isUWhiteSpace(c)) {
            break;
        }
        end = previous;
    }
    return std::string(text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin)));
}

std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    for (char c : text) {
        // Every byte that does not continue a sequence starts a character (stray bytes count alone).
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++count;
        }
    }
    return count;
}

std::vector<std::string> split(std::string_view text, std::string_view separators) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = text.find_first_of(separators, start);
        const std::size_t stop = end == std::string_view::npos ? text.size() : end;
        if (stop > start) {
            pieces.emplace_back(text.substr(start, stop - start));
        }
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    return pieces;
}

namespace {

constexpr UChar32 kZeroWidthJoiner = 0x200D;
constexpr UChar32 kZeroWidthNonJoiner = 0x200C;

bool isJoiner(UChar32 c) {
    return c == kZeroWidthJoiner || c == kZeroWidthNonJoiner;
}

// A virama that joins the letter after it to the one before (a conjunct, a half form), or an
// invisible stacker (Myanmar, Khmer): not the killers that only silence a vowel and show as marks.
bool isLinker(UChar32 c) {
    const auto category = static_cast<UIndicSyllabicCategory>(u_getIntPropertyValue(c, UCHAR_INDIC_SYLLABIC_CATEGORY));
    return category == U_INSC_VIRAMA || category == U_INSC_INVISIBLE_STACKER;
}

bool sameScript(UChar32 a, UChar32 b) {
    UErrorCode status = U_ZERO_ERROR;
    const UScriptCode first = uscript_getScript(a, &status);
    const UScriptCode second = uscript_getScript(b, &status);
    return U_SUCCESS(status) && first == second && first != USCRIPT_COMMON && first != USCRIPT_INHERITED;
}

UJoiningType joiningType(UChar32 c) {
    return c < 0 ? U_JT_NON_JOINING : static_cast<UJoiningType>(u_getIntPropertyValue(c, UCHAR_JOINING_TYPE));
}

// Whether a joiner between before and after joins two pictures of one emoji ("🧑‍💻"): before is a
// picture, a skin tone or the emoji presentation selector ending one, and after is a picture.
bool joinsEmoji(UChar32 before, UChar32 after) {
    const bool endsPicture = before >= 0 && (u_hasBinaryProperty(before, UCHAR_EXTENDED_PICTOGRAPHIC) ||
                                             u_hasBinaryProperty(before, UCHAR_EMOJI_MODIFIER) || before == 0xFE0F);
    return endsPicture && after >= 0 && u_hasBinaryProperty(after, UCHAR_EXTENDED_PICTOGRAPHIC);
}

} // namespace

bool joinerDrawsWithText(std::string_view text, std::size_t at) {
    const auto* data = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(std::min<std::size_t>(text.size(), INT32_MAX));
    if (at >= static_cast<std::size_t>(length)) {
        return false;
    }
    int32_t next = static_cast<int32_t>(at);
    UChar32 joiner = 0;
    U8_NEXT(data, next, length, joiner);
    if (!isJoiner(joiner)) {
        return false;
    }
    const auto pointBefore = [&](int32_t& position) {
        UChar32 c = -1;
        if (position > 0) {
            U8_PREV(data, 0, position, c);
        }
        return c;
    };
    const auto pointAfter = [&](int32_t& position) {
        UChar32 c = -1;
        if (position < length) {
            U8_NEXT(data, position, length, c);
        }
        return c;
    };
    int32_t back = static_cast<int32_t>(at);
    const UChar32 before = pointBefore(back);
    int32_t forward = next;
    const UChar32 after = pointAfter(forward);
    if (joiner == kZeroWidthJoiner && joinsEmoji(before, after)) {
        return true;
    }
    if (before >= 0 && isLinker(before)) {
        // A joiner asks for a half form, a stacked letter or a chillu; a non-joiner keeps two letters
        // from becoming one, which matters only where a letter of the script follows.
        return joiner == kZeroWidthJoiner || (after >= 0 && u_isalpha(after) && sameScript(before, after));
    }
    if (after >= 0 && isLinker(after) && before >= 0 && u_isalpha(before) && sameScript(before, after)) {
        return true; // the forms of a letter before its virama (Devanagari's eyelash ra)
    }
    // Marks between a letter and the joiner take no part in joining.
    UChar32 base = before;
    while (base >= 0 && joiningType(base) == U_JT_TRANSPARENT) {
        base = pointBefore(back);
    }
    UChar32 following = after;
    while (following >= 0 && joiningType(following) == U_JT_TRANSPARENT) {
        following = pointAfter(forward);
    }
    const UJoiningType left = joiningType(base);
    const UJoiningType right = joiningType(following);
    const bool joinsForward = left == U_JT_DUAL_JOINING || left == U_JT_LEFT_JOINING || left == U_JT_JOIN_CAUSING;
    const bool joinsBack = right == U_JT_DUAL_JOINING || right == U_JT_RIGHT_JOINING || right == U_JT_JOIN_CAUSING;
    // A non-joiner shows where it parts two letters that would join; a joiner where it joins a
    // letter to what it would not join otherwise.
    return joiner == kZeroWidthNonJoiner ? joinsForward && joinsBack : joinsForward != joinsBack;
}

namespace {

UChar32 pointBeforeUnit(std::u16string_view text, std::size_t at) {
    if (at == 0) {
        return -1;
    }
    auto position = static_cast<int32_t>(at);
    UChar32 c = 0;
    U16_PREV(text.data(), 0, position, c);
    return c;
}

UChar32 pointAtUnit(std::u16string_view text, std::size_t at) {
    if (at >= text.size()) {
        return -1;
    }
    auto position = static_cast<int32_t>(at);
    UChar32 c = 0;
    U16_NEXT(text.data(), position, static_cast<int32_t>(text.size()), c);
    return c;
}

struct CloseText {
    void operator()(UText* text) const { utext_close(text); }
};

} // namespace

bool isClusterBoundary(std::u16string_view text, std::size_t at) {
    if (at == 0 || at == text.size()) {
        return true;
    }
    if (at > text.size() || text.size() > INT32_MAX) {
        return false;
    }
    // One character iterator for each thread, made once: making one loads the break rules.
    thread_local const std::unique_ptr<icu::BreakIterator> characters = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    if (characters) {
        UErrorCode status = U_ZERO_ERROR;
        const std::unique_ptr<UText, CloseText> shown(
            utext_openUChars(nullptr, text.data(), static_cast<int64_t>(text.size()), &status));
        if (U_SUCCESS(status)) {
            characters->setText(shown.get(), status);
        }
        if (U_SUCCESS(status) && !characters->isBoundary(static_cast<int32_t>(at))) {
            return false;
        }
    } else if (U16_IS_TRAIL(text[at]) && U16_IS_LEAD(text[at - 1])) {
        return false;
    }
    UChar32 before = pointBeforeUnit(text, at);
    if (before >= 0 && u_hasBinaryProperty(before, UCHAR_LOGICAL_ORDER_EXCEPTION)) {
        return false; // a vowel written before the letter it follows in speech
    }
    if (isJoiner(before)) {
        before = pointBeforeUnit(text, at - 1);
    }
    const UChar32 after = pointAtUnit(text, at);
    // Unicode's clusters part a few spacing vowels and signs from their letter (Myanmar's "ါ", "း"):
    // cut off, such a mark is drawn on a dotted circle.
    if (after >= 0 && (U_GET_GC_MASK(after) & U_GC_M_MASK) != 0 && before >= 0 && !u_iscntrl(before)) {
        return false;
    }
    return !(before >= 0 && isLinker(before) && after >= 0 && u_isalpha(after) && sameScript(before, after));
}

bool isEmojiCluster(std::u16string_view cluster) {
    const auto length = static_cast<int32_t>(std::min<std::size_t>(cluster.size(), INT32_MAX));
    UChar32 first = -1;
    bool joined = false;
    for (int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U16_NEXT(cluster.data(), i, length, c);
        if (first < 0) {
            first = c;
        }
        if (c == 0xFE0E) {
            return false; // the text presentation selector asks for the picture as a letter
        }
        if (c == 0xFE0F || c == 0x20E3 || (c >= 0x1F1E6 && c <= 0x1F1FF) || (c >= 0xE0020 && c <= 0xE007F) ||
            u_hasBinaryProperty(c, UCHAR_EMOJI_MODIFIER)) {
            return true;
        }
        joined = joined || c == kZeroWidthJoiner;
    }
    return first >= 0 && (u_hasBinaryProperty(first, UCHAR_EMOJI_PRESENTATION) ||
                          (joined && u_hasBinaryProperty(first, UCHAR_EXTENDED_PICTOGRAPHIC)));
}

} // namespace qnt::UnicodeText
