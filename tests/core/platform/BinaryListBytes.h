#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Binary property lists written byte by byte, for what no writer makes: containers nested or
// shared beyond reason, references that lead nowhere.
namespace qnt::test {

inline void appendBigEndian(std::string& bytes, std::uint64_t value, int width) {
    for (int shift = 8 * (width - 1); shift >= 0; shift -= 8) {
        bytes += static_cast<char>((value >> shift) & 0xFF);
    }
}

// The references to the objects at indexes, each width bytes wide.
inline std::string refs(const std::vector<std::uint32_t>& indexes, int width = 2) {
    std::string bytes;
    for (const std::uint32_t index : indexes) {
        appendBigEndian(bytes, index, width);
    }
    return bytes;
}

// An array of the objects at indexes (fewer than 15 of them), references width bytes wide.
inline std::string arrayObject(const std::vector<std::uint32_t>& indexes, int width = 2) {
    return static_cast<char>(0xA0 | indexes.size()) + refs(indexes, width);
}

// A dictionary of one key (the object at key) and its value, references 2 bytes wide.
inline std::string dictObject(std::uint32_t key, std::uint32_t value) {
    return "\xD1" + refs({key}) + refs({value});
}

// The one-character string "x".
inline const std::string kOneCharacter = "\x51x";

// The list of objects (each its raw bytes), object 0 on top, offsets 4 bytes wide and references
// refWidth bytes wide.
inline std::string binaryList(const std::vector<std::string>& objects, int refWidth = 2) {
    std::string bytes = "bplist00";
    std::vector<std::uint64_t> offsets;
    for (const std::string& object : objects) {
        offsets.push_back(bytes.size());
        bytes += object;
    }
    const std::size_t table = bytes.size();
    for (const std::uint64_t offset : offsets) {
        appendBigEndian(bytes, offset, 4);
    }
    bytes += std::string(6, '\0');
    bytes += '\x04';
    bytes += static_cast<char>(refWidth);
    appendBigEndian(bytes, objects.size(), 8);
    appendBigEndian(bytes, 0, 8);
    appendBigEndian(bytes, table, 8);
    return bytes;
}

// An array of count references, one byte each, all to one value: object 1, whose bytes are value.
inline std::string wideArray(std::uint32_t count, const std::string& value) {
    std::string array = "\xAF\x12";
    appendBigEndian(array, count, 4);
    array += std::string(count, '\x01');
    return binaryList({array, value}, 1);
}

// A data object of size zero bytes.
inline std::string dataObject(std::uint32_t size) {
    std::string data = "\x4F\x12";
    appendBigEndian(data, size, 4);
    return data + std::string(size, '\0');
}

// A dictionary of count entries, all the one key "appLanguage" with the value "de": two bytes an
// entry that the parsing library makes two values of.
inline std::string oneKeyOverAndOver(std::uint32_t count) {
    std::string dict = "\xDF\x12";
    appendBigEndian(dict, count, 4);
    dict += std::string(count, '\x01') + std::string(count, '\x02');
    return binaryList({dict, std::string("\x5B") + "appLanguage", std::string("\x52") + "de"}, 1);
}

// Settings as a user may find them: a text size of 130, and under "many" an array of count
// references, one byte each, to one value, whose bytes are value; padding bytes follow the objects,
// which nothing refers to.
inline std::string settingsWithWideArray(std::uint32_t count, const std::string& value, std::size_t padding = 0) {
    std::string array = "\xAF\x12";
    appendBigEndian(array, count, 4);
    array += std::string(count, '\x05');
    return binaryList({"\xD2\x01\x02\x03\x04",
                       "\x59"
                       "fontScale",
                       "\x54"
                       "many",
                       "\x10\x82", array, value, dataObject(static_cast<std::uint32_t>(padding))},
                      1);
}

// An ASCII string object of size copies of c.
inline std::string asciiObject(std::uint32_t size, char c) {
    std::string text = "\x5F\x12";
    appendBigEndian(text, size, 4);
    return text + std::string(size, c);
}

// Arrays nested depth deep, each holding the next, the last one empty.
inline std::string nestedArrays(std::uint32_t depth) {
    std::vector<std::string> objects;
    for (std::uint32_t i = 0; i + 1 < depth; ++i) {
        objects.push_back(arrayObject({i + 1}, 3));
    }
    objects.push_back(arrayObject({}, 3));
    return binaryList(objects, 3);
}

// Arrays levels deep, each holding the next one twice: 2^levels values from a few bytes per level.
inline std::string doublingArrays(std::uint32_t levels) {
    std::vector<std::string> objects;
    for (std::uint32_t i = 0; i < levels; ++i) {
        objects.push_back(arrayObject({i + 1, i + 1}));
    }
    objects.push_back(kOneCharacter);
    return binaryList(objects);
}

} // namespace qnt::test
