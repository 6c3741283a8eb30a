// Property lists come from any application bundle on the disk: parsing must never crash, and
// whatever parses must write back and parse again to the same value. The nesting judged from the
// bytes must never be less than what the library then builds: with a small bound, any file the
// judgement lets through is parsed by the library itself and its tree measured.
#include "platform/PropertyList.h"
#include "platform/PropertyListNesting.h"

#include <plist/plist.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t kSmallBound = 6;
constexpr std::size_t kLargestWritten = 128 * 1024;

// Containers on the longest way down from node, node included; measured without recursion.
std::size_t depthOf(plist_t node) {
    std::size_t deepest = 0;
    std::vector<std::pair<plist_t, std::size_t>> stack{{node, 1}};
    while (!stack.empty()) {
        const auto [current, depth] = stack.back();
        stack.pop_back();
        const plist_type type = plist_get_node_type(current);
        if (type == PLIST_ARRAY) {
            deepest = std::max(deepest, depth);
            // By the iterator: finding each item by its index walks the array from its start.
            plist_array_iter iter = nullptr;
            plist_array_new_iter(current, &iter);
            for (plist_t item = nullptr; iter != nullptr;) {
                plist_array_next_item(current, iter, &item);
                if (item == nullptr) {
                    break;
                }
                stack.emplace_back(item, depth + 1);
            }
            std::free(iter);
        } else if (type == PLIST_DICT) {
            deepest = std::max(deepest, depth);
            plist_dict_iter iter = nullptr;
            plist_dict_new_iter(current, &iter);
            for (;;) {
                char* key = nullptr;
                plist_t value = nullptr;
                plist_dict_next_item(current, iter, &key, &value);
                std::free(key);
                if (value == nullptr) {
                    break;
                }
                stack.emplace_back(value, depth + 1);
            }
            std::free(iter);
        }
    }
    return deepest;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto value = qnt::PropertyList::parse(bytes);
    // Under the address sanitizer every realloc moves the block, and the library's XML writer grows
    // its buffer by fixed steps: a list of 900,000 items then takes minutes to write, where the
    // plain build writes it in a quarter of a second. It is exercised on the smaller inputs.
    if (value && size <= kLargestWritten) {
        (void)qnt::PropertyList::toXml(*value);
    }
    // The binary writer takes time in proportion to the values (a writer that compares containers
    // with each other takes a square of their number): every input that was read is written, and
    // what is written within the read limits reads back as the same values.
    if (value) {
        const std::string binary = qnt::PropertyList::toBinary(*value);
        const auto again = qnt::PropertyList::parse(binary);
        if (again ? qnt::PropertyList::toBinary(*again) != binary
                  : qnt::PropertyList::withinReadLimits(binary, binary.size())) {
            std::abort();
        }
    }
    if (size > 0 && qnt::PropertyListNesting::withinBound(bytes, kSmallBound)) {
        plist_t root = nullptr;
        plist_from_memory(bytes.data(), static_cast<uint32_t>(size), &root);
        if (root != nullptr) {
            const std::size_t depth = depthOf(root);
            plist_free(root);
            if (depth > kSmallBound) {
                std::abort(); // the library built deeper than the bytes were judged to nest
            }
        }
    }
    return 0;
}
