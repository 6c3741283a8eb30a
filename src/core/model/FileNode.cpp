#include "model/FileNode.h"

#include "l10n/Formatters.h"
#include "l10n/L10n.h"
#include "model/FileNodeHardLinks.h"
#include "platform/Collation.h"
#include "platform/PathUtils.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <atomic>
#include <utility>

namespace qnt {

namespace {

// Upper case of a path extension for the kind text; bytes that are not UTF-8 are only
// ASCII-mapped so that they pass through unchanged.
std::string upperExtension(const std::string& lowered) {
    if (!PathUtils::isValidUtf8(lowered)) {
        std::string out = lowered;
        for (char& c : out) {
            if (c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 'a' + 'A');
            }
        }
        return out;
    }
    std::string out;
    icu::UnicodeString::fromUTF8(lowered).toUpper(icu::Locale::getRoot()).toUTF8String(out);
    return out;
}

} // namespace

bool FileNode::sortsBefore(const Ptr& a, const Ptr& b) {
    return ordersBefore(a->size, a->name, b->size, b->name);
}

bool FileNode::ordersBefore(std::int64_t aSize, std::string_view aName, std::int64_t bSize, std::string_view bName) {
    if (aSize != bSize) {
        return aSize > bSize;
    }
    return Collation::localizedStandardCompare(aName, bName) < 0;
}

FileNode::Ptr FileNode::makeDirectory(std::string name, bool isDirectory) {
    return std::make_shared<FileNode>(std::move(name), isDirectory);
}

FileNode::Ptr FileNode::makeFile(std::string fileName, std::int64_t size, std::int64_t logicalSize,
                                 std::optional<TimePoint> modifiedAt) {
    auto node = std::make_shared<FileNode>(std::move(fileName), false);
    node->size = size;
    node->logicalSize = logicalSize;
    node->modifiedAt = modifiedAt;
    node->fileCount = 1;
    return node;
}

FileNode::FileNode(std::string name_, bool isDirectory_) : name(std::move(name_)), isDirectory(isDirectory_) {}

FileNode::~FileNode() {
    // The default destructor would recurse once per level and overflow the stack on a deep
    // chain. Children that nobody else holds are emptied here before they die, so each
    // destruction below is shallow. A child someone still holds keeps its subtree.
    std::vector<Ptr> pending = std::move(children);
    while (!pending.empty()) {
        Ptr node = std::move(pending.back());
        pending.pop_back();
        if (node && node.use_count() == 1 && !node->children.empty()) {
            for (auto& child : node->children) {
                pending.push_back(std::move(child));
            }
            node->children.clear();
        }
    }
    noteReshaped();
}

const std::unordered_set<std::string>& FileNode::packageExtensions() {
    static const std::unordered_set<std::string> set{"app",          "photoslibrary",
                                                     "fcpbundle",    "imovielibrary",
                                                     "tvlibrary",    "musiclibrary",
                                                     "logicx",       "band",
                                                     "sparsebundle", "framework",
                                                     "bundle",       "xcodeproj",
                                                     "xcworkspace",  "playground",
                                                     "rtfd",         "pages",
                                                     "numbers",      "key",
                                                     "sketch",       "fig",
                                                     "pxm",          "lrcat",
                                                     "aplibrary",    "migratedphotolibrary",
                                                     "download",     "svn"};
    return set;
}

void FileNode::append(const Ptr& child) {
    if (!child->children.empty()) {
        noteReshaped();
    }
    child->parent = weak_from_this();
    children.push_back(child);
}

void FileNode::finalizeTree() {
    // Post-order with an explicit stack: a node is summed once all its children are.
    struct Frame {
        FileNode* node;
        std::size_t next;
    };
    std::vector<Frame> stack{{this, 0}};
    while (!stack.empty()) {
        Frame& frame = stack.back();
        FileNode* node = frame.node;
        if (!node->isDirectory) {
            node->size = std::max<std::int64_t>(node->size, 0);
            node->fileCount = std::max<std::int64_t>(node->fileCount, 1);
            stack.pop_back();
            continue;
        }
        if (frame.next < node->children.size()) {
            FileNode* child = node->children[frame.next++].get();
            stack.push_back({child, 0});
            continue;
        }
        std::int64_t bytes = node->ownSize;
        std::int64_t files = node->ownFileCount;
        std::int64_t dirs = 0;
        bool unread = node->contentUnread();
        for (const auto& child : node->children) {
            bytes += child->size;
            files += child->fileCount;
            if (child->isDirectory) {
                dirs += child->dirCount + 1;
                unread = unread || child->holdsUnreadContent;
            }
        }
        node->holdsUnreadContent = unread;
        node->size = bytes;
        node->fileCount = files;
        node->dirCount = dirs;
        if (node->children.size() >= 2) {
            std::stable_sort(node->children.begin(), node->children.end(), sortsBefore);
        }
        stack.pop_back();
    }
}

