#pragma once
// Integer settings under string keys, kept in one JSON file that is replaced atomically,
// so a crash or a full disk never leaves the player with half a file.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace cp {

class Settings {
public:
    // Loads `file` (a JSON object of key -> integer). A missing file is a normal first run.
    // A damaged file is kept aside as `<name>.damaged-<UTC time>` and reported; the values start empty.
    // Anything else in the file's place (a folder, a named pipe) is reported and left alone, and
    // nothing is saved over it. Temporary files of writes cut short in earlier runs are removed.
    explicit Settings(std::filesystem::path file);

    bool HasKey(const std::string& key) const;
    int32_t GetInt(const std::string& key, int32_t fallback = 0) const;
    // Stores the value in memory and writes the file through when something changed.
    // Returns false if the key is not a non-empty UTF-8 string or the write failed; on a failed
    // write the value stays in memory and the last good file stays on disk.
    bool SetInt(const std::string& key, int32_t value);
    // Several values that belong together, stored in one write: a crash never keeps half of them.
    // Nothing is stored when any key is refused.
    bool SetInts(const std::vector<std::pair<std::string, int32_t>>& values);
    // Removes the key and writes the file through. False only when the write failed
    // (removing a key that is not there is nothing to do).
    bool DeleteKey(const std::string& key);
    // Writes what the file misses (on quit or when going to the background); nothing when it is up to date.
    // With writes in the background, waits until every write asked for so far has finished.
    bool Save();

    // From now on the file is written on a thread of its own (a window's frames never wait for
    // a disk to sync): each write takes the values as they are when it is asked for, the newest
    // replaces one that has not started yet, and a write that fails is tried again by the next
    // change or Save. Save and the destructor wait for the writes asked for so far.
    // Where no thread can be started (a page) nothing changes: each write happens as it is asked.
    void WriteInBackground();
    ~Settings();

    const std::filesystem::path& File() const { return file_; }
    const std::map<std::string, int32_t>& Values() const { return values_; }

private:
    void RemoveStaleTemporaries();
    void Load();
    bool WriteFile();
    // The temporary file, fsync, rename, folder fsync; false (reported) on failure.
    static bool WriteValues(const std::filesystem::path& file, const std::map<std::string, int32_t>& values);
    class Writer;
    // Writes only when memory differs from the file (a change, or an earlier write that failed).
    bool WriteIfDirty();

    std::filesystem::path file_;
    std::map<std::string, int32_t> values_;
    bool dirty_ = false;
    // Set when a file is there that could not be read nor moved aside: never write over it.
    bool writeBlocked_ = false;
    bool warnedBlocked_ = false;
    std::unique_ptr<Writer> writer_; // set by WriteInBackground
};

} // namespace cp
