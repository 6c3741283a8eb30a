/*
 * Turns the stored "fontScale" default into a text scale factor; NaN, zero and negative values
 * fall back to 1.15.
 */
#include "l10n/FontScale.h"

#include "platform/UserDefaults.h"

namespace qnt::FontScale {

double factorFor(double stored) {
    if (!(stored > 0)) {
        return 1.15;
    }
    return stored > 10 ? stored / 100 : stored;
}

double factor() {
    return factorFor(UserDefaults::standard().doubleValue("fontScale"));
}

} // namespace qnt::FontScale
