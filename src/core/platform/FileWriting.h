#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace qnt::FileWriting {

// Makes the folder at path and every missing folder above it, each with mode (less the umask);
// what exists already is left as it is, and an existing component may be a link to a folder.
// 0 when path is a folder afterwards (also when another process made it meanwhile); ENOTDIR when
// it or a folder above it is something else; else the errno of the step that failed (ENOENT for
// an empty path). Each folder this call made itself is added to made, when given, outermost first.
[[nodiscard]] int makeFolders(const std::string& path, mode_t mode = 0700, std::vector<std::string>* made = nullptr);

// Writes all of bytes to the open file, going on after short writes and interruptions. 0, or the
// errno of the write that failed (EIO when one wrote nothing).
[[nodiscard]] int writeAll(int fd, std::string_view bytes);

// Replaces the content of the regular file at path with bytes, or makes it (mode 0666 less the
// umask): in place, not atomically, so the file keeps its identity and its owner. A symbolic link
// (even one to nowhere), a folder or any other kind of file at path is left alone and reported;
// nothing is ever written through a link, and a pipe is never waited on. Nothing on success, else
// "<path>: <what went wrong>" (when nothing, or not all, was written).
[[nodiscard]] std::optional<std::string> replaceFileContent(const std::string& path, std::string_view bytes);

// What writeAtomically may put its new file in place of.
enum class Replacing {
    anything,        // whatever has the name; a link there is replaced itself, never followed
    onlyARegularFile // a regular file or nothing: anything else there (a link, a folder, a
                     // device, a pipe) stays as it is and the write fails with EEXIST; the new
                     // file takes over the replaced one's mode, group and (where this process may
                     // give it away) owner
};

// Replaces the small file `name` inside the open folder folderFd so that a reader, or a crash,
// only ever finds the old content or the new one whole: the bytes go to a fresh temporary file
// beside it (made exclusively, with mode less the umask, never through a link), reach the disk
// (fsync), and the temporary file is renamed over name. name must be one path component. 0, or
// the errno of the step that failed; on failure name is as it was and no temporary file is left
// behind.
[[nodiscard]] int writeAtomically(int folderFd, const std::string& name, std::string_view bytes, mode_t mode = 0600,
                                  Replacing replacing = Replacing::anything);

// The same for a path: its folder is opened (it must exist, see makeFolders) and the file
// written inside it.
[[nodiscard]] int writeAtomically(const std::string& path, std::string_view bytes, mode_t mode = 0600);

// Replaces the content of the regular file `name` inside the open folder folderFd in place: the
// file keeps its identity, so its other names (hard links), its owner and its mode stay with it.
// Written from the start, cut to the new length and flushed (fsync); not atomic, so a reader, or
// a crash, can meet it half written: only for a file whose readers and writers share a lock, and
// whose other names must not part from it. A link (never followed), a folder or anything but a
// regular file at name is left alone (EEXIST), and nothing is made where nothing is (ENOENT).
// 0, or the errno of the step that failed.
[[nodiscard]] int rewriteInPlace(int folderFd, const std::string& name, std::string_view bytes);

// Renames fromName inside the open folder fromFd to toName inside the open folder toFd without
// ever replacing what already has that name: 0, EEXIST when toName is taken (what has it stays as
// it was), or the errno of the failure. A link at fromName is moved itself. isFolder says whether
// the item is a folder (a file system without an atomic no-replace rename needs to know).
[[nodiscard]] int moveWithoutReplacing(int fromFd, const std::string& fromName, int toFd, const std::string& toName,
                                       bool isFolder);

namespace detail {
// The move used where the file system lacks RENAME_NOREPLACE, with the same promise, for an item
// that is not a mount point. Exposed for tests.
[[nodiscard]] int moveByLinkOrPlaceholder(int fromFd, const std::string& fromName, int toFd, const std::string& toName,
                                          bool isFolder);
} // namespace detail

} // namespace qnt::FileWriting
