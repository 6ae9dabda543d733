#pragma once
// The settings file on disk: reading and checking it, following a link to its target, keeping a
// damaged one aside, and writing a change into it under the folder's lock (read afresh, merged,
// written through a temporary file, fsync and rename). Settings (Settings.h) keeps the values.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include <sys/types.h>

namespace cp {

// What one write does to a key: store a value, remove the key, or store a value only where the
// file has none.
struct SettingsChange {
    enum class Kind : uint8_t { Set, Remove, SetWhereUnset } kind;
    int32_t value;
};
using SettingsValues = std::map<std::string, int32_t>;
using SettingsChanges = std::map<std::string, SettingsChange>;

namespace settings_file {

// A settings file holds a handful of keys; anything far larger is not ours.
constexpr std::size_t kMaxFileBytes = 1 << 20;

// 'path', for the log.
std::string Quote(const std::filesystem::path& p);
// Fills `values` from the file's text, or says what is wrong with it in `problem`.
bool ParseValues(const std::string& text, SettingsValues& values, std::string& problem);
// Reads at most `limit` + 1 bytes, so that an oversized file is known without reading it all.
bool ReadUpTo(int fd, std::size_t limit, std::string& text);
// What stands in the file's place, for the warning about it ("a folder", "a named pipe"...).
const char* KindOf(mode_t mode);
// "<file>.damaged-<UTC time>", with a number after it where that is taken.
std::filesystem::path DamagedName(const std::filesystem::path& file);
// The path a write replaces: `file` itself, or where its chain of symbolic links ends, so that a
// link is written through and never replaced by a plain file. A missing file (or a link to one)
// is where the first write creates it. False, with `error`, on a loop or a link that cannot be read.
bool ResolveLinks(const std::filesystem::path& file, std::filesystem::path& target, int& error);
// Removes the temporary files that writes cut short (power loss, kill) left beside the file.
void RemoveStaleTemporaries(const std::filesystem::path& file);
// Under the folder's lock: reads the file, applies `changes`, writes it through a temporary file,
// fsync and rename when that changed anything. `known` (this copy's values) stands in for a file
// that is missing or damaged. `merged` is what the file holds after it. False (reported) on failure.
bool Commit(const std::filesystem::path& file, const SettingsChanges& changes, const SettingsValues& known,
            SettingsValues& merged);

} // namespace settings_file
} // namespace cp
