#include "platform/PropertyList.h"
#include "platform/ClassicNumbers.h"

#include "platform/FileReading.h"

#include "platform/PathUtils.h"
#include "platform/PropertyListBinary.h"
#include "platform/PropertyListNesting.h"

#include <plist/plist.h>

#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qnt {

std::optional<bool> PlistValue::asBool() const {
    if (const auto* b = std::get_if<bool>(&m_value)) {
        return *b;
    }
    if (const auto* i = std::get_if<std::int64_t>(&m_value)) {
        return *i != 0;
    }
    if (const auto* d = std::get_if<double>(&m_value)) {
        return *d != 0;
    }
    return std::nullopt;
}

std::optional<double> PlistValue::asDouble() const {
    if (const auto* d = std::get_if<double>(&m_value)) {
        return *d;
    }
    if (const auto* i = std::get_if<std::int64_t>(&m_value)) {
        return static_cast<double>(*i);
    }
    if (const auto* b = std::get_if<bool>(&m_value)) {
        return *b ? 1.0 : 0.0;
    }
    return std::nullopt;
}

std::optional<std::int64_t> PlistValue::asInteger() const {
    if (const auto* i = std::get_if<std::int64_t>(&m_value)) {
        return *i;
    }
    if (const auto* d = std::get_if<double>(&m_value)) {
        // Out-of-range or NaN reals have no integer value; converting them would be undefined.
        if (!std::isfinite(*d) || *d >= 9.2233720368547758e18 || *d < -9.2233720368547758e18) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(*d);
    }
    if (const auto* b = std::get_if<bool>(&m_value)) {
        return *b ? 1 : 0;
    }
    return std::nullopt;
}

const PlistValue* PlistValue::find(const std::string& key) const {
    const auto* dict = asDict();
    if (dict == nullptr) {
        return nullptr;
    }
    const auto it = dict->find(key);
    return it == dict->end() ? nullptr : &it->second;
}

