#include "views/settings/SettingsCard.h"

#include "views/controls/Widgets.h"
#include "views/style/AppFont.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qnt {

SettingsCard::SettingsCard(const std::string& title, const std::string& icon, QWidget* parent)
    : RoundedBox(12, Theme::panel(), Theme::withOpacity(Theme::separator(), 0.5), 0.8, parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout();
    header->setContentsMargins(16, 13, 16, 10);
    header->setSpacing(7);
    header->addWidget(Widgets::symbol(icon, 11, Theme::accent(), this));
    header->addWidget(
        Widgets::label(translated(title), AppFont::make(12, AppFont::Weight::semibold), Theme::label(), this));
    header->addStretch(1);
    column->addLayout(header);

    m_content = new QVBoxLayout();
    m_content->setContentsMargins(16, 0, 16, 14);
    m_content->setSpacing(10);
    // Leading-aligned only: a vertical alignment would hold the content to the height it asks for
    // at its preferred width, less than wrapped texts need once a control beside them narrows them.
    m_content->setAlignment(Qt::AlignLeft);
    column->addLayout(m_content);
}

} // namespace qnt
