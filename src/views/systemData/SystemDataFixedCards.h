#pragma once

class QWidget;

// The System Data page's cards whose content never changes: what "System Data" is, how the
// system's storage categories read, and what to do with the space. Their texts are translated when
// a card is built; the page builds them once.
namespace qnt::SystemDataFixedCards {

// "System Data 不是一个目录": the explanation, three bullets and the note on differing sums.
[[nodiscard]] QWidget* explainerCard(QWidget* parent);
// "macOS 存储分类怎么理解": one row per storage category with its colour, risk and meaning.
[[nodiscard]] QWidget* categoriesCard(QWidget* parent);
// "怎么处理这些空间？": three columns, from safe to clean to never delete by hand.
[[nodiscard]] QWidget* suggestionsCard(QWidget* parent);

} // namespace qnt::SystemDataFixedCards
