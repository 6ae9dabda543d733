#pragma once
// Integer settings under string keys, kept in one JSON file that is replaced atomically,
// so a crash or a full disk never leaves the player with half a file.
//
// Several copies of the game may share the file. Each write takes the folder's lock, reads the
// file afresh and changes only the keys this copy changed since its last write, so a value
// another copy stored in the meantime (a grown-up's answer about adverts) is never written
// back to what this copy read at its start. A file that is a symbolic link is written through:
// the link stays, its target gets the new values.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "platform/SettingsFile.h"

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
    // Stores the value in memory and writes the file through, also when this copy had that value
    // already (another copy may have stored another since); a file that holds it already is not
    // written again. Returns false if the key is not a non-empty UTF-8 string or the write failed; on a failed
    // write the value stays in memory and the last good file stays on disk.
    bool SetInt(const std::string& key, int32_t value);
    // Several values that belong together, stored in one write: a crash never keeps half of them.
    // `whereUnset` are stored only where the key has no value: none in memory now, and none in
    // the file at the write either (another copy of the game may have stored one since).
    // Nothing is stored when any key is refused.
    using Pairs = std::vector<std::pair<std::string, int32_t>>;
    bool SetInts(const Pairs& values, const Pairs& whereUnset = {});
    // Removes the key and writes the file through. False only when the write failed.
    bool DeleteKey(const std::string& key);
    // Writes what the file misses (on quit or when going to the background); nothing when it is up to date.
    // With writes in the background, waits until every write asked for so far has finished.
    bool Save();

    // Takes in what other copies of the game stored since this one last read or wrote the file
    // (a look at the file's identity; a read only when it changed). Values this copy changed
    // since its last write keep theirs. A file that cannot be read now changes nothing.
    void Refresh();

    // From now on the file is written on a thread of its own (a window's frames never wait for
    // a disk to sync): changes asked for while a write runs go into the next one, and the changes
    // of a write that fails are tried again by the next change or Save. Save and the destructor
    // wait for the writes asked for so far.
    // Where no thread can be started (a page) nothing changes: each write happens as it is asked.
    void WriteInBackground();
    ~Settings();

    const std::filesystem::path& File() const { return file_; }
    const std::map<std::string, int32_t>& Values() const { return values_; }

private:
    using Change = SettingsChange;
    using IntMap = SettingsValues;
    using Changes = SettingsChanges;
    // `newer` over `older`, as if both had been written one after the other.
    static void Overlay(Changes& older, const Changes& newer);
    void Record(const std::string& key, Change change);

    void Load();
    bool WriteFile();
    // Takes the file's values after a write that had every change up to `upTo`; changes made
    // since keep their values.
    void Adopt(IntMap merged, uint64_t upTo);
    void AdoptWritten();
    class Writer;
    // Writes only when something is to be written (a change, or an earlier write that failed).
    bool WriteIfDirty();

    std::filesystem::path file_;
    IntMap values_;
    Changes pending_;                          // not yet handed to a write
    std::map<std::string, uint64_t> changedAt_; // the change count at each key's last change
    uint64_t changes_ = 0;
    uint64_t adoptedUpTo_ = 0; // the change count of the last write taken in
    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = -1;
        long long modified = 0; // nanoseconds
        bool operator==(const Identity&) const = default;
    };
    static Identity IdentityOf(const struct stat& st);
    Identity seen_; // of the file as last read by Load or Refresh
    // Set when a file is there that could not be read nor moved aside: never write over it.
    bool writeBlocked_ = false;
    bool warnedBlocked_ = false;
    std::unique_ptr<Writer> writer_; // set by WriteInBackground
};

} // namespace cp
