#pragma once

#include <optional>
#include <string>

namespace qnt::Bundle {

// The resource folder: <directory of the executable>/../share/qntarnivale, the same layout in the
// build tree and after installation.
[[nodiscard]] std::string resourcesDirectory();
// Tests point the lookups at another folder; an empty path goes back to the one beside the
// executable.
void setResourcesDirectory(std::string path);

// Full path of "<name>.<type>" in the resource folder, when it exists.
[[nodiscard]] std::optional<std::string> pathForResource(const std::string& name, const std::string& type);

// A string value of the program's Info.plist ("CFBundleShortVersionString", "CFBundleVersion", ...).
[[nodiscard]] std::optional<std::string> infoValue(const std::string& key);

} // namespace qnt::Bundle
