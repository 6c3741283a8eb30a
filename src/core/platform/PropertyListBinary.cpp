#include "platform/PropertyListBinary.h"

#include "platform/PathUtils.h"

#include <unicode/unistr.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qnt::PropertyListBinary {
namespace {

constexpr std::string_view kMagic = "bplist00";
constexpr std::size_t kTrailerSize = 32;

// The high half of an object's first byte says its kind.
constexpr unsigned char kFalse = 0x08;
constexpr unsigned char kTrue = 0x09;
constexpr unsigned char kInteger = 0x10;
constexpr unsigned char kReal = 0x23;
constexpr unsigned char kDate = 0x33;
constexpr unsigned char kData = 0x40;
constexpr unsigned char kAscii = 0x50;
constexpr unsigned char kUtf16 = 0x60;
constexpr unsigned char kArray = 0xA0;
constexpr unsigned char kDict = 0xD0;

void appendBigEndian(std::string& out, std::uint64_t value, unsigned width) {
    for (unsigned shift = 8 * width; shift > 0; shift -= 8) {
        out += static_cast<char>((value >> (shift - 8)) & 0xFF);
    }
}

// The fewest of 1, 2, 4 or 8 bytes that hold value; the format knows no other widths.
unsigned widthFor(std::uint64_t value) {
    return value <= 0xFF ? 1 : value <= 0xFFFF ? 2 : value <= 0xFFFFFFFF ? 4 : 8;
}

// An integer object: 1, 2 and 4 bytes are read as unsigned, 8 as signed.
void appendInteger(std::string& out, std::uint64_t bits) {
    const unsigned width = widthFor(bits);
    out += static_cast<char>(kInteger | std::countr_zero(width));
    appendBigEndian(out, bits, width);
}

// The first byte of an object that holds count bytes, characters or references; a count of 15 or
// more follows it as an integer object.
void appendMarker(std::string& out, unsigned char kind, std::uint64_t count) {
    if (count < 0x0F) {
        out += static_cast<char>(kind | count);
        return;
    }
    out += static_cast<char>(kind | 0x0F);
    appendInteger(out, count);
}

std::string realObject(unsigned char kind, double value) {
    std::string out(1, static_cast<char>(kind));
    appendBigEndian(out, std::bit_cast<std::uint64_t>(value), 8);
    return out;
}

// ASCII where the text is, else UTF-16. The library reads an ASCII string only up to a NUL in it,
// a UTF-16 one whole: text with a NUL is written as UTF-16.
std::string stringObject(const std::string& text) {
    std::string out;
    const bool ascii = std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte != 0 && byte < 0x80;
    });
    if (ascii) {
        appendMarker(out, kAscii, text.size());
        out += text;
        return out;
    }
    const std::string valid = PathUtils::isValidUtf8(text) ? text : PathUtils::toValidUtf8(text);
    const icu::UnicodeString units =
        icu::UnicodeString::fromUTF8(icu::StringPiece(valid.data(), static_cast<std::int32_t>(valid.size())));
    out.reserve(10 + 2 * static_cast<std::size_t>(units.length()));
    appendMarker(out, kUtf16, static_cast<std::uint64_t>(units.length()));
    for (std::int32_t i = 0; i < units.length(); ++i) {
        appendBigEndian(out, units.charAt(i), 2);
    }
    return out;
}

// Gives each distinct value a number, children before their containers: a value seen before gets
// the number it had. A number object is told by its bytes as written; an array or a dictionary by
// its kind and the numbers of what it holds, which equal contents share.
class Objects {
public:
    explicit Objects(int maxDepth) : m_maxDepth(maxDepth) {}

