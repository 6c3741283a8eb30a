#pragma once

#include <string>

namespace qnt {

// The text of an errno value in the interface language, for a sentence that names a failure. The
// C library says it in the locale the system sets, and in English wherever that locale is not
// installed (the usual case), whatever language the interface shows: the program keeps its own
// texts, in the translation tables like every other. An error without one is named by its
// symbolic name ("EPROTO"), else by its number.
[[nodiscard]] std::string errorText(int error);

} // namespace qnt
