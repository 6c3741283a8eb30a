#pragma once

#include "views/controls/RoundedBox.h"

#include <string>

class QVBoxLayout;

namespace qnt {

// A titled card of the settings and about pages: a symbol and the translated title over the
// caller's content, on the rounded panel with a hairline outline. Takes the untranslated title.
class SettingsCard : public RoundedBox {
    Q_OBJECT
public:
    SettingsCard(const std::string& title, const std::string& icon, QWidget* parent = nullptr);
    // The leading-aligned column (10 apart) the caller fills with the card's content.
    [[nodiscard]] QVBoxLayout* contentLayout() const { return m_content; }

private:
    QVBoxLayout* m_content;
};

} // namespace qnt
