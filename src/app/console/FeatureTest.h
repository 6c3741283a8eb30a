#pragma once

#include <ostream>
#include <string_view>

namespace qnt {

// "--featuretest": exercises duplicate finding on five files it writes, the extensions and
// background-items inventory of this machine, the dump parser on a built-in sample, a permanent
// deletion of a folder it creates and the local-snapshot listing, printing a short report in
// Simplified Chinese. Every failure is reported on its line; always returns 0.
int runFeatureTest(std::ostream& out);

namespace FeatureTest {
// The built-in dump: two records with the two header shapes the parser knows, 17 lines, 456 bytes.
[[nodiscard]] std::string_view builtInDumpSample();
} // namespace FeatureTest

} // namespace qnt
