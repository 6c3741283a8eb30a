/*
 * Checks a duplicates deletion plan against the disk before its ticked copies go. check reads
 * every planned copy's path once under the tree guard, then walks the copies group by group, a
 * group running from a copy marked startsGroup to the next such mark. For each group,
 * keptCopyRefusal judges the unticked copies, then each ticked copy must still match its found
 * stamp. The ticked copies of a refused group are reported, each path once; the others are mapped
 * to the group's kept list so they can be checked again later.
 */
#include "model/DuplicatePlanCheck.h"

#include "l10n/L10n.h"
#include "platform/PathUtils.h"

#include <mutex>
#include <shared_mutex>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace qnt {

std::string DuplicatePlanCheck::refusalText(Refusal reason) {
    switch (reason) {
    case Refusal::keptCopyGone:
        return L10n::t("要保留的副本已不存在，这一组没有删除");
    case Refusal::keptCopyChanged:
        return L10n::t("要保留的副本在查找后被修改或替换，这一组没有删除");
    case Refusal::copyChanged:
        return L10n::t("这一组有副本在查找后被删除、修改或替换，这一组没有删除");
    }
    return {};
}

std::optional<DuplicatePlanCheck::Refusal> DuplicatePlanCheck::keptCopyRefusal(const std::vector<KeptCopy>& kept,
                                                                               const PathReader& read) {
    // No kept copies means the group was ticked whole, and this check has nothing to refuse.
    if (kept.empty()) {
        return std::nullopt;
    }
    bool anyThere = false;
    for (const KeptCopy& copy : kept) {
        // A file detached from the tree has only its name left: it is no longer there.
        if (!PathUtils::isAbsolute(copy.path)) {
            continue;
        }
        bool exists = false;
        const std::optional<FileStamp> now = read(copy.path, &exists);
        // One matching kept copy is enough. A copy with no found stamp can never match.
        if (copy.found && now && *now == *copy.found) {
            return std::nullopt;
        }
        anyThere = anyThere || exists;
    }
    // Example: two kept copies, one gone and one replaced, gives keptCopyChanged; both gone gives
    // keptCopyGone.
    return anyThere ? Refusal::keptCopyChanged : Refusal::keptCopyGone;
}

DuplicatePlanCheck::Result DuplicatePlanCheck::check(const DuplicateResults::DeletionPlan& plan, const PathReader& read,
                                                     DuplicateFinder::TreeGuard* guard) {
    std::vector<std::string> paths;
    paths.reserve(plan.copies.size());
    {
        // Left empty when guard is null, so nothing is locked.
        std::shared_lock<DuplicateFinder::TreeGuard> lock;
        if (guard != nullptr) {
            lock = std::shared_lock<DuplicateFinder::TreeGuard>(*guard);
        }
        // Only the paths are read under the lock; every disk read below happens after it is
        // released.
        for (const DuplicateResults::PlannedCopy& copy : plan.copies) {
            paths.push_back(copy.node->path());
        }
    }
    Result check;
    std::unordered_set<std::string_view> said;
    for (std::size_t first = 0; first < plan.copies.size();) {
        std::size_t end = first + 1;
        while (end < plan.copies.size() && !plan.copies[end].startsGroup) {
            ++end;
        }
        // Shared so that every ticked copy of the group points at one list in Result::keeps.
        auto kept = std::make_shared<std::vector<KeptCopy>>();
        for (std::size_t i = first; i < end; ++i) {
            if (!plan.copies[i].ticked) {
                kept->push_back({paths[i], plan.copies[i].found});
            }
        }
        const auto asFound = [&](std::size_t i) {
            // Unticked copies were already judged by keptCopyRefusal.
            if (!plan.copies[i].ticked) {
                return true;
            }
            bool exists = false;
            const std::optional<FileStamp> now =
                PathUtils::isAbsolute(paths[i]) ? read(paths[i], &exists) : std::nullopt;
            return plan.copies[i].found && now && *now == *plan.copies[i].found;
        };
        std::optional<Refusal> reason = keptCopyRefusal(*kept, read);
        if (!reason) {
            // Stops at the first ticked copy that no longer matches.
            for (std::size_t i = first; i < end && !reason; ++i) {
                reason = asFound(i) ? std::nullopt : std::optional(Refusal::copyChanged);
            }
        }
        for (std::size_t i = first; i < end; ++i) {
            if (!plan.copies[i].ticked) {
                continue;
            }
            if (reason) {
                // said holds views into paths, which outlives it. A path in several groups is
                // reported once, with the first group's reason.
                if (said.insert(paths[i]).second) {
                    check.refused.push_back({paths[i], *reason});
                }
            } else if (!kept->empty()) {
                check.keeps[paths[i]] = kept;
            }
        }
        first = end;
    }
    return check;
}

} // namespace qnt
