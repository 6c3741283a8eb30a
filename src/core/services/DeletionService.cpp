#include "services/DeletionService.h"

#include "l10n/L10n.h"
#include "platform/MountTable.h"
#include "platform/ParentFolder.h"
#include "platform/PathUtils.h"
#include "platform/Process.h"
#include "platform/Trash.h"
#include "services/AdminAuthorizer.h"
#include "services/BookmarkStore.h"
#include "services/DeletionFailure.h"
#include "services/PlaceJudge.h"
#include "services/TreeRemover.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace qnt::DeletionService {
namespace {

#ifdef __APPLE__
constexpr bool kIsMac = true;
#else
constexpr bool kIsMac = false;
#endif

constexpr std::string_view kFinderScript = "on run argv\n"
                                           "    set p to POSIX file (item 1 of argv)\n"
                                           "    tell application \"Finder\" to delete p\n"
                                           "end run";

bool isGoneError(int error) {
    return error == ENOENT || error == ENOTDIR;
}

// The item itself (a final link is not followed), or the errno of lstat.
int lstatItem(const std::string& path, struct stat& st) {
    return ::lstat(path.c_str(), &st) == 0 ? 0 : errno;
}

// What an entry must still be when it is acted on: the item the user was shown, or, for a caller
// that shows nothing, the item whose place was judged.
struct Expected {
    ItemIdentity item;
    std::optional<FileStamp> content;

