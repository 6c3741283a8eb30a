/*
 * Sums the allocated bytes of measured items so that a hard-linked file counted by several items
 * counts once, and works out what deleting all of them would free. Both results start from the
 * plain sum of the parts and subtract, for each linked file, its bytes once for every extra part
 * that counted it.
 */
#include "model/SharedBlocks.h"

#include <unordered_map>

namespace qnt::SharedBlocks {
namespace {

struct Seen {
    std::int64_t bytes = 0;
    std::uint64_t links = 0;
    std::uint64_t names = 0;
    std::int64_t parts = 0;
};

// Each linked file of the parts with the number of parts that count it and of names they hold.
std::unordered_map<FileIdentity, Seen, FileIdentityHash> tally(const std::vector<Part>& parts) {
    std::unordered_map<FileIdentity, Seen, FileIdentityHash> files;
    for (const Part& part : parts) {
        if (part.linked == nullptr) {
            continue;
        }
        for (const LinkedFile& file : *part.linked) {
            Seen& seen = files[file.identity];
            seen.bytes = file.bytes;
            seen.links = file.links;
            // bytes and links describe the file itself, so each part overwrites them; names adds
            // up how many of the file's names the parts hold.
            seen.names += file.names;
            ++seen.parts;
        }
    }
    return files;
}

std::int64_t sum(const std::vector<Part>& parts) {
    std::int64_t bytes = 0;
    for (const Part& part : parts) {
        bytes += part.bytes;
    }
    return bytes;
}

} // namespace

std::int64_t distinct(const std::vector<Part>& parts) {
    std::int64_t bytes = sum(parts);
    for (const auto& [identity, seen] : tally(parts)) {
        bytes -= (seen.parts - 1) * seen.bytes;
    }
    return bytes;
}

std::int64_t freed(const std::vector<Part>& parts) {
    std::int64_t bytes = sum(parts);
    for (const auto& [identity, seen] : tally(parts)) {
        bytes -= (seen.parts - 1) * seen.bytes;
        // Fewer names inside the parts than links means a name elsewhere keeps the blocks. For
        // example, a 40-byte file with 3 links that is named twice within the items frees nothing.
        if (seen.names < seen.links) {
            bytes -= seen.bytes;
        }
    }
    return bytes;
}

} // namespace qnt::SharedBlocks
