#pragma once

#include <functional>
#include <string>
#include <vector>

namespace qnt::PreferredLanguages {

// The user's ordered language tags: the pinned "AppleLanguages" default when it holds any,
// else the environment.
[[nodiscard]] std::vector<std::string> current();

// From LANGUAGE (colon-separated), else the first of LC_ALL, LC_MESSAGES and LANG that is set
// and not empty; ".codeset" and "@modifier" are stripped, "_" becomes "-", and "C" and "POSIX"
// mean no language. The lookup is injectable for tests.
[[nodiscard]] std::vector<std::string> fromEnvironment(const std::function<const char*(const char*)>& getenv);

} // namespace qnt::PreferredLanguages
