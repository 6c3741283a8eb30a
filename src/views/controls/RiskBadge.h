#pragma once

#include "model/DirectoryKnowledge.h"
#include "views/controls/CapsuleLabel.h"

#include <string>

namespace qnt {

// The risk level of an item as a coloured capsule ("可安全删除" … "系统目录", or the short forms).
class RiskBadge : public CapsuleLabel {
    Q_OBJECT
public:
    RiskBadge(SafetyLevel level, bool compact, QWidget* parent = nullptr);

    // The untranslated label of a level.
    [[nodiscard]] static std::string labelKey(SafetyLevel level, bool compact);
    [[nodiscard]] static QFont font();
    static QSizeF paint(QPainter& painter, QPointF origin, SafetyLevel level, bool compact);
};

} // namespace qnt
