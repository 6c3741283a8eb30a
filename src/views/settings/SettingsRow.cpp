/*
 * Builds one setting row: a column of the translated title over its word-wrapped explanation, then
 * the caller's control, reparented to the row and vertically centred at the trailing edge.
 */
#include "views/settings/SettingsRow.h"

#include "views/controls/Widgets.h"
#include "views/style/AppFont.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qnt {

SettingsRow::SettingsRow(const std::string& title, const std::string& subtitle, QWidget* control, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(3);
    texts->addWidget(
        Widgets::label(translated(title), AppFont::make(11.5, AppFont::Weight::medium), Theme::label(), this));
    auto* detail = Widgets::label(translated(subtitle), AppFont::make(10), Theme::tertiary(), this);
    detail->setWordWrap(true);
    texts->addWidget(detail);
    // Only the texts stretch, so the control keeps its own width and the explanation wraps in the
    // width that remains.
    row->addLayout(texts, 1);
    row->addSpacing(8);
    control->setParent(this);
    row->addWidget(control, 0, Qt::AlignVCenter);
}

} // namespace qnt
