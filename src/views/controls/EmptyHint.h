#pragma once

#include <QWidget>

#include <optional>
#include <string>

namespace qnt {

// An empty-state placeholder: a symbol, a title and an optional subtitle, centred. Takes the
// untranslated source texts and translates them itself.
class EmptyHint : public QWidget {
    Q_OBJECT
public:
    EmptyHint(std::string icon, std::string title, std::optional<std::string> subtitle = std::nullopt,
              QWidget* parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string m_icon;
    std::string m_title;
    std::optional<std::string> m_subtitle;
};

} // namespace qnt
