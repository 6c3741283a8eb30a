#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace qnt::FileReading {

// The bytes of a regular file smaller than limit bytes; nothing when it cannot be opened, is no
// regular file (a folder, device or named pipe, which is never waited on) or reaches the limit,
// also when it grows while being read.
[[nodiscard]] std::optional<std::string> readRegularFile(const std::string& path, std::size_t limit);

} // namespace qnt::FileReading
