#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QRectF>
#include <QString>
#include <string_view>

class QPainter;

// The symbol names the screens use (the platform's symbol-image names) drawn from the Material
// Icons font through its ligatures. The table is the only place that knows the ligatures.
namespace qnt::Symbols {

// The ligature for a symbol name; an unknown name gives a visible placeholder ("help_outline").
[[nodiscard]] QString ligature(std::string_view symbolName);
// Every symbol name the table knows.
[[nodiscard]] QStringList knownNames();
// The icon font at a design size (scaled like every text by the font-scale setting).
[[nodiscard]] QFont font(double size);
// Paints the symbol centred in rect.
void paint(QPainter& painter, const QRectF& rect, std::string_view symbolName, const QColor& color, double size);
// The symbol as an icon for buttons that show one beside their text.
[[nodiscard]] QIcon icon(std::string_view symbolName, double size, const QColor& color);

} // namespace qnt::Symbols
