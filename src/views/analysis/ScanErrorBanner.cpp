/*
 * Shows the scan error held by AppState, with the folder it was for, and hides itself when there
 * is none. The constructor builds both labels and ends by calling refresh, so the banner starts
 * out hidden or filled to match the state. Nothing here listens for changes, so the owner must
 * call refresh again whenever the error or the root may have changed.
 */
#include "views/analysis/ScanErrorBanner.h"

#include "app/AppState.h"
#include "views/controls/Widgets.h"
#include "views/style/AppFont.h"
#include "views/style/Text.h"
#include "views/style/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace qnt {

ScanErrorBanner::ScanErrorBanner(AppState& state, QWidget* parent) : QWidget(parent), m_state(state) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(8);
    row->addWidget(Widgets::symbol("exclamationmark.triangle.fill", 11, Theme::danger(), this), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    // The message wraps: in some languages it is longer than a narrow window is wide.
    m_message = Widgets::label(QString(), AppFont::make(11, AppFont::Weight::medium), Theme::label(), this);
    m_message->setObjectName(QStringLiteral("scanErrorMessage"));
    m_message->setWordWrap(true);
    texts->addWidget(m_message);
    m_folder = Widgets::shrinkingLabel(QString(), AppFont::make(10), Theme::secondary(), this);
    m_folder->setObjectName(QStringLiteral("scanErrorFolder"));
    texts->addWidget(m_folder);
    row->addLayout(texts, 1);
    refresh();
}

void ScanErrorBanner::refresh() {
    const auto& error = m_state.scanError();
    // Visibility follows whether the optional is set, so an error holding an empty string still
    // shows the banner.
    setVisible(error.has_value());
    if (!error) {
        return;
    }
    m_message->setText(qs(*error));
    const auto& folder = m_state.scanRootURL();
    // Without a root folder the second label is emptied and hidden, so no blank line is left under
    // the message.
    m_folder->setText(folder ? oneLine(*folder) : QString());
    m_folder->setVisible(folder.has_value());
}

void ScanErrorBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Theme::withOpacity(Theme::danger(), 0.08));
    // The same two-layer fill as the permission banner, with the danger colour at 0.08, and 0.2
    // for the bottom rule.
    painter.fillRect(QRectF(0, height() - 0.6, width(), 0.6), Theme::withOpacity(Theme::danger(), 0.2));
}

} // namespace qnt
