#pragma once

#include <QString>

#include <cstdint>

// The summary line under a list with tick boxes: how many entries are ticked and their size.
// The number is a count, so the line takes the plural form the interface language needs.
namespace qnt::SelectionSummary {

// "已选 %@ 项 · %@": entries of any kind (large files, leftovers, System Data children).
[[nodiscard]] QString items(std::int64_t count, std::int64_t bytes);
// "已选 %@ 个文件 · %@": entries that are all files (duplicate copies).
[[nodiscard]] QString files(std::int64_t count, std::int64_t bytes);

} // namespace qnt::SelectionSummary
