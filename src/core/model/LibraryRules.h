#pragma once

#include "model/DirectoryKnowledge.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace qnt::DirectoryKnowledge {

// One fixed explanation of a knowledge table: untranslated texts, which are translation keys.
struct Explanation {
    std::string_view title;
    NodeCategory category;
    SafetyLevel safety;
    std::string_view summary;
    std::string_view impact;

    [[nodiscard]] DirectoryInfo info(std::optional<std::string> ownerHint = std::nullopt) const {
        return {std::string(title), category, std::string(summary), std::string(impact), safety, std::move(ownerHint)};
    }
};

// Explanation of a path at or below a Library folder. relative is the path after the Library
// folder ("" for the folder itself, else starting with "/"); prefix is "~/Library" for the
// user's folder and "/Library" for the system's; ownerName, when given, names the owner of
// anything below a known folder.
[[nodiscard]] DirectoryInfo describeLibrary(std::string_view relative, const std::optional<std::string>& ownerName,
                                            std::string_view prefix);

} // namespace qnt::DirectoryKnowledge
