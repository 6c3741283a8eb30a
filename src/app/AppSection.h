#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qnt {

// The ten sidebar destinations, in sidebar order. The raw value of each is its case name.
enum class AppSection {
    overview,
    analysis,
    largeFiles,
    duplicates,
    systemData,
    extensions,
    apps,
    settings,
    about,
    sponsor
};

namespace AppSections {
[[nodiscard]] const std::vector<AppSection>& allCases();
[[nodiscard]] std::string rawValue(AppSection section);
// Exact, case-sensitive match of one of the ten raw values; nothing otherwise.
[[nodiscard]] std::optional<AppSection> fromRawValue(std::string_view raw);
// The translated sidebar title.
[[nodiscard]] std::string title(AppSection section);
// The symbol name of the sidebar icon (mapped to the icon font by the views).
[[nodiscard]] std::string icon(AppSection section);
} // namespace AppSections

} // namespace qnt
