#pragma once

#include <ostream>

namespace qnt::LanguageModes {

// "--l10ntest": pins each interface language in turn (every choice but `system`, in declared
// order), prints one line per language with three translated texts, then returns to following
// the system. The choices are persisted as the settings page would. Returns 0.
int runLanguageCycle(std::ostream& out);

// "--l10n": five lines on the language in force, a symbolic key and a knowledge-base explanation
// before and after localisation. Returns 0.
int runLanguageReport(std::ostream& out);

} // namespace qnt::LanguageModes
