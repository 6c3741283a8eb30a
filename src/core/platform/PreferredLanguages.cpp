/*
 * Builds the user's ordered list of language tags. current() takes the non-empty entries of the
 * "AppleLanguages" string array in the standard user defaults. When none remain, it falls back to
 * fromEnvironment() with the real getenv. fromEnvironment() takes the lookup as a parameter and
 * turns each locale name it finds into a tag through tagOfLocaleName().
 */
#include "platform/PreferredLanguages.h"

#include "platform/UserDefaults.h"

#include <cstdlib>
#include <string_view>
#include <utility>

namespace qnt::PreferredLanguages {

namespace {

// "de_DE.UTF-8@euro" gives "de-DE"; "C" and "POSIX" give nothing.
std::string tagOfLocaleName(std::string_view name) {
    if (auto at = name.find('@'); at != std::string_view::npos) {
        name = name.substr(0, at);
    }
    if (auto dot = name.find('.'); dot != std::string_view::npos) {
        name = name.substr(0, dot);
    }
    if (name.empty() || name == "C" || name == "POSIX") {
        return {};
    }
    std::string tag(name);
    for (char& c : tag) {
        if (c == '_') {
            c = '-';
        }
    }
    return tag;
}

} // namespace

std::vector<std::string> current() {
    if (auto pinned = UserDefaults::standard().stringArray("AppleLanguages")) {
        std::vector<std::string> languages;
        for (auto& tag : *pinned) {
            if (!tag.empty()) {
                languages.push_back(std::move(tag));
            }
        }
        // A pinned array that holds only empty strings counts as absent, so the environment
        // decides.
        if (!languages.empty()) {
            return languages;
        }
    }
    return fromEnvironment([](const char* name) { return std::getenv(name); });
}

std::vector<std::string> fromEnvironment(const std::function<const char*(const char*)>& getenv) {
    std::vector<std::string> languages;
    if (const char* list = getenv("LANGUAGE"); list != nullptr) {
        std::string_view rest(list);
        while (!rest.empty()) {
            const auto colon = rest.find(':');
            if (auto tag = tagOfLocaleName(rest.substr(0, colon)); !tag.empty()) {
                languages.push_back(std::move(tag));
            }
            // When no colon is left, rest is emptied to end the loop; substr(npos + 1) would wrap
            // to substr(0) and loop on the whole rest forever.
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        }
        if (!languages.empty()) {
            return languages;
        }
    }
    // The first of these that is set decides, as it does for the C library's message locale.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* value = getenv(variable); value != nullptr && *value != '\0') {
            if (auto tag = tagOfLocaleName(value); !tag.empty()) {
                languages.push_back(std::move(tag));
            }
            // Only the first set, non-empty variable is consulted, even when it is "C" and gives
            // no tag, in which case the result stays empty.
            break;
        }
    }
    return languages;
}

} // namespace qnt::PreferredLanguages
