#pragma once

#include <cstddef>
#include <string_view>

// How deep the arrays and dictionaries of a property list nest, told from its bytes alone. The
// parsing library builds and frees its tree recursively, so a file nested deep enough (a few
// hundred kilobytes of it) ends the process before anything built from it could be looked at: the
// bytes are judged before the library sees them.
namespace qnt::PropertyListNesting {

// Whether bytes may be handed to the parsing library: a binary property list ("bplist00") whose
// containers nest at most maxDepth deep (a top-level array counts 1), none of which holds itself,
// and whose objects, each counted as often as it is referred to, are no more than the file has
// bytes (a few arrays referring to each other over and over would otherwise make a small file a
// tree too large to build) and hold no more than 16 times as many bytes of text and data, counted
// so too (a few thousand references to one large data object would otherwise do the same); or XML (white space, then
// "<") whose array and dictionary elements nest at most maxDepth deep, an empty one ("<array/>") counting as a level
// that closes at once and nothing inside a comment, CDATA section or processing instruction counting. Where readers
// could take the extent of some markup differently (a quoted end mark, a document type with an
// inner part, a "<" inside a tag, a NUL byte), the file is refused rather than counted one way.
// False too for a binary list whose objects cannot be followed (the library refuses it as well)
// and for bytes in neither form (the old text form is not read). Uses no recursion and reads
// nothing beyond bytes.
[[nodiscard]] bool withinBound(std::string_view bytes, std::size_t maxDepth);

} // namespace qnt::PropertyListNesting
