#include "platform/PropertyListNesting.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace qnt::PropertyListNesting {
namespace {

constexpr std::string_view kBinaryMagic = "bplist00";
constexpr std::size_t kTrailerSize = 32;
// The text and data bytes a binary list may stand for, for each byte it has.
constexpr std::uint64_t kPayloadPerByte = 16;

// The big-endian unsigned integer of width bytes (1 to 8) at offset at; nothing past the end.
std::optional<std::uint64_t> bigEndian(std::string_view bytes, std::uint64_t at, std::uint64_t width) {
    if (width == 0 || width > 8 || at > bytes.size() || bytes.size() - at < width) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (std::uint64_t i = 0; i < width; ++i) {
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

// What an object of a binary list holds: where its references start and how many there are (a
// dictionary's keys and values together; none for an object that holds no other), and the bytes
// the library copies out of it for each reference to it (the text of a string as UTF-8, the bytes
// of a data object).
struct Refs {
    bool container = false;
    std::uint64_t start = 0;
    std::uint64_t count = 0;
    std::uint64_t payload = 0;
};

class BinaryList {
public:
    explicit BinaryList(std::string_view bytes) : m_bytes(bytes) {}

    // Reads the trailer; false when it does not describe an offset table inside the file.
    bool open() {
        if (m_bytes.size() < kBinaryMagic.size() + kTrailerSize) {
            return false;
        }
        const std::uint64_t trailer = m_bytes.size() - kTrailerSize;
        m_offsetSize = static_cast<unsigned char>(m_bytes[trailer + 6]);
        m_refSize = static_cast<unsigned char>(m_bytes[trailer + 7]);
        const auto count = bigEndian(m_bytes, trailer + 8, 8);
        const auto top = bigEndian(m_bytes, trailer + 16, 8);
        const auto table = bigEndian(m_bytes, trailer + 24, 8);
        if (m_offsetSize == 0 || m_offsetSize > 8 || m_refSize == 0 || m_refSize > 8 || !count || !top || !table ||
            *count == 0 || *top >= *count || *table > trailer || (trailer - *table) / m_offsetSize < *count) {
            return false;
        }
        m_count = *count;
        m_top = *top;
        m_table = *table;
        return true;
    }

    // The number of objects: one entry each in the offset table, so never more than the bytes.
    [[nodiscard]] std::uint64_t count() const { return m_count; }
    [[nodiscard]] std::uint64_t top() const { return m_top; }

    // What object index holds; nothing when the object or its references lie outside the file.
    [[nodiscard]] std::optional<Refs> refsOf(std::uint64_t index) const {
        const auto offset = bigEndian(m_bytes, m_table + index * m_offsetSize, m_offsetSize);
        if (!offset || *offset >= m_bytes.size()) {
            return std::nullopt;
        }
        const auto marker = static_cast<unsigned char>(m_bytes[*offset]);
        const unsigned type = marker >> 4;
        // 0x4 data, 0x5 ASCII string, 0x6 UTF-16 string: a payload of count bytes or units;
        // 0xA array, 0xB ordered set, 0xC set, 0xD dictionary; every other kind holds neither.
        const bool container = type >= 0xA && type <= 0xD;
        if (!container && (type < 0x4 || type > 0x6)) {
            return Refs{};
        }
        std::uint64_t count = marker & 0x0F;
        std::uint64_t start = *offset + 1;
        if (count == 0x0F) {
            // A larger count follows as an integer object: 0x1n, then 2^n bytes.
            // One the library cannot read either weighs nothing: it leaves the object out.
            const std::optional<Refs> unreadable = container ? std::nullopt : std::optional<Refs>(Refs{});
            if (start >= m_bytes.size() || static_cast<unsigned char>(m_bytes[start]) >> 4 != 0x1) {
                return unreadable;
            }
            const std::uint64_t width = std::uint64_t{1} << (static_cast<unsigned char>(m_bytes[start]) & 0x0F);
            const auto value = bigEndian(m_bytes, start + 1, width);
            if (!value) {
                return unreadable;
            }
            count = *value;
            start += 1 + width;
        }
        if (!container) {
            // Weighed by what the file holds of it: a count beyond the end is the library's to
            // refuse. A UTF-16 unit takes two bytes here and up to three as UTF-8.
            const std::uint64_t left = m_bytes.size() - std::min<std::uint64_t>(start, m_bytes.size());
            return Refs{false, start, 0, type == 0x6 ? std::min(count, left / 2) * 3 : std::min(count, left)};
        }
        if (type == 0xD) {
            if (count > std::numeric_limits<std::uint64_t>::max() / 2) {
                return std::nullopt;
            }
            count *= 2;
        }
        if (start > m_bytes.size() || (m_bytes.size() - start) / m_refSize < count) {
            return std::nullopt;
        }
        return Refs{true, start, count, 0};
    }

    // The object the i-th of refs names; nothing when it names none.
    [[nodiscard]] std::optional<std::uint64_t> ref(const Refs& refs, std::uint64_t i) const {
        const auto index = bigEndian(m_bytes, refs.start + i * m_refSize, m_refSize);
        if (!index || *index >= m_count) {
            return std::nullopt;
        }
        return index;
    }

private:
    std::string_view m_bytes;
    std::uint64_t m_offsetSize = 0;
    std::uint64_t m_refSize = 0;
    std::uint64_t m_count = 0;
    std::uint64_t m_top = 0;
    std::uint64_t m_table = 0;
};

// Walks the containers depth first on a stack of its own and follows each object once: what is
// known of an object walked before (its height, the containers on the longest way down from it,
// itself included; the values it stands for and the bytes copied for them, itself and all below
// it, each as often as it is referred to) is reused, so that shared objects cost no second walk.
bool binaryWithinBound(std::string_view bytes, std::size_t maxDepth) {
    BinaryList list(bytes);
    if (!list.open()) {
        return false;
    }
    // The library makes one value per reference; parse() hands it no more than 4 GiB.
    const std::uint64_t maxValues = bytes.size();
    // It copies a string's text or a data object's bytes once per reference too, and so does the
    // conversion after it: a few references to one large object would otherwise make a small file
    // gigabytes. Writers share equal strings, so a list may stand for somewhat more text than it
    // holds, though not for more than this.
    const std::uint64_t maxPayload = kPayloadPerByte * bytes.size();
    constexpr std::uint32_t kOpen = std::numeric_limits<std::uint32_t>::max();
    struct Known {
        std::uint32_t values = 0; // 0 while not walked
        std::uint32_t height = 0; // kOpen while being walked
        std::uint64_t payload = 0;
    };
    std::vector<Known> known(list.count());
    struct Frame {
        std::uint64_t index;
        Refs refs;
        std::uint64_t next = 0;
        std::uint64_t values = 1;
        std::uint64_t payload = 0;
        std::uint32_t childHeight = 0;
    };
    std::vector<Frame> stack;
    // Takes in a child that was walked before (or a value that holds none); false when it makes
    // the frame's values or their payload too many or its way down too deep.
    const auto add = [&](Frame& frame, const Known& child) {
        frame.values += child.values;
        frame.payload += child.payload;
        frame.childHeight = std::max(frame.childHeight, child.height);
        return frame.values <= maxValues && frame.payload <= maxPayload && stack.size() + child.height <= maxDepth;
    };
    // Starts walking object index; false when it cannot be read or lies too deep.
    const auto enter = [&](std::uint64_t index) {
        const std::optional<Refs> refs = list.refsOf(index);
        if (!refs) {
            return false;
        }
        if (!refs->container) {
            known[index] = Known{1, 0, refs->payload};
            return stack.empty() || add(stack.back(), known[index]);
        }
        known[index].height = kOpen;
        stack.push_back(Frame{index, *refs});
        return stack.size() <= maxDepth;
    };
    if (!enter(list.top())) {
        return false;
    }
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.refs.count) {
            const Known done{static_cast<std::uint32_t>(frame.values), frame.childHeight + 1, frame.payload};
            known[frame.index] = done;
            stack.pop_back();
            if (!stack.empty() && !add(stack.back(), done)) {
                return false;
            }
            continue;
        }
        const std::optional<std::uint64_t> child = list.ref(frame.refs, frame.next++);
        if (!child) {
            return false;
        }
        const Known& seen = known[*child];
        if (seen.height == kOpen) {
            return false; // a container that holds itself
        }
        if (seen.values != 0 ? !add(frame, seen) : !enter(*child)) {
            return false;
        }
    }
    return true;
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Whether the element name at at is name whole (followed by white space, "/", ">" or the end).
bool namesElement(std::string_view text, std::size_t at, std::string_view name) {
    if (text.substr(at, name.size()) != name) {
        return false;
    }
    const std::size_t after = at + name.size();
    return after == text.size() || isSpace(text[after]) || text[after] == '/' || text[after] == '>';
}

bool namesContainer(std::string_view text, std::size_t at) {
    return namesElement(text, at, "array") || namesElement(text, at, "dict");
}

constexpr std::size_t kNoEnd = std::string_view::npos;

// Where mark first stands in text from from on outside quotes, the quote characters being those
// of quotes (none, one or both of the two).
std::size_t endOutsideQuotes(std::string_view text, std::size_t from, std::string_view mark, std::string_view quotes) {
    char open = 0;
    for (std::size_t at = from; at < text.size(); ++at) {
        if (open != 0) {
            open = text[at] == open ? 0 : open;
        } else if (text.substr(at, mark.size()) == mark) {
            return at;
        } else if (quotes.find(text[at]) != std::string_view::npos) {
            open = text[at];
        }
    }
    return kNoEnd;
}

// Where the tag, processing instruction or declaration whose inside starts at from ends (the
// position of mark): the same for a reader that honours quotes in it (either kind, or only one)
// and one that does not, else kNoEnd. Where readers could disagree, a part of the file that one
// passes over the other reads as elements: such a file is not counted but refused.
std::size_t agreedEnd(std::string_view text, std::size_t from, std::string_view mark) {
    const std::size_t end = text.find(mark, from);
    if (end != kNoEnd && text.substr(from, end - from).find_first_of("\"'") == kNoEnd) {
        return end; // no quote before it: every reader ends there
    }
    for (const std::string_view quotes : {"\"", "'", "\"'"}) {
        if (endOutsideQuotes(text, from, mark, quotes) != end) {
            return kNoEnd;
        }
    }
    return end;
}

// Where the tag whose inside starts at from ends; kNoEnd also when a "<" stands in it (in a quoted
// value or not), which a reader may take for the start of the next tag.
std::size_t tagEnd(std::string_view text, std::size_t from) {
    const std::size_t end = agreedEnd(text, from, ">");
    return end != kNoEnd && text.substr(from, end - from).find('<') == kNoEnd ? end : kNoEnd;
}

// Counts the open containers of XML from one piece of markup to the next, refusing what could
// nest deeper for the library than here. A comment or CDATA section ends at its first end mark
// for any reader and is passed over; so are processing instructions, declarations (a document
// type with an inner part in brackets is refused) and every tag, to the end readers agree on,
// since a quoted value in them may hold what looks like markup. An element is empty when "/"
// stands right before its tag's ">": it is a level, but none that stays open.
bool xmlWithinBound(std::string_view text, std::size_t maxDepth) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    // A NUL byte, which no XML holds, ends a name or a value early for a reader of C strings.
    if (first == kNoEnd || text[first] != '<' || text.find('\0') != kNoEnd) {
        return false;
    }
    std::size_t depth = 0;
    for (std::size_t at = first; (at = text.find('<', at)) != kNoEnd;) {
        const std::string_view rest = text.substr(at);
        std::size_t end = kNoEnd;
        std::size_t markSize = 1;
        if (rest.starts_with("<!--")) {
            // "<!-->" and "<!--->" end there for some readers only.
            end = text.find("-->", at + 2) == text.find("-->", at + 4) ? text.find("-->", at + 4) : kNoEnd;
            markSize = 3;
        } else if (rest.starts_with("<![CDATA[")) {
            end = text.find("]]>", at + 9);
            markSize = 3;
        } else if (rest.starts_with("<?")) {
            // "<?>" ends there for some readers only.
            end =
                agreedEnd(text, at + 1, "?>") == agreedEnd(text, at + 2, "?>") ? agreedEnd(text, at + 2, "?>") : kNoEnd;
            markSize = 2;
        } else if (rest.starts_with("<!")) {
            end = agreedEnd(text, at + 2, ">");
            if (end != kNoEnd && text.substr(at, end - at).find_first_of("[]") != kNoEnd) {
                end = kNoEnd;
            }
        } else if (rest.starts_with("</")) {
            end = tagEnd(text, at + 2);
            if (end != kNoEnd && namesContainer(text, at + 2) && depth > 0) {
                --depth;
            }
        } else {
            end = tagEnd(text, at + 1);
            if (end != kNoEnd && namesContainer(text, at + 1)) {
                // An empty one is a level too, one that closes at once.
                if (depth + 1 > maxDepth) {
                    return false;
                }
                depth += text[end - 1] == '/' ? 0 : 1;
            }
        }
        if (end == kNoEnd) {
            return false;
        }
        at = end + markSize;
    }
    return true;
}

} // namespace

bool withinBound(std::string_view bytes, std::size_t maxDepth) {
    if (bytes.starts_with(kBinaryMagic)) {
        return binaryWithinBound(bytes, maxDepth);
    }
    return xmlWithinBound(bytes, maxDepth);
}

} // namespace qnt::PropertyListNesting
