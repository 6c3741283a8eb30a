#pragma once

#include <QWidget>

#include <string>

namespace qnt {

class AppState;

// What a page built on the scanned tree shows while there is none: "还没有扫描结果" with the page's
// own symbol and note, and the two ways to make a tree, the home folder or a chosen folder. Both
// go through the state, which also shows the analysis page. Centred in the room it is given. The
// buttons are named "scanHomeButton" and "chooseFolderButton".
class ScanOffer : public QWidget {
    Q_OBJECT
public:
    // icon and note are untranslated: the hint translates the note itself.
    ScanOffer(AppState& state, std::string icon, std::string note, QWidget* parent = nullptr);
};

} // namespace qnt
