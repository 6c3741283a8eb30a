/*
 * Builds the category capsule from the category's translated title and colour, in a 10-point
 * medium font that delegates can reuse through font().
 */
#include "views/controls/CategoryChip.h"

#include "views/style/AppFont.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

namespace qnt {

QFont CategoryChip::font() {
    return AppFont::make(10, AppFont::Weight::medium);
}

CategoryChip::CategoryChip(NodeCategory category, QWidget* parent)
    : CapsuleLabel(qs(NodeCategories::title(category)), font(), Theme::categoryColor(category), parent) {}

} // namespace qnt
