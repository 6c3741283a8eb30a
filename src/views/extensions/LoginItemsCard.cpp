/*
 * Builds a static explanatory card once, in the constructor: a header with a symbol, a title and a
 * button that opens the login-items pane of System Settings, a paragraph on where the full list
 * comes from, and an info note. Nothing rebuilds it afterwards, so its content never changes.
 */
#include "views/extensions/LoginItemsCard.h"

#include "views/controls/Widgets.h"
#include "views/extensions/ExtensionsView.h"
#include "views/style/AppFont.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace qnt {

LoginItemsCard::LoginItemsCard(QWidget* parent) : InventoryCard(QStringLiteral("loginItemsCard"), parent) {
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    // This content sets its own margins, while the list cards' rows and dividers run edge to edge.
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);

    auto* header = new QHBoxLayout();
    header->setSpacing(7);
    header->addWidget(Widgets::symbol("person.crop.circle.badge.checkmark", 12, Theme::accent(), content));
    header->addWidget(Widgets::label(qs(L10n::t("SMAppService / 登录项")),
                                     AppFont::make(12.5, AppFont::Weight::semibold), Theme::label(), content));
    // The stretch pushes the settings button to the trailing edge of the header.
    header->addStretch(1);
    auto* settings = Widgets::textButton(qs(L10n::t("打开系统设置")), AppFont::make(10), Theme::accent(), content);
    settings->setObjectName(QStringLiteral("settings"));
    connect(settings, &QAbstractButton::clicked, this, [] { ExtensionsView::openLoginItemsSettings(); });
    header->addWidget(settings);
    column->addLayout(header);

    // clang-format off
    const QString explanation = qs(L10n::t("BTM 完整列表可在上方通过管理员授权读取。下面额外列出 App 内置的 LoginItems / LaunchAgent 组件和 LaunchAgents 目录，方便判断某个 App 是否带了登录项；真正的开关状态请以 BTM 或系统设置为准。"));
    // clang-format on
    column->addWidget(ExtensionsView::note(explanation, AppFont::make(10), Theme::secondary(), {}, content));

    auto* note = new QHBoxLayout();
    note->setSpacing(8);
    note->addWidget(Widgets::symbol("info.circle", 9, Theme::tertiary(), content));
    // Stretch factor 1 lets the wrapping note take the width beside the fixed-size info symbol.
    note->addWidget(
        ExtensionsView::note(qs(L10n::t("App 内置组件不等于已启用；只有用户在系统设置里打开后才会真正随登录启动。")),
                             AppFont::make(9), Theme::tertiary(), {}, content),
        1);
    column->addLayout(note);
    setContent(content);
}

} // namespace qnt
