#pragma once

#include <QWidget>

#include <string>

class QLabel;

namespace qnt {

// One setting: the translated title over its translated explanation (wrapping as it needs), and
// the control at the trailing edge. Takes the untranslated texts; the control becomes a child.
class SettingsRow : public QWidget {
    Q_OBJECT
public:
    SettingsRow(const std::string& title, const std::string& subtitle, QWidget* control, QWidget* parent = nullptr);

    [[nodiscard]] QLabel* titleLabel() const { return m_title; }
    [[nodiscard]] QWidget* control() const { return m_control; }

private:
    QLabel* m_title;
    QWidget* m_control;
};

} // namespace qnt
