#pragma once

#include <QWidget>

#include <string>

namespace qnt {

// One setting: the translated title over its translated explanation (wrapping as it needs), and
// the control at the trailing edge. Takes the untranslated texts; the control becomes a child.
class SettingsRow : public QWidget {
    Q_OBJECT
public:
    SettingsRow(const std::string& title, const std::string& subtitle, QWidget* control, QWidget* parent = nullptr);
};

} // namespace qnt
