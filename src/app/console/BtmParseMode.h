#pragma once

#include <optional>
#include <ostream>
#include <string_view>

namespace qnt::BtmParseMode {

// "--btmparse": parses a saved Background Task Management dump and prints the record count and
// the first ten records, one line each, each text cut after 200 bytes (with "…"). Returns 0, also
// when the dump holds no record.
int run(std::string_view dump, std::ostream& out);

// "true", "false", or "nil" when the state is unknown.
[[nodiscard]] std::string_view enabledText(const std::optional<bool>& enabled);

} // namespace qnt::BtmParseMode
