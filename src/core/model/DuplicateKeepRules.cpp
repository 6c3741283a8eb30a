#include "model/DuplicateKeepRules.h"

#include "l10n/L10n.h"
#include "platform/PathUtils.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

namespace qnt {

namespace KeepStrategies {

std::string rawValue(KeepStrategy strategy) {
    switch (strategy) {
    case KeepStrategy::oldest:
        return "oldest";
    case KeepStrategy::newest:
        return "newest";
    case KeepStrategy::shortestPath:
        return "shortestPath";
    case KeepStrategy::manual:
        return "manual";
    }
    return {};
}

std::optional<KeepStrategy> fromRawValue(std::string_view raw) {
    for (KeepStrategy strategy : allCases) {
        if (raw == rawValue(strategy)) {
            return strategy;
        }
    }
    return std::nullopt;
}

std::string title(KeepStrategy strategy) {
    switch (strategy) {
    case KeepStrategy::oldest:
        return L10n::t("保留最早修改");
    case KeepStrategy::newest:
        return L10n::t("保留最新修改");
    case KeepStrategy::shortestPath:
        return L10n::t("保留最短路径");
    case KeepStrategy::manual:
        return L10n::t("手动选择");
    }
    return {};
}

} // namespace KeepStrategies

bool ListedDuplicateGroup::holdsCopyThatStays() const {
    for (std::size_t i = 0; i < refusals.size(); ++i) {
        if (staysInPlace(i)) {
            return true;
        }
    }
    return false;
}

void ListedDuplicateGroup::measure() {
    freed.clear();
    freed.reserve(group.files.size());
    freedByTrash.clear();
    freedByTrash.reserve(group.files.size());
    for (const auto& file : group.files) {
        freed.push_back(file ? DuplicateGroup::freedByDeleting(*file) : 0);
        freedByTrash.push_back(file ? file->size - file->bytesKeptByOtherNames(FileNode::Removal::toTrash) : 0);
    }
}

namespace DuplicateKeepRules {

namespace {

// A file without a date sorts as the distant past (OptionalTime orders none first).
OptionalTime dateOf(const FileNode::Ptr& node) {
    return node ? node->modifiedAt : OptionalTime();
}

// Plain ASCII needs no segmentation: every byte is a cluster, except that CR LF is one.
std::size_t asciiCharacterCount(std::string_view text) {
    std::size_t count = text.size();
    for (std::size_t i = 1; i < text.size(); ++i) {
        count -= text[i - 1] == '\r' && text[i] == '\n';
    }
    return count;
}

std::size_t segmentedCharacterCount(std::string_view text) {
    // Making a break iterator costs far more than using one; the rules may count thousands of paths.
    thread_local std::unique_ptr<icu::BreakIterator> iterator;
    if (!iterator) {
        UErrorCode status = U_ZERO_ERROR;
        iterator.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) {
            iterator.reset();
        }
    }
    // Every byte that is not part of a valid UTF-8 sequence becomes one U+FFFD of its own, a
    // grapheme cluster by itself.
    const icu::UnicodeString decoded = icu::UnicodeString::fromUTF8(PathUtils::toValidUtf8(text));
    if (!iterator) {
        return static_cast<std::size_t>(decoded.countChar32());
    }
    iterator->setText(decoded);
    std::size_t count = 0;
    for (std::int32_t at = iterator->next(); at != icu::BreakIterator::DONE; at = iterator->next()) {
        ++count;
    }
    return count;
}

} // namespace

std::size_t characterCount(std::string_view path) {
    const auto firstOther =
        std::find_if(path.begin(), path.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    if (firstOther == path.end()) {
        return asciiCharacterCount(path);
    }
    // Most of a path is usually ASCII folders: only what follows them is segmented. The last ASCII
    // character goes with the rest (a combining mark may join it), and so does a CR before it.
    auto split = static_cast<std::size_t>(firstOther - path.begin());
    split = split > 0 ? split - 1 : 0;
    if (split > 0 && path[split - 1] == '\r') {
        --split;
    }
    return asciiCharacterCount(path.substr(0, split)) + segmentedCharacterCount(path.substr(split));
}

std::optional<std::size_t> keepFile(const ListedDuplicateGroup& group, KeepStrategy strategy) {
    const auto& files = group.group.files;
    if (files.empty()) {
        return std::nullopt;
    }
    // A copy the deletion refuses in a protected place stays whatever is ticked: it is the one kept,
    // so that every other copy can go. One in the Trash is not one the user keeps: once the others
    // went, emptying the Trash would take the last of them.
    enum class Among { staying, taken, all };
    Among among = Among::all;
    for (std::size_t i = 0; i < files.size() && among != Among::staying; ++i) {
        if (group.staysInPlace(i)) {
            among = Among::staying;
        } else if (!group.isRefused(i)) {
            among = Among::taken;
        }
    }
    std::optional<std::size_t> choice;
    std::size_t shortest = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if ((among == Among::staying && !group.staysInPlace(i)) || (among == Among::taken && group.isRefused(i))) {
            continue;
        }
        if (!choice) {
            choice = i;
            if (strategy == KeepStrategy::shortestPath) {
                shortest = characterCount(group.paths.at(i));
            }
            continue;
        }
        switch (strategy) {
        case KeepStrategy::manual:
            break;
        case KeepStrategy::oldest:
            if (dateOf(files[i]) < dateOf(files[*choice])) {
                choice = i;
            }
            break;
        case KeepStrategy::newest:
            if (dateOf(files[i]) > dateOf(files[*choice])) {
                choice = i;
            }
            break;
        case KeepStrategy::shortestPath:
            if (const std::size_t length = characterCount(group.paths.at(i)); length < shortest) {
                shortest = length;
                choice = i;
            }
            break;
        }
    }
    return choice;
}

PathSet selection(const std::vector<ListedDuplicateGroup>& groups, KeepStrategy strategy) {
    PathSet selected;
    std::size_t files = 0;
    for (const auto& group : groups) {
        files += group.paths.size();
    }
    selected.reserve(files);
    for (const auto& group : groups) {
        const std::optional<std::size_t> kept = keepFile(group, strategy);
        if (!kept) {
            continue;
        }
        const std::string& keptPath = group.paths.at(*kept);
        for (std::size_t i = 0; i < group.paths.size(); ++i) {
            if (!group.isRefused(i) && group.paths[i] != keptPath) {
                selected.insert(group.paths[i]);
            }
        }
    }
    return selected;
}

std::optional<std::size_t> keptIndex(const ListedDuplicateGroup& group, const PathSet& selected) {
    std::optional<std::size_t> unticked;
    for (std::size_t i = 0; i < group.paths.size(); ++i) {
        // A copy in the Trash stays for now, but is no copy the user keeps; one refused elsewhere
        // is never ticked and stays.
        if ((group.isRefused(i) && !group.staysInPlace(i)) || selected.contains(group.paths[i])) {
            continue;
        }
        if (unticked) {
            return std::nullopt;
        }
        unticked = i;
    }
    return unticked;
}

std::optional<std::string> keepPath(const ListedDuplicateGroup& group, const PathSet& selected) {
    const std::optional<std::size_t> kept = keptIndex(group, selected);
    return kept ? std::optional<std::string>(group.paths[*kept]) : std::nullopt;
}

bool noCopyLeft(const ListedDuplicateGroup& group, const PathSet& selected) {
    for (std::size_t i = 0; i < group.paths.size(); ++i) {
        if (!(group.isRefused(i) && !group.staysInPlace(i)) && !selected.contains(group.paths[i])) {
            return false;
        }
    }
    return true;
}

bool keepsNoCopyOutsideTrash(const ListedDuplicateGroup& group, const PathSet& selected) {
    if (!noCopyLeft(group, selected)) {
        return false;
    }
    bool anyTicked = false;
    for (std::size_t i = 0; i < group.paths.size() && i < group.group.files.size(); ++i) {
        if (group.isRefused(i) || !selected.contains(group.paths[i])) {
            continue;
        }
        anyTicked = true;
        // A name of the file outside the Trash, in the tree or not, still holds the content.
        const FileNode::Ptr& file = group.group.files[i];
        if (file && i < group.freedByTrash.size() && group.freedByTrash[i] < file->size) {
            return false;
        }
    }
    return anyTicked;
}

std::int64_t wastedBytes(const ListedDuplicateGroup& group, KeepStrategy strategy, const PathSet& selected) {
    // With no copy left unticked nothing is kept: the card counts what the ticked copies free, as
    // the footer and the confirmation do.
    std::optional<std::size_t> kept;
    if (!noCopyLeft(group, selected)) {
        kept = keptIndex(group, selected);
        if (!kept) {
            kept = keepFile(group, strategy);
        }
    }
    std::int64_t wasted = 0;
    for (std::size_t i = 0; i < group.freed.size(); ++i) {
        if (i != kept && !group.isRefused(i)) {
            wasted += group.freed[i];
        }
    }
    return wasted;
}

SelectionRisk duplicateSelectionRisk(const std::vector<ListedDuplicateGroup>& groups, const PathSet& selected) {
    for (const auto& group : groups) {
        if (group.holdsCopyThatStays()) {
            continue; // that copy stays whatever is ticked
        }
        bool anyTaken = false;
        bool allTaken = true;
        for (std::size_t i = 0; i < group.paths.size() && allTaken; ++i) {
            if (!group.isRefused(i)) {
                anyTaken = true;
                allTaken = selected.contains(group.paths[i]);
            }
        }
        if (anyTaken && allTaken) {
            return SelectionRisk::warning;
        }
    }
    return SelectionRisk::positive;
}

} // namespace DuplicateKeepRules
} // namespace qnt
