/*
 * Builds the centred empty-state column of a hint and two buttons that start a tree through the
 * shared AppState. The home button scans AppState::realHomeDirectory() and the other lets the
 * state pick a folder and scan it. Nothing is kept in the widget itself.
 */
#include "views/controls/ScanOffer.h"

#include "app/AppState.h"
#include "views/controls/EmptyHint.h"
#include "views/controls/StyledButton.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <utility>

namespace qnt {

ScanOffer::ScanOffer(AppState& state, std::string icon, std::string note, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setSpacing(14);
    // The stretches above the hint and below the buttons, like those on both sides of the button
    // row, centre the group in whatever room the widget gets.
    column->addStretch(1);
    auto* hint = new EmptyHint(std::move(icon), "还没有扫描结果", std::move(note), this);
    // The hint's height is fixed, so the spare room goes to the stretches and not to the hint.
    hint->setFixedHeight(160);
    column->addWidget(hint);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(10);
    buttons->addStretch(1);
    auto* scanHome = new StyledButton(qs(L10n::t("扫描个人文件夹")), PrimaryButtonStyle{Theme::accent(), true}, this);
    scanHome->setObjectName(QStringLiteral("scanHomeButton"));
    scanHome->setSymbol("house");
    // Only the state's address is captured by the click handlers, so the state is expected to
    // outlive this widget.
    AppState* s = &state;
    connect(scanHome, &QAbstractButton::clicked, this, [s] { s->performScan(AppState::realHomeDirectory()); });
    buttons->addWidget(scanHome);
    auto* chooseFolder = new StyledButton(qs(L10n::t("选择文件夹")), SecondaryButtonStyle{true}, this);
    chooseFolder->setObjectName(QStringLiteral("chooseFolderButton"));
    chooseFolder->setSymbol("folder");
    connect(chooseFolder, &QAbstractButton::clicked, this, [s] { s->chooseFolderAndScan(); });
    buttons->addWidget(chooseFolder);
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addStretch(1);
}

} // namespace qnt