    [[nodiscard]] bool matches(const struct stat& entry) const {
        return ItemIdentity::of(entry) == item && (!content || FileStamp::of(entry) == *content);
    }
};

// 0 when the entry name inside the open folder is the expected item now; ESTALE when another item
// is there; else the errno of looking (ENOENT: nothing is there any more).
int compareEntry(const Expected& expected, int parentFd, const std::string& name) {
    struct stat entry {};
    if (::fstatat(parentFd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno;
    }
    return expected.matches(entry) ? 0 : ESTALE;
}

// Notes that name inside the open folder parentFd could not be removed or moved, and why.
void noteFailure(Removal& removal, int parentFd, const std::string& name, int error) {
    removal.stoppedBy(obstacleOf(parentFd, "", name, error), error);
}

// Stops the removal before anything is removed by name unless the entry is still the expected item.
bool stillExpected(Removal& removal, const Expected& expected, int parentFd, const std::string& name) {
    const int differs = compareEntry(expected, parentFd, name);
    if (differs != 0) {
        removal.changed = differs == ESTALE;
        removal.fail(differs);
    }
    return differs == 0;
}

// Removes the item name inside the open folder, a folder with all its contents; a symbolic link
// is removed itself. Only the expected item: looked at again right before each removal by name.
Removal removeItem(int parentFd, const std::string& name, const Expected& expected) {
    Removal result;
    if (expected.item.kind != ItemIdentity::Kind::folder) {
        if (!stillExpected(result, expected, parentFd, name)) {
            return result;
        }
        if (::unlinkat(parentFd, name.c_str(), 0) == 0) {
            result.removedAny = true;
        } else {
            noteFailure(result, parentFd, name, errno);
        }
        return result;
    }
    result = TreeRemover(parentFd).empty(name, expected.item.file);
    if (result.error == 0 && stillExpected(result, expected, parentFd, name)) {
        if (::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) == 0) {
            result.removedAny = true;
        } else if (errno != ENOENT) {
            noteFailure(result, parentFd, name, errno);
        }
    }
    return result;
}

// The administrator's removal of a place whose folder was checked. Root's shell enters that
// folder, makes sure it is still the folder that was checked (one on the way swapped for a link
// since would lead elsewhere: the shell then stops) and that the item there is still the expected
// one (its device and inode, the item not followed), makes sure that no mount is attached at the
// item or inside it (rm would empty what is mounted there; the item's path is given as the mount
// table writes it), and removes the item by its name there, staying on its file system, so the
// item itself is never followed either. Paths travel as arguments, never inside the script.
std::vector<std::string> administratorRemoval(const std::string& realParent, const std::string& name,
                                              const FileIdentity& expected) {
    const std::string identity = std::to_string(expected.device) + ":" + std::to_string(expected.inode);
    if constexpr (kIsMac) {
        return {"/bin/sh",
                "-c",
                "cd -P -- \"$1\" && [ \"$(pwd -P)\" = \"$1\" ] && "
                "[ \"$(/usr/bin/stat -f %d:%i -- \"$2\")\" = \"$3\" ] && exec /bin/rm -rfx -- \"$2\"",
                "sh",
                realParent,
                name,
                identity};
    }
    return {
        "/bin/sh",
        "-c",
        "cd -P -- \"$1\" && [ \"$(pwd -P)\" = \"$1\" ] && "
        "[ \"$(LC_ALL=C /usr/bin/stat -c %d:%i -- \"$2\")\" = \"$4\" ] && "
        "LC_ALL=C P=\"$3\" /usr/bin/awk 'index($5 \"/\", ENVIRON[\"P\"] \"/\") == 1 { found = 1 } END { exit found }' "
        "/proc/self/mountinfo && exec /bin/rm -rf --one-file-system -- \"$2\"",
        "sh",
        realParent,
        name,
        MountTable::encoded(PathUtils::appending(realParent, name)),
        identity};
}

// Asks the application to quit and gives it a moment. Only macOS applications carry a bundle
// identifier; on Linux nothing is asked and so nothing is waited for.
void terminateApp(const std::string& bundleID) {
    if constexpr (kIsMac) {
        if (!bundleID.empty()) {
            (void)Process::run({"/usr/bin/osascript", "-e",
                                "on run argv\n"
                                "    if application id (item 1 of argv) is running then "
                                "tell application id (item 1 of argv) to quit\n"
                                "end run",
                                bundleID});
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    } else {
        (void)bundleID;
    }
}

struct Context {
    PlaceJudge judge;
    bool allowAdmin = false;
    std::function<std::optional<std::string>(const std::vector<std::string>&)> runAsAdmin;
    std::function<bool(const std::string&)> trashViaFinder;
};

PlaceJudge judgeFor(const DeletionEnvironment& environment) {
    std::string home =
        PathUtils::standardize(environment.home.empty() ? BookmarkStore::realHomeDirectory() : environment.home);
    std::string trashRoot = environment.trashRoot.empty() ? Trash::homeTrashDirectory(home) : environment.trashRoot;
    return {std::move(home), std::move(trashRoot),
            environment.mountTable ? environment.mountTable : MountTable::current};
}

// What a deletion of path would refuse, judged by judge without acting.
PlaceVerdict judgedBy(PlaceJudge& judge, const std::string& path) {
    if (auto reason = protectionReason(path, judge.home())) {
        return {std::move(reason), {}};
    }
    return judge.judge(PathUtils::standardize(path));
}

DeletionOutcome succeeded(DeletionOutcome outcome) {
    outcome.success = true;
    return outcome;
}

DeletionOutcome alreadyGone(DeletionOutcome outcome) {
    outcome.success = true;
    outcome.message = L10n::t("项目已不存在");
    return outcome;
}

DeletionOutcome failed(DeletionOutcome outcome, std::string message) {
    outcome.success = false;
    outcome.message = std::move(message);
    return outcome;
}

DeletionOutcome removePermanently(DeletionOutcome outcome, const ParentFolder& parent, const Expected& expected,
                                  const Context& context) {
    const Removal removal = removeItem(parent.fd(), parent.name(), expected);
    if (removal.error == 0) {
        return succeeded(std::move(outcome));
    }
    if (!removal.changed && isGoneError(removal.error) && !removal.removedAny) {
        return alreadyGone(std::move(outcome));
    }
    // Administrator rights neither unmount nor lift a file's flags: no prompt for what would fail,
    // nor for another item than the one shown.
    if (!removal.changed && yieldsToAdministrator(removal.obstacle.kind) && context.allowAdmin &&
        context.runAsAdmin(administratorRemoval(parent.realPath(), parent.name(), expected.item.file))) {
        return succeeded(std::move(outcome));
    }
    std::string reason =
        removal.changed ? DeletionFailure::changedText(parent) : DeletionFailure::removalText(removal, parent);
    if (removal.removedAny) {
        // Some of the folder is gone already: saying only what stopped it would read as if
        // nothing had been touched.
        outcome.removedInPart = true;
        return failed(std::move(outcome), L10n::format("文件夹只删除了一部分：%@", {reason}));
    }
    return failed(std::move(outcome), std::move(reason));
}

DeletionOutcome moveToTrash(DeletionOutcome outcome, const ParentFolder& parent, const struct stat& st,
                            const Expected& expected, Context& context) {
    const std::string place = parent.itemPath();
    // Finder acts by path: the item is looked at once more just before it is asked.
    const auto finderTakes = [&] {
        return compareEntry(expected, parent.fd(), parent.name()) == 0 && context.trashViaFinder(place);
    };
    // Finder may delete what this account cannot; where there is no Finder the ordinary move is
    // tried (the administrator may move it), and its failure names the bundle's owner.
    if (kIsMac && DeletionFailure::isRootOwnedAppBundle(parent.name(), st)) {
        if (finderTakes()) {
            return succeeded(std::move(outcome));
        }
        return failed(std::move(outcome), DeletionFailure::rootOwnedText(place));
    }
    TrashResult trashed = Trash::moveToTrash(parent.fd(), parent.realPath(), parent.name(), context.judge.trashRoot(),
                                             context.judge.mountTable(false),
                                             [&expected](const struct stat& entry) { return expected.matches(entry); });
    outcome.madeTrashFolders = std::move(trashed.madeFolders);
    if (trashed.success) {
        outcome.trashedURL = trashed.trashedPath;
        return succeeded(std::move(outcome));
    }
    if (trashed.itemChanged) {
        return failed(std::move(outcome), DeletionFailure::changedText(parent));
    }
    if (trashed.error == ENOENT && trashed.trashFolder.empty()) {
        return alreadyGone(std::move(outcome));
    }
    if (context.allowAdmin && finderTakes()) {
        return succeeded(std::move(outcome));
    }
    return failed(std::move(outcome), DeletionFailure::trashFailureText(trashed, parent));
}

// shown: what the user was shown of the item; null when the caller made the item itself.
DeletionOutcome deleteOne(const std::string& url, const DeletionRequest* shown, DeletionMode mode, Context& context) {
    DeletionOutcome outcome;
    outcome.url = url;
    if (auto reason = protectionReason(url, context.judge.home())) {
        return failed(std::move(outcome), *reason);
    }
    // Work on the path that was checked: the kernel would resolve "link/.." differently. Its
    // folder is then opened, and the rules apply again to where the item really lies.
    const std::string path = PathUtils::standardize(url);
    context.judge.nextItem();
    (void)context.judge.mountTable(false); // the home folder's other spellings count from the first item on
    const ParentFolder parent = ParentFolder::open(path);
    if (!parent.valid()) {
        if (isGoneError(parent.error())) {
            return alreadyGone(std::move(outcome));
        }
        return failed(std::move(outcome), DeletionFailure::readableError(parent.error(), path));
    }
    if (auto reason = context.judge.placeReason(parent.itemPath(), path)) {
        return failed(std::move(outcome), *reason);
    }
    struct stat st {};
    if (::fstatat(parent.fd(), parent.name().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (isGoneError(errno)) {
            return alreadyGone(std::move(outcome));
        }
        return failed(std::move(outcome), DeletionFailure::readableError(errno, parent.itemPath()));
    }
    const Expected expected =
        shown != nullptr ? Expected{shown->shown, shown->content} : Expected{ItemIdentity::of(st), std::nullopt};
    if (!expected.matches(st)) {
        return failed(std::move(outcome), DeletionFailure::changedText(parent));
    }
    if (auto reason = context.judge.mountReason(parent, st)) {
        return failed(std::move(outcome), *reason);
    }
    if (shown != nullptr && shown->beforeActing) {
        if (auto reason = shown->beforeActing()) {
            return failed(std::move(outcome), std::move(*reason));
        }
    }
    return mode == DeletionMode::permanent ? removePermanently(std::move(outcome), parent, expected, context)
                                           : moveToTrash(std::move(outcome), parent, st, expected, context);
}

// The batch: each item in order, with what was shown of it where the caller says (shownOf(i), null
// for none).
template <typename ShownOf>
std::vector<DeletionOutcome> deleteAll(const std::vector<std::string>& urls, const ShownOf& shownOf, DeletionMode mode,
                                       const std::optional<std::string>& terminateBundleID, bool allowAdmin,
                                       const DeletionEnvironment& environment) {
    Context context{
        judgeFor(environment),
        allowAdmin,
        environment.runAsAdmin ? environment.runAsAdmin : AdminAuthorizer::run,
        environment.trashViaFinder ? environment.trashViaFinder : trashViaFinder,
    };

    if (terminateBundleID) {
        terminateApp(*terminateBundleID);
    }
    std::vector<DeletionOutcome> outcomes;
    outcomes.reserve(urls.size());
    for (std::size_t i = 0; i < urls.size(); ++i) {
        outcomes.push_back(deleteOne(urls[i], shownOf(i), mode, context));
    }
    return outcomes;
}

} // namespace

std::optional<std::string> protectionReason(const std::string& path) {
    return protectionReason(path, BookmarkStore::realHomeDirectory());
}

std::optional<std::string> protectionReason(const std::string& path, const std::string& home) {
    // Every system call stops at a NUL byte, so the text checked would not be the path used.
    if (path.find('\0') != std::string::npos) {
        return L10n::t("不是绝对路径");
    }
    return protectionRule(PathUtils::standardize(path), {PathUtils::standardize(home)});
}

PlaceVerdict judgePlace(const std::string& path) {
    return judgePlace(path, DeletionEnvironment{});
}

PlaceVerdict judgePlace(const std::string& path, const DeletionEnvironment& environment) {
    PlaceJudge judge = judgeFor(environment);
    return judgedBy(judge, path);
}

PlaceRefusal listRefusal() {
    return listRefusal(DeletionEnvironment{});
}

PlaceRefusal listRefusal(const DeletionEnvironment& environment) {
    return [judge = listJudgement(environment)](const std::string& path) { return judge(path).reason; };
}

PlaceJudgement listJudgement() {
    return listJudgement(DeletionEnvironment{});
}

PlaceJudgement listJudgement(const DeletionEnvironment& environment) {
    auto judge = std::make_shared<PlaceJudge>(judgeFor(environment));
    judge->holdMountTable();
    return [judge](const std::string& path) { return judgedBy(*judge, path); };
}

std::vector<DeletionOutcome> deleteItems(const std::vector<std::string>& urls, DeletionMode mode,
                                         const std::optional<std::string>& terminateBundleID, bool allowAdmin) {
    return deleteItems(urls, mode, terminateBundleID, allowAdmin, DeletionEnvironment{});
}

std::vector<DeletionOutcome> deleteItems(const std::vector<std::string>& urls, DeletionMode mode,
                                         const std::optional<std::string>& terminateBundleID, bool allowAdmin,
                                         const DeletionEnvironment& environment) {
    return deleteAll(
        urls, [](std::size_t) -> const DeletionRequest* { return nullptr; }, mode, terminateBundleID, allowAdmin,
        environment);
}

std::vector<DeletionOutcome> deleteItems(const std::vector<DeletionRequest>& requests, DeletionMode mode,
                                         const std::optional<std::string>& terminateBundleID, bool allowAdmin) {
    return deleteItems(requests, mode, terminateBundleID, allowAdmin, DeletionEnvironment{});
}

std::vector<DeletionOutcome> deleteItems(const std::vector<DeletionRequest>& requests, DeletionMode mode,
                                         const std::optional<std::string>& terminateBundleID, bool allowAdmin,
                                         const DeletionEnvironment& environment) {
    std::vector<std::string> urls;
    urls.reserve(requests.size());
    for (const auto& request : requests) {
        urls.push_back(request.url);
    }
    return deleteAll(
        urls, [&requests](std::size_t i) { return &requests[i]; }, mode, terminateBundleID, allowAdmin, environment);
}

bool trashViaFinder(const std::string& path) {
    if constexpr (kIsMac) {
        ProcessResult result = Process::run({"/usr/bin/osascript", "-e", std::string(kFinderScript), path});
        struct stat st {};
        return result.launched && result.exitStatus == 0 && isGoneError(lstatItem(path, st));
    } else {
        (void)path;
        (void)kFinderScript;
        return false;
    }
}

} // namespace qnt::DeletionService
