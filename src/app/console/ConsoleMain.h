#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace qnt::ConsoleMain {

// Runs the console mode that the process arguments select (see ConsoleDispatch) to its end,
// writing its report to out, and gives its exit status; nothing when no console mode applies and
// the windowed application is to start. Creates no application state and no window.
[[nodiscard]] std::optional<int> run(const std::vector<std::string>& arguments, std::ostream& out);

} // namespace qnt::ConsoleMain
