#include "services/PlaceJudge.h"

#include "l10n/Formatters.h"
#include "l10n/L10n.h"
#include "model/DirectoryKnowledge.h"
#include "platform/FileAttributes.h"
#include "platform/FileDescriptor.h"
#include "platform/ParentFolder.h"
#include "platform/PathUtils.h"
#include "platform/Trash.h"
#include "services/DeletionFailure.h"

#include <algorithm>
#include <array>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <utility>

namespace qnt {
namespace {

#ifdef __APPLE__
constexpr bool kIsMac = true;
#else
constexpr bool kIsMac = false;
#endif

// Tested in this order; a location is protected itself and everything below it.
constexpr std::array<std::string_view, 14> kProtectedLocations{
    "/System",
    "/usr",
    "/bin",
    "/sbin",
    "/etc",
    "/private",
    "/dev",
    "/cores",
    "/Library/Apple",
    "/Library/Extensions",
    "/Library/Keychains",
    "/Library/Security",
    "/Library/StagedExtensions",
    "/Library/SystemExtensions",
};

// The system roots of a Linux machine. A home folder may lie below one of them ("/var/home/u",
// "/root"), and its contents stay the user's to delete.
constexpr std::array<std::string_view, 17> kLinuxSystemRoots{
    "/bin",  "/boot", "/dev", "/etc",  "/lib", "/lib32", "/lib64", "/libx32", "/opt",
    "/proc", "/root", "/run", "/sbin", "/srv", "/sys",   "/usr",   "/var",
};

std::size_t componentCount(std::string_view standardPath) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < standardPath.size(); ++i) {
        if (standardPath[i] != '/' && (i == 0 || standardPath[i - 1] == '/')) {
            ++count;
        }
    }
    return count;
}

// reason, naming place when the item was asked for as requested, another path: a refusal that
// names only a rule would not say why a place the user sees as ordinary is refused.
PlaceVerdict namingThePlace(PlaceVerdict rule, const std::string& place, const std::string& requested) {
    if (!rule.reason || place == requested) {
        return rule;
    }
    rule.reason = L10n::format("该项目也是「%@」：%@", {oneLineText(place), *rule.reason});
    rule.place = place;
    return rule;
}

// A folder at the top of the disk that its explanation says must not be deleted ("/usr",
// "/Library") is refused in the explanation's words, which say what it is: "too close to the disk
// root" would give the user a second reason for the same refusal. Any other is refused for its depth.
std::string shallowRefusal(const std::string& p, const std::vector<std::string>& homes) {
    const auto home =
        std::find_if(homes.begin(), homes.end(), [](const std::string& h) { return h.size() > 1 && h.front() == '/'; });
    const DirectoryInfo info = DirectoryKnowledge::describe(p, PathUtils::lastComponent(p), true, std::nullopt, 0, 0,
                                                            home == homes.end() ? std::string_view() : *home);
    if (info.safety == SafetyLevel::system) {
        return DirectoryKnowledge::localized(info).impact;
    }
    return L10n::t("路径层级过浅，已阻止删除");
}

} // namespace

std::optional<std::string> protectionRule(const std::string& p, const std::vector<std::string>& homes) {
    if (p.empty() || p.front() != '/') {
        return L10n::t("不是绝对路径");
    }
    if (p == "/") {
        return L10n::t("不能删除磁盘根目录");
    }
    for (const auto& home : homes) {
        if (p == home) {
            return L10n::t("不能删除个人文件夹");
        }
    }
    for (std::string_view location : kProtectedLocations) {
        if (p.size() > location.size() && PathUtils::isSameOrBelow(p, location)) {
            return L10n::t("系统保护路径，无法删除");
        }
    }
    if (componentCount(p) <= 1) {
        return shallowRefusal(p, homes);
    }
    for (std::string_view location : kProtectedLocations) {
        if (p == location) {
            return L10n::t("系统保护路径，无法删除");
        }
    }
    // Deleting a folder above the home folder deletes the home folder with it.
    for (const auto& home : homes) {
        if (!home.empty() && home.front() == '/' && PathUtils::isSameOrBelow(home, p)) {
            return L10n::t("不能删除个人文件夹");
        }
    }
    // What the explanation says cannot be deleted itself (the Library and applications folders of
    // the home) is refused in the explanation's own words; what lies inside stays the user's.
    for (const auto& home : homes) {
        if (home.size() > 1 && home.front() == '/') {
            if (auto itself = DirectoryKnowledge::undeletableItself(p, home)) {
                return DirectoryKnowledge::localized(*itself).impact;
            }
        }
    }
    if constexpr (!kIsMac) {
        const bool insideHome = std::any_of(homes.begin(), homes.end(), [&p](const std::string& home) {
            return home.size() > 1 && home.front() == '/' && PathUtils::isSameOrBelow(p, home);
        });
        if (!insideHome) {
            for (std::string_view root : kLinuxSystemRoots) {
                if (PathUtils::isSameOrBelow(p, root)) {
                    return L10n::t("系统保护路径，无法删除");
                }
            }
        }
    }
    return std::nullopt;
}

