/*
 * Maps each safety level to an untranslated label key, full or compact, and shows it as a capsule
 * in the level's theme colour. The widget constructor and the static paint share labelKey and
 * font(), so a badge drawn straight onto a painter matches the widget.
 */
#include "views/controls/RiskBadge.h"

#include "views/style/AppFont.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

namespace qnt {

std::string RiskBadge::labelKey(SafetyLevel level, bool compact) {
    switch (level) {
    case SafetyLevel::safe:
        return compact ? "安全" : "可安全删除";
    case SafetyLevel::caution:
        return compact ? "注意" : "删除前确认";
    case SafetyLevel::dangerous:
        return compact ? "谨慎" : "谨慎操作";
    case SafetyLevel::system:
        return compact ? "系统" : "系统目录";
    }
    // Reached only for a value outside the four listed levels, which then gets an empty key.
    return {};
}

QFont RiskBadge::font() {
    return AppFont::make(10, AppFont::Weight::semibold);
}

RiskBadge::RiskBadge(SafetyLevel level, bool compact, QWidget* parent)
    : CapsuleLabel(translated(labelKey(level, compact)), font(), Theme::safetyColor(level), parent) {}

QSizeF RiskBadge::paint(QPainter& painter, QPointF origin, SafetyLevel level, bool compact) {
    return CapsuleLabel::paint(painter, origin, translated(labelKey(level, compact)), font(),
                               Theme::safetyColor(level));
}

} // namespace qnt
