#pragma once

#include "app/console/ConsoleDispatch.h"

#include <ostream>

namespace qnt::RenderMode {

// "--render": draws one page of a private application state into a PNG file without showing a
// window. The off-screen renderer is not part of this build yet, so this reports "render failed"
// and returns 1: it never claims a file it did not write.
int run(const RenderRequest& request, std::ostream& out);

} // namespace qnt::RenderMode