PlaceJudge::PlaceJudge(std::string home, std::string trashRoot,
                       std::function<std::optional<std::vector<Mount>>()> readMounts)
    : m_home(std::move(home)), m_trashRoot(std::move(trashRoot)), m_readMounts(std::move(readMounts)) {
    m_realHome = realPath(m_home);
    if (m_realHome.empty()) {
        m_realHome = m_home;
    }
    m_homes = {m_home, m_realHome};
}

const std::optional<std::vector<Mount>>& PlaceJudge::mountTable(bool fresh) {
    if (m_mountsReadAt == 0 || (fresh && !m_holdsTable && m_mountsReadAt != m_item)) {
        m_mounts = m_readMounts();
        m_mountsReadAt = m_item;
        m_homes = {m_home, m_realHome};
        if (m_mounts) {
            const FileDescriptor homeFd(::open(m_realHome.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            const Mount* homeMount = homeFd.valid() ? MountTable::of(*m_mounts, homeFd.get(), m_realHome) : nullptr;
            if (homeMount != nullptr) {
                for (auto& place : MountTable::samePlaceElsewhere(*m_mounts, *homeMount, m_realHome)) {
                    m_homes.push_back(std::move(place));
                }
            }
        }
    }
    return m_mounts;
}

PlaceVerdict PlaceJudge::placeVerdict(const std::string& place, const std::string& requested) const {
    return namingThePlace(ruleOn(place), place, requested);
}

PlaceVerdict PlaceJudge::mountVerdict(const ParentFolder& parent, const struct stat& st) {
    const std::string place = parent.itemPath();
    const auto& mounts = mountTable(S_ISDIR(st.st_mode));
    if (mounts) {
        if (const Mount* mount = MountTable::of(*mounts, parent.fd(), parent.realPath())) {
            for (const auto& elsewhere : MountTable::samePlaceElsewhere(*mounts, *mount, place)) {
                if (PlaceVerdict verdict = namingThePlace(ruleOn(elsewhere), elsewhere, place); verdict.reason) {
                    return verdict;
                }
            }
            // Removing the item empties what those mounts show, as if they were removed themselves.
            for (const auto& shown : MountTable::showingInside(*mounts, *mount, place)) {
                if (const PlaceVerdict rule = ruleOn(shown); rule.reason) {
                    return {L10n::format("该项目中的内容也显示在「%@」：%@", {oneLineText(shown), *rule.reason}),
                            shown};
                }
            }
        }
        if (const Mount* inside = MountTable::mountedAtOrBelow(*mounts, place)) {
            return {DeletionFailure::mountedText(inside->mountPoint), {}};
        }
    }
    // Told by the kernel too, where the table cannot be read.
    if (FileAttributes::mountedAt(parent.fd(), parent.name())) {
        return {DeletionFailure::mountedText(place), {}};
    }
    return {};
}

PlaceVerdict PlaceJudge::judge(const std::string& path) {
    nextItem();
    const ParentFolder parent = ParentFolder::open(path);
    if (!parent.valid()) {
        return {};
    }
    if (PlaceVerdict verdict = placeVerdict(parent.itemPath(), path); verdict.reason) {
        return verdict;
    }
    struct stat st {};
    if (::fstatat(parent.fd(), parent.name().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return {};
    }
    return mountVerdict(parent, st);
}

PlaceVerdict PlaceJudge::ruleOn(const std::string& place) const {
    if (auto reason = protectionRule(place, m_homes)) {
        return {std::move(reason), {}};
    }
    if (Trash::isTrashFolderOrInside(place, m_trashRoot)) {
        return {L10n::t("废纸篓自身的文件夹及其中的项目不能在这里删除"), {}, true};
    }
    return {};
}

} // namespace qnt
