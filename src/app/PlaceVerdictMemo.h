#pragma once

#include "services/DeletionService.h"

#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace qnt {

// The last place judgement, given again for the same path while what else it rests on reads the
// same. The pages judge the item they show each time they are built, and for an item deep in a
// long chain the judgement walks every folder above it; a page rebuilt for the same item then
// costs nothing. Safe for several threads; the judge runs outside the lock.
class PlaceVerdictMemo {
public:
    using Judge = std::function<PlaceVerdict(const std::string& path)>;
    // What the verdict rests on beyond the path (the home folder and the mount table), as text;
    // nothing when it cannot be told, and then nothing is given again.
    using Circumstances = std::function<std::optional<std::string>()>;

    PlaceVerdictMemo(Judge judge, Circumstances circumstances);

    // The judge's verdict on path: the one kept when path and the circumstances are those it was
    // made for, else a fresh one (kept in its place).
    [[nodiscard]] PlaceVerdict operator()(const std::string& path);

    // The home folder and the mount table as they are now; nothing when the table cannot be read.
    [[nodiscard]] static std::optional<std::string> liveCircumstances();

private:
    Judge m_judge;
    Circumstances m_circumstances;
    std::mutex m_mutex;
    std::optional<std::string> m_path;
    std::string m_madeIn;
    PlaceVerdict m_verdict;
};

} // namespace qnt