namespace {

// Bumped whenever a node that may have had its path remembered could now have another: a node
// detached, a subtree given a parent, a node gone (those below it lose the folders above them).
std::atomic<std::uint64_t> g_reshapes{0};

// The paths of the deepest nodes a thread last asked for. Building a path walks every folder
// above, which for a chain 100,000 levels deep is milliseconds each time; a window asks for the
// paths of the same few nodes (the folder shown, the item selected, the parents beside it) many
// times for each thing the user does.
class PathMemo {
public:
    // Walks shorter than this cost too little to remember.
    static constexpr std::size_t kDeepWalk = 512;
    // How many of a remembered node's nearest folders are kept, so that a parent close above it
    // (a breadcrumb or a folder picked in their menu) is found by cutting its path.
    static constexpr std::size_t kNearAbove = 256;
    static constexpr std::size_t kEntries = 8;

    struct Entry {
        const FileNode* node = nullptr;
        std::weak_ptr<const FileNode> alive;
        std::string path;
        std::vector<const FileNode*> above; // nearest first
    };

    static PathMemo& ofThisThread() {
        thread_local PathMemo memo;
        const std::uint64_t now = g_reshapes.load(std::memory_order_acquire);
        if (memo.m_seen != now) {
            memo.m_entries.clear();
            memo.m_seen = now;
        }
        return memo;
    }

    [[nodiscard]] bool empty() const { return m_entries.empty(); }

    // The remembered entry of node, if node is that entry's (alive) node.
    const Entry* find(const FileNode* node) {
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            if (m_entries[i].node == node && !m_entries[i].alive.expired()) {
                touch(i);
                return &m_entries.front();
            }
        }
        return nullptr;
    }

    // node's path where node is one of the nearest folders above a remembered node: that node's
    // path cut after node's name.
    std::optional<std::string> above(const FileNode* node) {
        for (const Entry& entry : m_entries) {
            const auto at = std::find(entry.above.begin(), entry.above.end(), node);
            if (at == entry.above.end()) {
                continue;
            }
            // Confirmed by walking up from the remembered node: the address may be another node's
            // by now, if the one it was has gone.
            std::string_view path = entry.path;
            std::shared_ptr<const FileNode> level = entry.alive.lock();
            for (auto steps = at - entry.above.begin() + 1; level && steps > 0; --steps) {
                path.remove_suffix(std::min(path.size(), level->name.size()));
                level = level->parent.lock();
                // The inverse of appendChildName: no slash to take after the whole disk's "/".
                if (path != "/" && !path.empty()) {
                    path.remove_suffix(1);
                }
            }
            if (level.get() == node) {
                return std::string(path);
            }
        }
        return std::nullopt;
    }

    void remember(const FileNode& node, const std::string& path, std::vector<const FileNode*> above) {
        if (m_entries.size() == kEntries) {
            m_entries.pop_back();
        }
        m_entries.insert(m_entries.begin(), Entry{&node, node.weak_from_this(), path, std::move(above)});
    }

private:
    void touch(std::size_t i) {
        if (i > 0) {
            std::rotate(m_entries.begin(), m_entries.begin() + static_cast<std::ptrdiff_t>(i),
                        m_entries.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        }
    }

    std::vector<Entry> m_entries;
    std::uint64_t m_seen = 0;
};

} // namespace

void FileNode::noteReshaped() {
    g_reshapes.fetch_add(1, std::memory_order_acq_rel);
}

std::string FileNode::path() const {
    PathMemo& memo = PathMemo::ofThisThread();
    if (!memo.empty()) {
        if (const PathMemo::Entry* known = memo.find(this)) {
            return known->path;
        }
        if (std::optional<std::string> cut = memo.above(this)) {
            return std::move(*cut);
        }
    }
    // Built backwards while walking up, holding one ancestor at a time: none can vanish while its
    // name is read, and a path 100,000 levels deep costs one pass over its folders and no list of
    // them. The walk ends early at a folder whose path is remembered.
    std::string backwards(name.rbegin(), name.rend());
    std::vector<const FileNode*> nearest;
    std::size_t levels = 0;
    std::string front;
    for (auto up = parent.lock(); up;) {
        if (!memo.empty()) {
            if (const PathMemo::Entry* known = memo.find(up.get())) {
                front = known->path;
                if (front != "/") {
                    front += '/';
                }
                break;
            }
        }
        if (nearest.size() < PathMemo::kNearAbove) {
            nearest.push_back(up.get());
        }
        ++levels;
        auto above = up->parent.lock();
        // As appendChildName does: the whole disk's "/" takes no second slash.
        if (above || up->name != "/") {
            backwards += '/';
        }
        backwards.append(up->name.rbegin(), up->name.rend());
        up = std::move(above);
    }
    std::reverse(backwards.begin(), backwards.end());
    std::string whole = front.empty() ? std::move(backwards) : front + backwards;
    if (levels >= PathMemo::kDeepWalk) {
        memo.remember(*this, whole, std::move(nearest));
    }
    return whole;
}

