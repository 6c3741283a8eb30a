#pragma once

#include "model/DirectoryKnowledge.h"
#include "views/controls/CapsuleLabel.h"

namespace qnt {

// The category of an item as a coloured capsule with its translated title.
class CategoryChip : public CapsuleLabel {
    Q_OBJECT
public:
    explicit CategoryChip(NodeCategory category, QWidget* parent = nullptr);

    [[nodiscard]] static QFont font();
};

} // namespace qnt