namespace PropertyList {

namespace {

constexpr double kEpochOffset = PropertyListBinary::kSecondsFrom1970To2001;
// Deeper nesting than any real property list is left out (the rest of the file is kept), so that
// hostile files cannot exhaust the stack through the recursive conversion below.
constexpr int kMaxDepth = 256;
// A file nested deeper than this is not handed to the library at all: it builds and frees its
// tree recursively, and some hundred thousand levels (less than a megabyte) exhaust the stack.
// Far above the depth kept, far below what a worker thread's stack takes.
constexpr std::size_t kMaxFileDepth = 4 * kMaxDepth;

// Property-list strings are Unicode text. A stray byte that is not UTF-8 (a damaged file, or a
// string handed to the writer) becomes U+FFFD, so that one bad value neither makes a whole file
// unreadable nor produces a file that cannot be read back.
std::string unicode(std::string text) {
    return PathUtils::isValidUtf8(text) ? std::move(text) : PathUtils::toValidUtf8(text);
}

struct PlistDeleter {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

// The date calls of libplist carry 32-bit seconds, which reach only from 1933 to 2069 around its
// epoch. A binary property list of the date alone holds it as the 64-bit real it is: bytes 8 to
// 16 are the one object, the marker 0x33 followed by the big-endian real.
constexpr std::size_t kBinaryHeader = 8;
constexpr unsigned char kBinaryDate = 0x33;

double secondsSince2001(plist_t node) {
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(node, &bytes, &length);
    std::optional<double> seconds;
    if (bytes != nullptr && length >= kBinaryHeader + 9 &&
        static_cast<unsigned char>(bytes[kBinaryHeader]) == kBinaryDate) {
        std::uint64_t bits = 0;
        for (std::size_t i = 1; i <= 8; ++i) {
            bits = bits << 8 | static_cast<unsigned char>(bytes[kBinaryHeader + i]);
        }
        seconds = std::bit_cast<double>(bits);
    }
    plist_to_bin_free(bytes);
    if (seconds) {
        return *seconds;
    }
    int32_t sec = 0;
    int32_t usec = 0;
    plist_get_date_val(node, &sec, &usec);
    return sec + usec / 1e6;
}

plist_t newDate(double since2001) {
    if (!std::isfinite(since2001)) {
        return nullptr;
    }
    // "bplist00", the date object, a one-entry offset table, and the trailer: offsets and
    // references one byte wide, one object, the top object 0, the table at byte 17.
    std::array<unsigned char, kBinaryHeader + 9 + 1 + 32> bytes{'b', 'p', 'l', 'i', 's', 't', '0', '0', kBinaryDate};
    const auto bits = std::bit_cast<std::uint64_t>(since2001);
    for (std::size_t i = 0; i < 8; ++i) {
        bytes[kBinaryHeader + 1 + i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
    }
    bytes[kBinaryHeader + 9] = kBinaryHeader;
    unsigned char* trailer = bytes.data() + kBinaryHeader + 10;
    trailer[6] = 1;
    trailer[7] = 1;
    trailer[15] = 1;
    trailer[31] = kBinaryHeader + 9;
    plist_t node = nullptr;
    plist_from_bin(reinterpret_cast<const char*>(bytes.data()), static_cast<uint32_t>(bytes.size()), &node);
    if (node != nullptr && plist_get_node_type(node) != PLIST_DATE) {
        plist_free(node);
        return nullptr;
    }
    return node;
}

std::optional<PlistValue> fromNode(plist_t node, int depth) {
    if (node == nullptr || depth > kMaxDepth) {
        return std::nullopt;
    }
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return PlistValue(b != 0);
    }
    case PLIST_UINT: {
        // Binary and XML integers are signed 64-bit values; libplist keeps their bits unsigned.
        uint64_t v = 0;
        plist_get_uint_val(node, &v);
        return PlistValue(static_cast<std::int64_t>(v));
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        return PlistValue(d);
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        uint64_t length = 0;
        const char* s = plist_get_node_type(node) == PLIST_STRING ? plist_get_string_ptr(node, &length) : nullptr;
        std::string text;
        if (s != nullptr) {
            text.assign(s, length);
        } else {
            char* owned = nullptr;
            plist_get_key_val(node, &owned);
            text = owned != nullptr ? owned : "";
            free(owned);
        }
        return PlistValue(unicode(std::move(text)));
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char* bytes = plist_get_data_ptr(node, &length);
        return PlistValue(PlistValue::Data{bytes != nullptr ? std::string(bytes, length) : std::string()});
    }
    case PLIST_DATE:
        return PlistValue(PlistValue::Date{kEpochOffset + secondsSince2001(node)});
    case PLIST_UID: {
        uint64_t v = 0;
        plist_get_uid_val(node, &v);
        return PlistValue(static_cast<std::int64_t>(v));
    }
    case PLIST_ARRAY: {
        PlistValue::Array array;
        array.reserve(plist_array_get_size(node));
        // The library finds an item by its index from the start of the array each time; its
        // iterator steps on from the last one, so that a wide array costs no square of its width.
        plist_array_iter iter = nullptr;
        plist_array_new_iter(node, &iter);
        if (iter == nullptr) {
            return PlistValue(std::move(array));
        }
        while (true) {
            plist_t value = nullptr;
            plist_array_next_item(node, iter, &value);
            if (value == nullptr) {
                break;
            }
            // A value that cannot be taken over is left out; the rest of the list stays.
            if (auto item = fromNode(value, depth + 1)) {
                array.push_back(std::move(*item));
            }
        }
        free(iter);
        return PlistValue(std::move(array));
    }
    case PLIST_DICT: {
        PlistValue::Dict dict;
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        if (iter == nullptr) {
            return PlistValue(std::move(dict));
        }
        while (true) {
            char* key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, iter, &key, &value);
            if (key == nullptr || value == nullptr) {
                free(key);
                break;
            }
            std::string name = unicode(key);
            free(key);
            // A value that cannot be taken over is left out; every other key stays.
            if (auto item = fromNode(value, depth + 1)) {
                dict.insert_or_assign(std::move(name), std::move(*item));
            }
        }
        free(iter);
        return PlistValue(std::move(dict));
    }
    default:
        return std::nullopt;
    }
}

plist_t toNode(const PlistValue& value, int depth) {
    if (depth > kMaxDepth) {
        return nullptr;
    }
    return std::visit(
        [depth](const auto& v) -> plist_t {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return nullptr;
            } else if constexpr (std::is_same_v<T, bool>) {
                return plist_new_bool(v ? 1 : 0);
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                return plist_new_uint(static_cast<uint64_t>(v));
            } else if constexpr (std::is_same_v<T, double>) {
                return plist_new_real(v);
            } else if constexpr (std::is_same_v<T, std::string>) {
                return plist_new_string(unicode(v).c_str());
            } else if constexpr (std::is_same_v<T, PlistValue::Data>) {
                return plist_new_data(v.bytes.data(), v.bytes.size());
            } else if constexpr (std::is_same_v<T, PlistValue::Date>) {
                return newDate(v.secondsSince1970 - kEpochOffset);
            } else if constexpr (std::is_same_v<T, PlistValue::Array>) {
                plist_t array = plist_new_array();
                for (const auto& item : v) {
                    if (plist_t child = toNode(item, depth + 1)) {
                        plist_array_append_item(array, child);
                    }
                }
                return array;
            } else {
                plist_t dict = plist_new_dict();
                for (const auto& [key, item] : v) {
                    if (plist_t child = toNode(item, depth + 1)) {
                        plist_dict_set_item(dict, unicode(key).c_str(), child);
                    }
                }
                return dict;
            }
        },
        value.storage());
}

} // namespace

