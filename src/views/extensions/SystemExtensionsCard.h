#pragma once

#include "services/ExtensionsScanner.h"
#include "views/extensions/InventoryCard.h"

#include <QColor>

#include <string>

namespace qnt {

class ExtensionsView;

// The page's first card: one row per system extension with its state, identifiers, category,
// owner and version; each row opens the uninstall guide and reveals the owning application.
class SystemExtensionsCard : public InventoryCard {
    Q_OBJECT
public:
    SystemExtensionsCard(ExtensionsView& page, QWidget* parent = nullptr);

    // The state capsule: the first matching rule of pending removal, "disabled" in the state,
    // enabled, else not enabled. The label is the untranslated source text.
    struct StateBadge {
        std::string label;
        QColor color;
    };
    [[nodiscard]] static StateBadge stateBadge(const SystemExtensionInfo& item);
    // The readable category (translated) for the first fragment the lower-cased category holds;
    // the category as stored when it holds none.
    [[nodiscard]] static std::string categoryName(const std::string& category);

    void refresh();

private:
    QWidget* systemExtensionRow(const SystemExtensionInfo& item, QWidget* parent);
    ExtensionsView& m_page;
};

} // namespace qnt
