#pragma once

#include "platform/PropertyList.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <locale.h>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qnt {

// The user's settings: a property-list file, written atomically (temporary file + rename) after
// every change, with registered defaults kept in memory only. Reads never touch the disk and are
// safe from any thread; a change returns at once and the file is written on a thread of the
// store's own, one write at a time and in the order of the changes, each taking along every change
// made until it starts. Nothing stored is lost:
// - a value that cannot be read is left out and every other one kept; a stored value that a key's
//   acceptance refuses reads as absent and stays in the file as it is;
// - each write reads the file again and puts only the keys this store changed over what it holds
//   then, so another program's change to another key stays; from that read to the rename it holds
//   an exclusive lock (flock on "<name>.lock" beside the settings path), so that two programs
//   writing at once take turns;
// - a regular file that cannot be read or parsed at all (or is larger than any property list the
//   program reads, 1 MiB, or holds what could not be written back within that) is moved aside
//   (beside the settings path, as "<name>.unreadable", then ".unreadable.2", ...; a link there is
//   moved itself) before a write, one line on standard error saying so, and a write that cannot do
//   that writes nothing; a run does so once, and leaves a file that cannot be read found there
//   later as it is, writing nothing over it;
// - what is written is read back: XML, or the binary form where the XML would exceed the limit
//   (each distinct value in it once, so that it takes time and room in proportion to what was
//   read), and nothing where that would too;
// - a link to a regular file is written through (the link stays, its target gets the content);
// - the file keeps its mode, group and (where the process may give it away) owner; one with other
//   names (hard links) is written in place under the lock, so that every name keeps showing it;
// - anything else at the settings path (a folder, pipe, socket or device, a link to one or to
//   nothing) is never opened, renamed or replaced: one line on standard error says so when the
//   file is loaded, the registered defaults are in force and changes stay in memory.
class UserDefaults {
public:
    // The program's store: $XDG_CONFIG_HOME (default ~/.config) + "/QNTarnivale/defaults.plist".
    static UserDefaults& standard();
    // Where standard() keeps its file, from the environment as it is now; empty when there is no
    // home folder at all, and then nothing is written.
    [[nodiscard]] static std::string standardFilePath();

    explicit UserDefaults(std::string filePath);
    // Waits for the changes made so far to be written (see flush).
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // Points the store at another file and reloads from it (tests use a temporary file), once the
    // changes made so far are written to the file they were made for. Registered defaults are
    // kept.
    void setFilePath(std::string filePath);
    [[nodiscard]] std::string filePath() const;

    // Values returned when the key has no stored value. Replaces earlier registrations per key.
    void registerDefaults(const PlistValue::Dict& defaults);
    // Which stored values count for the key: one it refuses is read as if absent (the registered
    // value shows instead). Replaces an earlier acceptance for the key. Called under the store's
    // lock: it must not use the store.
    using Acceptance = std::function<bool(const PlistValue&)>;
    void registerAcceptance(const std::string& key, Acceptance accepts);

    // Stored value, else registered value, else nothing.
    [[nodiscard]] std::optional<PlistValue> object(const std::string& key) const;
    [[nodiscard]] std::optional<std::string> string(const std::string& key) const;
    // Nothing when absent or not an array; non-string elements are left out.
    [[nodiscard]] std::optional<std::vector<std::string>> stringArray(const std::string& key) const;
    // 0 when absent or of another type; integers and booleans convert.
    [[nodiscard]] double doubleValue(const std::string& key) const;
    [[nodiscard]] std::int64_t integer(const std::string& key) const;
    // false when absent; numbers are true when non-zero.
    [[nodiscard]] bool boolValue(const std::string& key) const;
    [[nodiscard]] std::optional<PlistValue::Array> array(const std::string& key) const;
    // Whether the file (not the registration) holds a value for the key.
    [[nodiscard]] bool hasStoredValue(const std::string& key) const;
    // The stored value whether its key's acceptance takes it or not (a migration reads the old
    // form of a setting through it); nothing when none is stored.
    [[nodiscard]] std::optional<PlistValue> storedObject(const std::string& key) const;

    // Stores the value and has the file written; a null value removes the key (from the file too,
    // when another program stored it there). A file that cannot be written leaves the change in
    // memory for this run, and the next write tries it again.
    void set(const std::string& key, PlistValue value);
    void remove(const std::string& key);

    // Returns once every change made before the call has been written, or has failed and been
    // reported. Blocks for the disk: not for the main thread of a window, nor for the failure
    // handler, which would wait for itself.
    void flush();

    // From now on changes stay in memory for this run and the file is never written (a run that
    // only shows the user's settings, such as an off-screen rendering, must not change them).
    // Changes made before are written first.
    void keepChangesInMemory();

    // Why a change could not be written: the file or folder that refused it and the system's
    // reason (or what stands at the settings path, which is left alone).
    struct WriteFailure {
        std::string path;
        std::string reason;
        bool operator==(const WriteFailure&) const = default;
    };
    // Called on the store's writing thread, outside the store's locks, when a write fails after one
    // that did not (or as the first): a folder that stays read-only is reported once, not at every
    // change. Replaces an earlier handler; an empty one reports nothing.
    using WriteFailureHandler = std::function<void(const WriteFailure&)>;
    void setWriteFailureHandler(WriteFailureHandler handler);

private:
    // A key set to a value, or removed (nothing).
    using Changes = std::map<std::string, std::optional<PlistValue>>;

    void load();
    void change(const std::string& key, std::optional<PlistValue> value);
    // Writes until no change is left, in locale (none: the thread's own).
    void writeWhileChanged(locale_t locale);
    void save();
    [[nodiscard]] bool accepts(const std::string& key, const PlistValue& value) const;

    mutable std::mutex m_mutex;
    std::string m_path;
    PlistValue::Dict m_stored;
    Changes m_pending; // changes not yet in the file
    PlistValue::Dict m_registered;
    std::map<std::string, Acceptance> m_acceptance;
    std::uint64_t m_generation = 0;      // counts the changes
    std::uint64_t m_takenGeneration = 0; // the changes up to it are taken by a write
    bool m_writing = false;              // the writing thread runs
    std::condition_variable m_written;   // told when it ends; with m_mutex

    // Writes happen outside m_mutex so that readers never wait for the disk; this one orders them.
    std::mutex m_saveMutex;
    bool m_inMemoryOnly = false;          // guarded by m_saveMutex
    bool m_failing = false;               // the last write failed; guarded by m_saveMutex
    WriteFailureHandler m_onWriteFailure; // guarded by m_mutex
    std::string m_movedAsideFrom;         // guarded by m_saveMutex: the settings path this run moved a file aside from
    bool m_saidLeftAlone = false;         // guarded by m_saveMutex
};

} // namespace qnt
