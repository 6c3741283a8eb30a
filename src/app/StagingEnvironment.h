#pragma once

// Environment variables that stage screens for screenshots. They are read from the process
// environment each time they are tested, never cached, so a test can set them between checks.
namespace qnt::StagingEnvironment {

// Whether the variable's value is exactly "1" (" 1", "true" or "01" are not).
[[nodiscard]] bool isOne(const char* name);
// Whether the variable is set at all; an empty value counts as set.
[[nodiscard]] bool isPresent(const char* name);

} // namespace qnt::StagingEnvironment
