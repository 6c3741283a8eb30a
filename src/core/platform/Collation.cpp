#include "platform/Collation.h"

#include "platform/PathUtils.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/ucol.h>
#include <unicode/unistr.h>
#include <utility>

namespace qnt::Collation {

namespace {

int sign(int value) {
    return (value > 0) - (value < 0);
}

int byteCompare(std::string_view a, std::string_view b) {
    return sign(a.compare(b));
}

// A collator configured once; each thread works on its own clone, since ICU promises thread
// safety only for distinct instances.
std::unique_ptr<icu::Collator> makeCollator(bool numeric) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !collator) {
        return nullptr;
    }
    // Secondary strength: letters and accents count, case and width do not.
    collator->setStrength(icu::Collator::SECONDARY);
    collator->setAttribute(UCOL_NUMERIC_COLLATION, numeric ? UCOL_ON : UCOL_OFF, status);
    return U_SUCCESS(status) ? std::move(collator) : nullptr;
}

icu::Collator* collator(bool numeric) {
    static const std::unique_ptr<icu::Collator> numericPrototype = makeCollator(true);
    static const std::unique_ptr<icu::Collator> plainPrototype = makeCollator(false);
    thread_local std::unique_ptr<icu::Collator> numericClone(numericPrototype ? numericPrototype->clone() : nullptr);
    thread_local std::unique_ptr<icu::Collator> plainClone(plainPrototype ? plainPrototype->clone() : nullptr);
    return numeric ? numericClone.get() : plainClone.get();
}

// Nothing when either text is not valid UTF-8 or the collator is unavailable.
std::optional<int> collate(std::string_view a, std::string_view b, bool numeric) {
    if (!PathUtils::isValidUtf8(a) || !PathUtils::isValidUtf8(b)) {
        return std::nullopt;
    }
    icu::Collator* c = collator(numeric);
    if (c == nullptr) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r = c->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                              icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return static_cast<int>(r);
}

} // namespace

int localizedStandardCompare(std::string_view a, std::string_view b) {
    const auto r = collate(a, b, true);
    if (!r) {
        return byteCompare(a, b);
    }
    // Names that differ only in case or width still get a fixed order, so that sorting is stable
    // from run to run; only identical names compare equal.
    return *r != 0 ? *r : byteCompare(a, b);
}

std::string standardSortKey(std::string_view name) {
    std::string key;
    if (icu::Collator* c = collator(true)) {
        const icu::UnicodeString text =
            icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
        uint8_t buffer[256];
        int32_t length = c->getSortKey(text, buffer, sizeof buffer);
        if (length > static_cast<int32_t>(sizeof buffer)) {
            key.resize(static_cast<std::size_t>(length));
            length = c->getSortKey(text, reinterpret_cast<uint8_t*>(key.data()), length);
        } else {
            key.assign(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(std::max(length, 0)));
        }
        // The key ends with its only zero byte, so whichever key ends first sorts first, exactly as
        // the collator compares; equal keys fall through to the bytes that follow.
        key.resize(static_cast<std::size_t>(std::max(length, 0)));
    }
    key.append(name);
    return key;
}

std::string caseFolded(std::string_view text) {
    // Most paths are plain ASCII, whose folding is its lower case: spare them the conversion.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        return PathUtils::toLower(text);
    }
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
        .foldCase(U_FOLD_CASE_DEFAULT)
        .toUTF8String(out);
    return out;
}

int localizedCaseInsensitiveCompare(std::string_view a, std::string_view b) {
    return collate(a, b, false).value_or(byteCompare(a, b));
}

} // namespace qnt::Collation
