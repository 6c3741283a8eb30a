#pragma once

#include "platform/FileIdentity.h"

#include <cstdint>
#include <vector>

namespace qnt::SharedBlocks {

// One measured item of a sum: its own allocated bytes, which count each of its linked files once,
// and those files.
struct Part {
    std::int64_t bytes = 0;
    const std::vector<LinkedFile>* linked = nullptr;
};

// The bytes the items take together, a file they share counted once: what du -c of their paths says.
[[nodiscard]] std::int64_t distinct(const std::vector<Part>& parts);
// What deleting every item frees: distinct(), less the blocks of each file a name outside the
// items still links.
[[nodiscard]] std::int64_t freed(const std::vector<Part>& parts);

// The parts of items that have a `size` and a `linked` list.
template <class Items> [[nodiscard]] std::vector<Part> partsOf(const Items& items) {
    std::vector<Part> parts;
    parts.reserve(items.size());
    for (const auto& item : items) {
        parts.push_back({item.size, &item.linked});
    }
    return parts;
}

} // namespace qnt::SharedBlocks
