#pragma once

#include <QFont>

namespace qnt::AppFont {

enum class Weight { regular, light, medium, semibold, bold };
enum class Design { standard, rounded, monospaced };

// The interface font of a text style: size in points of the design (one point is one logical
// pixel on screen) times the "fontScale" setting, read afresh on every call. The family follows
// the interface language so Chinese, Japanese and Korean texts use their own glyph forms.
// There is no rounded family on this platform: the rounded design uses the default family.
[[nodiscard]] QFont make(double size, Weight weight = Weight::regular, Design design = Design::standard);

// The pixel size make() gives for a design size (size × scale).
[[nodiscard]] double scaledSize(double size);

// Sizes a font in logical pixels, fractions included: one design point is one logical pixel at
// any screen density.
void setPixelSize(QFont& font, double pixels);

} // namespace qnt::AppFont