namespace {

std::string_view withoutByteOrderMark(std::string_view bytes) {
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        bytes.remove_prefix(3); // libplist rejects XML that starts with a byte-order mark
    }
    return bytes;
}

bool withinParseLimits(std::string_view bytes) {
    return !bytes.empty() && bytes.size() <= std::numeric_limits<uint32_t>::max() &&
           PropertyListNesting::withinBound(bytes, kMaxFileDepth);
}

} // namespace

bool withinReadLimits(std::string_view bytes, std::size_t maxBytes) {
    return bytes.size() <= maxBytes && withinParseLimits(withoutByteOrderMark(bytes));
}

std::optional<PlistValue> parse(std::string_view bytes) {
    bytes = withoutByteOrderMark(bytes);
    if (!withinParseLimits(bytes)) {
        return std::nullopt;
    }
    plist_t root = nullptr;
    {
        // The XML parser reads <real> with atof, which under a German locale stops at the point.
        const ClassicNumbersScope numbers;
        plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    }
    PlistPtr owner(root);
    if (root == nullptr) {
        return std::nullopt;
    }
    return fromNode(root, 0);
}

std::optional<PlistValue> readFile(const std::string& path, std::size_t maxBytes) {
    const auto bytes = FileReading::readRegularFile(path, maxBytes + 1);
    if (!bytes) {
        return std::nullopt;
    }
    return parse(*bytes);
}

namespace {

std::string serialize(const PlistValue& value, void (*write)(plist_t, char**, uint32_t*), void (*release)(char*)) {
    PlistPtr root(toNode(value, 0));
    if (!root) {
        return {};
    }
    char* bytes = nullptr;
    uint32_t length = 0;
    {
        const ClassicNumbersScope numbers;
        write(static_cast<plist_t>(root.get()), &bytes, &length);
    }
    std::string result = bytes != nullptr ? std::string(bytes, length) : std::string();
    release(bytes);
    return result;
}

} // namespace

std::string toXml(const PlistValue& value) {
    return serialize(value, plist_to_xml, plist_to_xml_free);
}

std::string toBinary(const PlistValue& value) {
    return PropertyListBinary::write(value, kMaxDepth);
}

namespace {

// No value takes fewer bytes of XML than "<true/>".
constexpr std::size_t kLeastXmlBytesPerValue = 7;

// Whether value holds more than limit values, itself included; stops counting there, so that a
// wide list costs no more than the limit.
bool holdsMoreValuesThan(const PlistValue& value, std::size_t limit) {
    std::size_t count = 0;
    std::vector<const PlistValue*> pending{&value};
    while (!pending.empty()) {
        const PlistValue* next = pending.back();
        pending.pop_back();
        if (++count > limit) {
            return true;
        }
        if (const auto* array = next->asArray()) {
            for (const auto& item : *array) {
                pending.push_back(&item);
            }
        } else if (const auto* dict = next->asDict()) {
            for (const auto& [key, item] : *dict) {
                pending.push_back(&item);
            }
        }
        if (count + pending.size() > limit) {
            return true; // each one waiting counts at least once
        }
    }
    return false;
}

} // namespace

std::optional<std::string> toBytesWithinReadLimits(const PlistValue& value, std::size_t maxBytes) {
    // The XML of many values is not even made where it could not fit: the library builds a tree
    // of its own for it, many times the size of the values.
    if (!holdsMoreValuesThan(value, maxBytes / kLeastXmlBytesPerValue)) {
        if (std::string xml = toXml(value); withinReadLimits(xml, maxBytes)) {
            return xml;
        }
    }
    if (std::string binary = toBinary(value); withinReadLimits(binary, maxBytes)) {
        return binary;
    }
    return std::nullopt;
}

} // namespace PropertyList
} // namespace qnt
