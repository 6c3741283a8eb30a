#pragma once

#include "app/AppState.h"

#include <QWidget>

namespace qnt {

// The first page of the analysis destination while there is no scan: a short introduction,
// three one-click scans (home, applications, whole disk), a link to choose any folder, three
// feature notes and, without full disk access, a note that opens the privacy settings.
class WelcomeView : public QWidget {
    Q_OBJECT
public:
    explicit WelcomeView(AppState& state, QWidget* parent = nullptr);

private:
    void refresh();
    AppState& m_state;
    QWidget* m_fdaNote = nullptr;
};

} // namespace qnt
