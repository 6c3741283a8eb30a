#pragma once

// The environment variables that stage a screen for a screenshot (open a sheet, scroll to a
// card). They are read when the screen reaches the moment they stage, never cached.
namespace qnt::StagingEnvironment {

// Whether the variable is set to exactly "1" (not "true", "01" or " 1").
[[nodiscard]] bool isOne(const char* name);

} // namespace qnt::StagingEnvironment
