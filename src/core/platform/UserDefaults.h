#pragma once

#include "platform/PropertyList.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qnt {

// The user's settings: a property-list file, written atomically (temporary file + rename) on
// every change, with registered defaults kept in memory only. Reads never touch the disk and
// are safe from any thread. Nothing stored is lost: a value that cannot be read is left out and
// every other one kept; a file that cannot be read or parsed at all is moved aside (beside it,
// as "<name>.unreadable", then ".unreadable.2", ...) before the first write, and a write that
// cannot do that writes nothing. A settings file that is a symbolic link is written through it.
class UserDefaults {
public:
    // The program's store: $XDG_CONFIG_HOME (default ~/.config) + "/QNTarnivale/defaults.plist".
    static UserDefaults& standard();
    // Where standard() keeps its file, from the environment as it is now; empty when there is no
    // home folder at all, and then nothing is written.
    [[nodiscard]] static std::string standardFilePath();

    explicit UserDefaults(std::string filePath);

    // Points the store at another file and reloads from it (tests use a temporary file).
    // Registered defaults are kept.
    void setFilePath(std::string filePath);
    [[nodiscard]] std::string filePath() const;

    // Values returned when the key has no stored value. Replaces earlier registrations per key.
    void registerDefaults(const PlistValue::Dict& defaults);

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

    // Stores the value and writes the file; a null value removes the key. A file that cannot be
    // written leaves the value in memory for this run.
    void set(const std::string& key, PlistValue value);
    void remove(const std::string& key);

    // From now on changes stay in memory for this run and the file is never written (a run that
    // only shows the user's settings, such as an off-screen rendering, must not change them).
    void keepChangesInMemory();

private:
    void load();
    void save(std::uint64_t generation, const std::string& path, const PlistValue::Dict& stored);

    // Whether the file at path still waits to be moved aside; clears the mark when it is done.
    [[nodiscard]] bool keepsAside(const std::string& path) const;
    void keptAside(const std::string& path);

    mutable std::mutex m_mutex;
    std::string m_path;
    PlistValue::Dict m_stored;
    bool m_keepAside = false; // the file at m_path could not be read whole
    PlistValue::Dict m_registered;
    std::uint64_t m_generation = 0;

    // Writes happen outside m_mutex so that readers never wait for the disk; this one orders them.
    std::mutex m_saveMutex;
    std::uint64_t m_savedGeneration = 0;
    bool m_inMemoryOnly = false; // guarded by m_saveMutex
};

} // namespace qnt
