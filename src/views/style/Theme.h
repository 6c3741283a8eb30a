#pragma once

#include "model/DirectoryKnowledge.h"

#include <QColor>
#include <QPalette>

// The one palette of every screen: eight fixed accent colours, six colours that follow the
// system palette (resolved on every call, so a light/dark switch shows at the next paint), and
// the colours of each category and risk level.
namespace qnt::Theme {

[[nodiscard]] QColor accent();
[[nodiscard]] QColor positive();
[[nodiscard]] QColor warning();
[[nodiscard]] QColor danger();
[[nodiscard]] QColor indigo();
[[nodiscard]] QColor cyan();
[[nodiscard]] QColor teal();
[[nodiscard]] QColor neutral();

[[nodiscard]] QColor background();
[[nodiscard]] QColor panel();
[[nodiscard]] QColor sidebar();
[[nodiscard]] QColor separator();
[[nodiscard]] QColor secondary();
[[nodiscard]] QColor tertiary();
// The primary label colour (plain platform colour, not part of the palette proper).
[[nodiscard]] QColor label();

[[nodiscard]] QColor categoryColor(NodeCategory category);
[[nodiscard]] QColor safetyColor(SafetyLevel level);

// The dark appearance as an application palette: the semantic colours above follow it once it is
// set on the application.
[[nodiscard]] QPalette darkPalette();

// colour at the given opacity (0...1), multiplied into the colour's own alpha.
[[nodiscard]] QColor withOpacity(const QColor& color, double opacity);

} // namespace qnt::Theme