    std::optional<std::uint32_t> add(const PlistValue& value, int depth) {
        if (depth > m_maxDepth) {
            return std::nullopt;
        }
        const auto& storage = value.storage();
        if (const auto* b = std::get_if<bool>(&storage)) {
            return intern(std::string(1, static_cast<char>(*b ? kTrue : kFalse)));
        }
        if (const auto* i = std::get_if<std::int64_t>(&storage)) {
            std::string out;
            appendInteger(out, static_cast<std::uint64_t>(*i));
            return intern(std::move(out));
        }
        if (const auto* d = std::get_if<double>(&storage)) {
            return intern(realObject(kReal, *d));
        }
        if (const auto* date = std::get_if<PlistValue::Date>(&storage)) {
            if (!std::isfinite(date->secondsSince1970)) {
                return std::nullopt;
            }
            return intern(realObject(kDate, date->secondsSince1970 - kSecondsFrom1970To2001));
        }
        if (const auto* s = std::get_if<std::string>(&storage)) {
            return intern(stringObject(*s));
        }
        if (const auto* data = std::get_if<PlistValue::Data>(&storage)) {
            std::string out;
            appendMarker(out, kData, data->bytes.size());
            out += data->bytes;
            return intern(std::move(out));
        }
        if (const auto* array = std::get_if<PlistValue::Array>(&storage)) {
            std::string key(1, static_cast<char>(kArray));
            key.reserve(1 + sizeof(std::uint32_t) * array->size());
            for (const PlistValue& item : *array) {
                if (const auto id = add(item, depth + 1)) {
                    appendId(key, *id);
                }
            }
            return intern(std::move(key));
        }
        if (const auto* dict = std::get_if<PlistValue::Dict>(&storage)) {
            // Keys first, then the values in the same order.
            std::string keys(1, static_cast<char>(kDict));
            std::string values;
            keys.reserve(1 + 2 * sizeof(std::uint32_t) * dict->size());
            values.reserve(sizeof(std::uint32_t) * dict->size());
            for (const auto& [name, item] : *dict) {
                if (const auto id = add(item, depth + 1)) {
                    appendId(keys, intern(stringObject(name)));
                    appendId(values, *id);
                }
            }
            return intern(keys + values);
        }
        return std::nullopt;
    }

    // The list with object number top on top. Objects are laid out from the last number to the
    // first, so that the top one comes first, as other writers have it.
    [[nodiscard]] std::string write(std::uint32_t top) const {
        const std::size_t count = m_objects.size();
        const auto indexOf = [count](std::uint32_t id) { return count - 1 - id; };
        const unsigned refWidth = widthFor(count - 1);
        std::vector<std::uint64_t> offsets(count);
        std::uint64_t end = kMagic.size();
        for (std::size_t index = 0; index < count; ++index) {
            offsets[index] = end;
            end += sizeOf(*m_objects[count - 1 - index], refWidth);
        }
        const unsigned offsetWidth = widthFor(offsets.back());
        std::string out;
        out.reserve(end + count * offsetWidth + kTrailerSize);
        out += kMagic;
        for (std::size_t index = 0; index < count; ++index) {
            const std::string& object = *m_objects[count - 1 - index];
            const auto kind = static_cast<unsigned char>(object.front());
            if (kind != kArray && kind != kDict) {
                out += object;
                continue;
            }
            const std::size_t refs = (object.size() - 1) / sizeof(std::uint32_t);
            appendMarker(out, kind, kind == kDict ? refs / 2 : refs);
            for (std::size_t i = 0; i < refs; ++i) {
                appendBigEndian(out, indexOf(idAt(object, i)), refWidth);
            }
        }
        const std::uint64_t table = out.size();
        for (const std::uint64_t offset : offsets) {
            appendBigEndian(out, offset, offsetWidth);
        }
        out.append(6, '\0');
        out += static_cast<char>(offsetWidth);
        out += static_cast<char>(refWidth);
        appendBigEndian(out, count, 8);
        appendBigEndian(out, indexOf(top), 8);
        appendBigEndian(out, table, 8);
        return out;
    }

private:
    std::uint32_t intern(std::string object) {
        const auto [it, added] = m_ids.try_emplace(std::move(object), static_cast<std::uint32_t>(m_objects.size()));
        if (added) {
            m_objects.push_back(&it->first); // the map's nodes stay where they are
        }
        return it->second;
    }

    static void appendId(std::string& key, std::uint32_t id) {
        key.append(reinterpret_cast<const char*>(&id), sizeof id);
    }

    static std::uint32_t idAt(const std::string& key, std::size_t i) {
        std::uint32_t id = 0;
        std::memcpy(&id, key.data() + 1 + i * sizeof id, sizeof id);
        return id;
    }

    // The bytes object takes as written, references refWidth bytes wide.
    static std::uint64_t sizeOf(const std::string& object, unsigned refWidth) {
        const auto kind = static_cast<unsigned char>(object.front());
        if (kind != kArray && kind != kDict) {
            return object.size();
        }
        const std::size_t refs = (object.size() - 1) / sizeof(std::uint32_t);
        std::string marker;
        appendMarker(marker, kind, kind == kDict ? refs / 2 : refs);
        return marker.size() + refs * refWidth;
    }

    int m_maxDepth;
    std::unordered_map<std::string, std::uint32_t> m_ids;
    std::vector<const std::string*> m_objects;
};

} // namespace

std::string write(const PlistValue& value, int maxDepth) {
    Objects objects(maxDepth);
    const std::optional<std::uint32_t> top = objects.add(value, 0);
    return top ? objects.write(*top) : std::string();
}

} // namespace qnt::PropertyListBinary
