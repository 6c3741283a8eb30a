#pragma once

#include <QWidget>

#include <string>

namespace qnt {

class AppState;
class StyledButton;

// What a page built on the scanned tree shows while there is none: "还没有扫描结果" with the page's
// own symbol and note, and the two ways to make a tree, the home folder or a chosen folder. Both
// go through the state, which also shows the analysis page. Centred in the room it is given.
class ScanOffer : public QWidget {
    Q_OBJECT
public:
    // icon and note are untranslated: the hint translates the note itself.
    ScanOffer(AppState& state, std::string icon, std::string note, QWidget* parent = nullptr);

    [[nodiscard]] StyledButton* scanHomeButton() const { return m_scanHome; }
    [[nodiscard]] StyledButton* chooseFolderButton() const { return m_chooseFolder; }

private:
    StyledButton* m_scanHome = nullptr;
    StyledButton* m_chooseFolder = nullptr;
};

} // namespace qnt