void FileNode::appendChildName(std::string& folderPath, std::string_view name) {
    if (folderPath != "/") {
        folderPath += '/';
    }
    folderPath += name;
}

std::string FileNode::sizeText() const {
    return figureText(formattedBytesShort(size), holdsUnreadContent);
}

std::string FileNode::countText(std::int64_t count) const {
    return figureText(formattedCount(count), holdsUnreadContent);
}

std::string FileNode::sizeAndCountText() const {
    if (contentUnread()) {
        return L10n::format("%@ · 内容无法读取", {sizeText()});
    }
    const Count files = Count::grouped(fileCount);
    return holdsUnreadContent ? L10n::format("%@ · 至少 %@ 个文件", {sizeText(), files})
                              : L10n::format("%@ · %@ 个文件", {sizeText(), files});
}

std::string FileNode::displayName() const {
    if (!parent.expired()) {
        return name;
    }
    if (name == "/") {
        return L10n::t("整块磁盘");
    }
    std::string last = PathUtils::lastComponent(name);
    return last.empty() ? name : last;
}

std::string FileNode::kindLabel() const {
    if (isDirectory) {
        return isPackage ? L10n::t("应用/资源包") : L10n::t("文件夹");
    }
    std::string ext = PathUtils::toLower(PathUtils::extension(name));
    if (ext.empty()) {
        return L10n::t("单个文件");
    }
    return L10n::format("%@ 文件", {upperExtension(ext)});
}

std::vector<FileNode::Ptr> FileNode::collectFiles(std::int64_t minSize) const {
    std::vector<Ptr> result;
    std::vector<const FileNode*> stack{this};
    while (!stack.empty()) {
        const FileNode* node = stack.back();
        stack.pop_back();
        if (!node->isDirectory && node->size >= minSize) {
            // The node is owned by its parent or by the caller; a walk always starts at a
            // node held through a shared pointer.
            result.push_back(std::const_pointer_cast<FileNode>(node->shared_from_this()));
        }
        for (const auto& child : node->children) {
            stack.push_back(child.get());
        }
    }
    return result;
}

std::vector<FileNode::FileWithPath> FileNode::collectFilesWithPaths(std::int64_t minSize) const {
    std::vector<FileWithPath> result;
    walkFilesByFolder(minSize, [&](const Ptr& file, const std::string& folderPath, std::size_t) {
        std::string path;
        if (folderPath.empty()) {
            path = file->name; // a file node walked alone, outside any folder
        } else {
            path.reserve(folderPath.size() + 1 + file->name.size());
            path = folderPath;
            appendChildName(path, file->name);
        }
        result.push_back({file, std::move(path)});
    });
    return result;
}

void FileNode::walkFilesByFolder(std::int64_t minSize,
                                 const std::function<void(const Ptr&, const std::string&, std::size_t)>& onFile) const {
    if (!isDirectory) {
        const Ptr above = parent.lock();
        if (size >= minSize) {
            onFile(std::const_pointer_cast<FileNode>(shared_from_this()), above ? above->path() : std::string(), 0);
        }
        return;
    }
    // Depth first, each folder's children from the last to the first: the order of collectFiles,
    // whose stack takes the last child pushed first. One path grows by a name as the walk enters a
    // folder and is cut back as it leaves it.
    struct Frame {
        const FileNode* folder;
        std::size_t left;       // children not yet examined, taken from the end
        std::size_t pathLength; // of the folder's own path
        std::size_t number;
    };
    std::string path = this->path();
    std::vector<Frame> frames{{this, children.size(), path.size(), 0}};
    std::size_t folders = 0;
    while (!frames.empty()) {
        Frame& frame = frames.back();
        if (frame.left == 0) {
            frames.pop_back();
            if (!frames.empty()) {
                path.resize(frames.back().pathLength);
            }
            continue;
        }
        const Ptr& node = frame.folder->children[--frame.left];
        if (!node->isDirectory) {
            if (node->size >= minSize) {
                onFile(node, path, frame.number);
            }
            continue;
        }
        appendChildName(path, node->name);
        frames.push_back({node.get(), node->children.size(), path.size(), ++folders});
    }
}

FileNode::Ptr FileNode::largestFile() const {
    const FileNode* best = nullptr;
    std::vector<const FileNode*> stack{this};
    while (!stack.empty()) {
        const FileNode* node = stack.back();
        stack.pop_back();
        if (!node->isDirectory && (best == nullptr || node->size > best->size)) {
            best = node;
        }
        for (const auto& child : node->children) {
            stack.push_back(child.get());
        }
    }
    return best ? std::const_pointer_cast<FileNode>(best->shared_from_this()) : nullptr;
}

} // namespace qnt
