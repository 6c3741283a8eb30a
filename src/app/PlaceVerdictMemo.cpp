/*
 * Answers place judgements through a one-entry cache keyed by path and the circumstances text: it
 * checks the cache under the mutex, runs the judge without the lock, then takes the lock again to
 * store the fresh verdict.
 */
#include "app/PlaceVerdictMemo.h"

#include "platform/MountTable.h"
#include "services/BookmarkStore.h"

#include <utility>

namespace qnt {

PlaceVerdictMemo::PlaceVerdictMemo(Judge judge, Circumstances circumstances)
    : m_judge(std::move(judge)), m_circumstances(std::move(circumstances)) {}

PlaceVerdict PlaceVerdictMemo::operator()(const std::string& path) {
    // The circumstances are read before judging, so if they change while the judge runs, the
    // stored verdict carries the older text and the next call misses.
    std::optional<std::string> now = m_circumstances();
    if (now) {
        const std::lock_guard lock(m_mutex);
        if (m_path == path && m_madeIn == *now) {
            return m_verdict;
        }
    }
    PlaceVerdict verdict = m_judge(path);
    if (now) {
        const std::lock_guard lock(m_mutex);
        m_path = path;
        m_madeIn = std::move(*now);
        m_verdict = verdict;
    }
    return verdict;
}

std::optional<std::string> PlaceVerdictMemo::liveCircumstances() {
    std::optional<std::string> table = MountTable::currentText();
    if (!table) {
        return std::nullopt;
    }
    return BookmarkStore::realHomeDirectory() + '\n' + *table;
}

} // namespace qnt
