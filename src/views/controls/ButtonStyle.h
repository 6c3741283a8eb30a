#pragma once

#include <QColor>

#include <variant>

namespace qnt {

// The filled look of a page's main action, tinted (accent, danger or a risk colour).
struct PrimaryButtonStyle {
    QColor tint;
    bool compact = false;
};

// The quiet look of the other actions.
struct SecondaryButtonStyle {
    bool compact = false;
};

using ButtonStyle = std::variant<PrimaryButtonStyle, SecondaryButtonStyle>;

} // namespace qnt
