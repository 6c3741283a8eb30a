#pragma once

#include "app/console/ConsoleDispatch.h"

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace qnt::ConsoleMain {

// The off-screen rendering: it draws widgets, which this layer does not link, so the entry hands
// it in. It gives the exit status, or ends the process itself.
using Renderer = std::function<int(const RenderRequest&)>;

// Runs the console mode that the process arguments select (see ConsoleDispatch) to its end,
// writing its report to out, and gives its exit status; nothing when no console mode applies and
// the windowed application is to start. Creates no application state and no window, apart from
// what render does for "--render".
[[nodiscard]] std::optional<int> run(const std::vector<std::string>& arguments, std::ostream& out,
                                     const Renderer& render);

} // namespace qnt::ConsoleMain
