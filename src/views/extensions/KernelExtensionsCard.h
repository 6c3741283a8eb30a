#pragma once

#include "services/ExtensionsScanner.h"
#include "views/extensions/InventoryCard.h"

#include <string>

namespace qnt {

class ExtensionsView;

// The page's second card: the kernel extensions of other makers, loaded or only installed, with
// a fixed explanation of what each is for; the "显示未加载" box lists the unloaded ones too. No
// row has an action.
class KernelExtensionsCard : public InventoryCard {
    Q_OBJECT
public:
    KernelExtensionsCard(ExtensionsView& page, QWidget* parent = nullptr);

    // The translated one-line purpose, chosen by the first known maker fragment that the
    // lower-cased bundle identifier holds anywhere.
    [[nodiscard]] static std::string kextPurpose(const KernelExtensionInfo& item);

    void refresh();

private:
    QWidget* kextRow(const KernelExtensionInfo& item, QWidget* parent);
    ExtensionsView& m_page;
};

} // namespace qnt
