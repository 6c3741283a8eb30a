#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace qnt {

// A property-list value: the data model shared by user defaults, Info.plist files and launchd
// job files. Strings hold UTF-8 text; `Data` holds raw bytes (bookmark blobs, paths).
class PlistValue {
public:
    struct Data {
        std::string bytes;
        bool operator==(const Data&) const = default;
    };
    struct Date {
        double secondsSince1970 = 0; // the plist epoch (2001) is converted on read and write
        bool operator==(const Date&) const = default;
    };
    using Array = std::vector<PlistValue>;
    using Dict = std::map<std::string, PlistValue>;
    using Storage = std::variant<std::monostate, bool, std::int64_t, double, std::string, Data, Date, Array, Dict>;

    PlistValue() = default;
    PlistValue(bool b) : m_value(b) {}
    PlistValue(int i) : m_value(std::int64_t{i}) {}
    PlistValue(std::int64_t i) : m_value(i) {}
    PlistValue(double d) : m_value(d) {}
    PlistValue(const char* s) : m_value(std::string(s)) {}
    PlistValue(std::string s) : m_value(std::move(s)) {}
    PlistValue(Data d) : m_value(std::move(d)) {}
    PlistValue(Date d) : m_value(d) {}
    PlistValue(Array a) : m_value(std::move(a)) {}
    PlistValue(Dict d) : m_value(std::move(d)) {}

    [[nodiscard]] bool isNull() const { return std::holds_alternative<std::monostate>(m_value); }
    [[nodiscard]] const Storage& storage() const { return m_value; }

    // Typed views; each returns nothing when the value has another type.
    [[nodiscard]] const std::string* asString() const { return std::get_if<std::string>(&m_value); }
    [[nodiscard]] const Data* asData() const { return std::get_if<Data>(&m_value); }
    [[nodiscard]] const Array* asArray() const { return std::get_if<Array>(&m_value); }
    [[nodiscard]] const Dict* asDict() const { return std::get_if<Dict>(&m_value); }
    [[nodiscard]] Dict* asDict() { return std::get_if<Dict>(&m_value); }
    [[nodiscard]] std::optional<bool> asBool() const;
    // Integers and reals convert into each other (an integer 115 reads as 115.0); booleans read as 0/1.
    [[nodiscard]] std::optional<double> asDouble() const;
    [[nodiscard]] std::optional<std::int64_t> asInteger() const;

    // Member of a dictionary; nothing when this is no dictionary or the key is absent.
    [[nodiscard]] const PlistValue* find(const std::string& key) const;

    bool operator==(const PlistValue&) const = default;

private:
    Storage m_value;
};

namespace PropertyList {

// Parses binary or XML property-list bytes (a UTF-8 byte-order mark before XML is skipped).
// Nothing on malformed input, and on a file whose arrays and dictionaries nest deeper than 1,024
// levels or, in the binary form, refer to themselves or to each other so often that the file
// stands for more values than it has bytes, or to its strings and data so often that it stands
// for more than 16 times its size in text and data; never throws. A value inside that cannot be taken
// over (nested deeper than 256 levels, of a kind the model lacks) is left out of its array or
// dictionary, and the rest is kept.
// Dates keep their full range and fraction (an XML file holds whole seconds).
[[nodiscard]] std::optional<PlistValue> parse(std::string_view bytes);

// The largest file read as a property list unless a reader asks otherwise.
inline constexpr std::size_t kMaxFileBytes = 1024 * 1024;

// Reads and parses a file, refusing files larger than maxBytes. Nothing when it cannot be read.
[[nodiscard]] std::optional<PlistValue> readFile(const std::string& path, std::size_t maxBytes = kMaxFileBytes);

// Whether readFile() with maxBytes takes bytes in hand: their size, and the nesting and the
// values they stand for, which parse() bounds before it builds anything. They may still be
// malformed.
[[nodiscard]] bool withinReadLimits(std::string_view bytes, std::size_t maxBytes = kMaxFileBytes);

[[nodiscard]] std::string toXml(const PlistValue& value);
// Every distinct value is written once and referred to wherever it occurs (see PropertyListBinary).
[[nodiscard]] std::string toBinary(const PlistValue& value);

// The bytes that readFile() with maxBytes reads value back from: XML as a person may read it, or
// the binary form where the XML would not be taken (its indentation can make it much larger than
// the values); nothing when neither would. Time and memory in proportion to the values.
[[nodiscard]] std::optional<std::string> toBytesWithinReadLimits(const PlistValue& value,
                                                                 std::size_t maxBytes = kMaxFileBytes);

} // namespace PropertyList
} // namespace qnt
