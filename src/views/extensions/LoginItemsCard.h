#pragma once

#include "views/extensions/InventoryCard.h"

namespace qnt {

// The page's last card: what login items are and where their switches live, with a link to the
// settings pane. It lists nothing itself (the items inside applications are rows of the
// background-items card).
class LoginItemsCard : public InventoryCard {
    Q_OBJECT
public:
    explicit LoginItemsCard(QWidget* parent = nullptr);
};

} // namespace qnt
