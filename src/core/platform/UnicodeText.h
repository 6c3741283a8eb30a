#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Unicode-aware text questions on UTF-8 bytes, answered the way the platform's string type answers
// them: case folding, trimming, character counts.
namespace qnt::UnicodeText {

// Unicode lower case (root locale); text that is not valid UTF-8 is lower-cased in ASCII only.
[[nodiscard]] std::string lowercased(std::string_view text);
// Unicode lower case of bytes decoded as UTF-8, each invalid sequence replaced by U+FFFD.
[[nodiscard]] std::string lowercasedLossy(std::string_view bytes);
// Without leading and trailing Unicode white space and line breaks.
[[nodiscard]] std::string trimmed(std::string_view text);
// Number of characters (code points), not bytes: a two-character Chinese name counts 2.
[[nodiscard]] std::size_t characterCount(std::string_view text);
// Non-empty pieces of text between separators.
[[nodiscard]] std::vector<std::string> split(std::string_view text, std::string_view separators);

// Whether the zero-width joiner or non-joiner that starts at byte at of text (UTF-8) is part of
// what the text draws: between the pictures of one emoji ("🧑‍💻"), or where the script's own
// shaping takes it into account: after a virama or a stacker, or before a virama (a half form, a
// stacked letter or its refusal: Devanagari, Sinhala, Malayalam, Myanmar...), or beside a letter
// of a joining script (Arabic, Persian, Syriac, Mongolian...) whose join it makes or breaks. False
// where it changes nothing that shows (between Latin letters, or two Arabic letters that join
// anyway), and for every other character.
[[nodiscard]] bool joinerDrawsWithText(std::string_view text, std::size_t at);

// Whether a UTF-16 text may be cut at code unit at (shortened or broken across lines) without
// cutting what draws as one character: an extended grapheme cluster (a letter and its marks, a
// Hangul syllable of jamo, an emoji sequence, a letter and a spacing vowel that Unicode's clusters
// part from it, as Myanmar's "ါ"), a letter with a vowel written before it (Thai
// "เก", Lao), or a letter with the letters stacked or joined to it through a virama (Devanagari
// "क्ष", Myanmar "တ္တ", Khmer). Both ends of the text are boundaries; a place past its end is not.
[[nodiscard]] bool isClusterBoundary(std::u16string_view text, std::size_t at);

// Whether a cluster (one extended grapheme cluster of UTF-16 text) is an emoji drawn as one colour
// picture: a picture shown as emoji by default ("😀"), or any sequence that asks for one: with the
// emoji presentation selector ("❤️"), a skin tone ("🧑🏽"), a keycap ("1️⃣"), a flag of two regional
// indicators ("🇯🇵") or of tags, or pictures joined by zero-width joiners ("👨‍👩‍👧‍👦"). A picture
// that is text by default and asks for nothing more ("☺", "✔") is not.
[[nodiscard]] bool isEmojiCluster(std::u16string_view cluster);

} // namespace qnt::UnicodeText
