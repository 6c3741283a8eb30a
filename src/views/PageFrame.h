#pragma once

#include <QColor>
#include <QFont>
#include <QMargins>
#include <QString>

class QToolButton;
class QWidget;

// Stand-ins until the shared page frame lands in Widgets.
namespace qnt::Widgets {
[[nodiscard]] QWidget* centredScrollingColumn(QWidget* page, int maxWidth, const QMargins& margins);
[[nodiscard]] QToolButton* textButton(const QString& text, const QFont& font, const QColor& colour,
                                      QWidget* parent = nullptr);
} // namespace qnt::Widgets
