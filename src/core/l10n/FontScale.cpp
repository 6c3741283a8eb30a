#include "l10n/FontScale.h"

namespace qnt::FontScale {
double factorFor(double stored) {
    return stored > 10 ? stored / 100 : (stored > 0 ? stored : 1.15);
}
double factor() {
    return 1.15;
}
} // namespace qnt::FontScale
