/*
 * Ignores the request, prints "render failed" and returns 1.
 */
#include "app/console/RenderMode.h"

namespace qnt::RenderMode {

int run(const RenderRequest& /*request*/, std::ostream& out) {
    out << "render failed" << std::endl;
    return 1;
}

} // namespace qnt::RenderMode
