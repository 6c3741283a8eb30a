#pragma once

#include "app/AppState.h"

#include <QWidget>

#include <vector>

namespace qnt {

class QuickActionCard;

// The first page of the analysis destination while there is no scan: a short introduction,
// three one-click scans (home, applications, whole disk), a link to choose any folder, three
// feature notes and, without full disk access, a note that opens the privacy settings.
class WelcomeView : public QWidget {
    Q_OBJECT
public:
    explicit WelcomeView(AppState& state, QWidget* parent = nullptr);

    // The three scan cards, left to right.
    [[nodiscard]] QuickActionCard* quickAction(int index) const { return m_cards.at(size_t(index)); }
    [[nodiscard]] QWidget* fdaNote() const { return m_fdaNote; }

private:
    void refresh();
    AppState& m_state;
    std::vector<QuickActionCard*> m_cards;
    QWidget* m_fdaNote = nullptr;
};

} // namespace qnt
