/*
 * Carries a set of key changes into a JSON file of integers: Commit follows links to the real
 * file, locks that file's folder, reads the current values, applies the changes to them and swaps
 * in a new file by rename. The lock is held from before the read until Commit returns, so two
 * processes that both hold it in turn do not lose each other's changes. The checks on the text and
 * the naming of damaged copies also serve the loading in Settings. No state is kept between calls;
 * a step that fails is logged through Fail and ends the write.
 */
#include "platform/SettingsFile.h"

#include "platform/JsonInput.h"
#include "platform/Log.h"
#include "platform/compat/FileLock.h"
#include "platform/compat/KeepFiles.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cp::settings_file {
namespace {

using Json = nlohmann::json;

constexpr const char* kDamagedMark = ".damaged-";
constexpr const char* kTempMark = ".tmp-";

// A single write may take only part of the text: if 4 of 10 bytes go out, the next round starts at
// byte 4 with 6 left. A result of 0 counts as failure, so the loop cannot spin without progress.
bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += std::size_t(n);
    }
    return true;
}

// A bare name such as "settings.json" has an empty parent path, which cannot be opened as a
// folder, so "." stands in for it.
std::filesystem::path FolderOf(const std::filesystem::path& file) {
    return file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
}

// How long a write waits for another copy of the game to finish its own.
constexpr int kLockWaitMs = 2000;

// The exclusive lock on the folder that holds the file, for the time of one write (a lock on the
// folder itself leaves no file behind; the system drops it when the holder dies, even by kill -9).
// Returns the folder's descriptor (also used to make the rename durable), or -1 with `error`.
int LockFolder(const std::filesystem::path& folder, int& error) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    for (int waited = 0;; ++waited) {
        // Tried without blocking about once a millisecond, so a holder that hangs delays this
        // write by roughly two seconds instead of forever.
        if (compat::TryLockExclusive(fd) == 0) return fd;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return fd; // a file system without locks: written without one
        if (waited >= kLockWaitMs) break;
        ::usleep(1000);
    }
    ::close(fd);
    error = EWOULDBLOCK;
    return -1;
}

bool Fail(const std::filesystem::path& file, const std::string& step, int error) {
    LogWarning("settings: could not write " + Quote(file) + ": " + step + " failed (" + std::strerror(error) +
               "); the last saved file is kept");
    return false;
}

// The file as it is now (another copy of the game may have written it since this one read it) in
// `merged`, `onDisk` when it holds good values; a damaged one is moved aside.
bool ReadCurrent(const std::filesystem::path& file, const std::filesystem::path& target, SettingsValues& merged, bool& onDisk) {
    onDisk = false;
    const int fd = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno != ENOENT) return Fail(file, "reading " + Quote(target), errno);
    if (fd < 0) return true;
    std::string text;
    struct stat st {};
    const bool stated = ::fstat(fd, &st) == 0;
    // Something other than a regular file gives no errno of its own, so one is picked for the log:
    // EISDIR for a folder, EINVAL for the rest.
    int error = !stated ? errno : !S_ISREG(st.st_mode) ? (S_ISDIR(st.st_mode) ? EISDIR : EINVAL) : 0;
    if (error == 0 && !ReadUpTo(fd, kMaxFileBytes, text)) error = errno ? errno : EIO;
    ::close(fd);
    if (error != 0) return Fail(file, "reading " + Quote(target), error);
    std::string problem;
    onDisk = ParseValues(text, merged, problem);
    if (onDisk) return true;
    // ParseValues stores entries as it goes, so {"a": 1, "b": "x"} can leave "a" behind when "b"
    // is refused. Clearing keeps such leftovers out of the result.
    merged.clear();
    const std::filesystem::path aside = DamagedName(target);
    if (std::rename(target.c_str(), aside.c_str()) != 0) return Fail(file, "moving the damaged file aside", errno);
    LogWarning("settings: " + Quote(file) + " was damaged (" + problem + "); kept it as " + Quote(aside) +
               " and writing the values this game has");
    return true;
}

void Apply(const SettingsChanges& changes, SettingsValues& values) {
    for (const auto& [key, change] : changes) {
        switch (change.kind) {
        case SettingsChange::Kind::Set: values[key] = change.value; break;
        case SettingsChange::Kind::Remove: values.erase(key); break;
        // try_emplace leaves an existing value alone, so a value another process stored before
        // this write took the lock wins over this one.
        case SettingsChange::Kind::SetWhereUnset: values.try_emplace(key, change.value); break;
        }
    }
}

// `values` written to a temporary file beside `target`, synced and renamed over it.
bool Replace(const std::filesystem::path& file, const std::filesystem::path& target, int folderFd, const SettingsValues& values) {
    // The temporary file sits in the target's own folder because rename only replaces atomically
    // within one file system. The process id in its name keeps processes apart and lets
    // RemoveStaleTemporaries tell whether the writer still runs.
    std::filesystem::path temp = target;
    temp += kTempMark + std::to_string(::getpid());
    // dump throws on text that is not UTF-8; Settings::SetInts refuses such keys before they can
    // get here.
    const std::string text = Json(values).dump(2) + "\n";

    int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) return Fail(file, "creating " + Quote(temp), errno);
    // The contents must reach the disk before the rename, or a power loss could leave the final
    // name on a file with missing data.
    const bool written = WriteAll(out, text) && ::fsync(out) == 0;
    // Saved at once, since the close and unlink below may overwrite errno.
    int error = errno;
    if (::close(out) != 0 && written) {
        error = errno;
        ::unlink(temp.c_str());
        return Fail(file, "closing " + Quote(temp), error);
    }
    if (!written) {
        ::unlink(temp.c_str());
        return Fail(file, "writing " + Quote(temp), error);
    }
    if (std::rename(temp.c_str(), target.c_str()) != 0) {
        error = errno;
        ::unlink(temp.c_str());
        return Fail(file, "replacing the file", error);
    }
    // Makes the rename itself durable; some file systems refuse fsync on a folder, which is harmless.
    ::fsync(folderFd);
    compat::KeepWrittenFiles(); // a page's browser store takes the new file
    return true;
}

} // namespace

std::string Quote(const std::filesystem::path& p) { return std::string(1, '\'').append(p.string()).append(1, '\''); }

// Entries are added to what `values` already holds, and those accepted before a bad one stay there
// on failure. Callers therefore pass an empty map and drop or clear it when this returns false.
bool ParseValues(const std::string& text, SettingsValues& values, std::string& problem) {
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        problem = "it is empty";
        return false;
    }
    // ReadUpTo stops soon after passing the limit, so an oversized file arrives cut off. It is
    // refused by size here, before the cut text could be reported as broken JSON.
    if (text.size() > kMaxFileBytes) {
        problem = "it is larger than " + std::to_string(kMaxFileBytes) + " bytes";
        return false;
    }
    Json root;
    std::string why;
    if (!ParseJsonInput(text, root, why)) {
        problem = "it is " + why;
        // rfind with position 0 is a prefix test; it keeps the phrase from appearing twice when
        // `why` already starts with it.
        if (why.rfind("not valid JSON", 0) != 0) problem = "it is not valid JSON: " + why;
        return false;
    }
    if (!root.is_object()) {
        problem = "it is not a JSON object but " + JsonPreview(root);
        return false;
    }
    for (const auto& [key, value] : root.items()) {
        const std::string name = "the value of \"" + OneLine(key) + "\"";
        if (key.empty()) {
            problem = "it has an empty key";
            return false;
        }
        if (!value.is_number_integer()) {
            problem = name + " is not a whole number: " + JsonPreview(value);
            return false;
        }
        // Checked in 64 bits before narrowing, so that nothing is ever wrapped.
        const bool fits = value.is_number_unsigned()
                              ? value.get<uint64_t>() <= uint64_t(std::numeric_limits<int32_t>::max())
                              : value.get<int64_t>() >= std::numeric_limits<int32_t>::min() &&
                                    value.get<int64_t>() <= std::numeric_limits<int32_t>::max();
        // For example, 2147483647 passes and 2147483648 is refused. Unsigned numbers have their
        // own branch because a huge one read as int64_t could turn negative and seem to fit.
        if (!fits) {
            problem = name + " is outside the 32-bit range: " + JsonPreview(value);
            return false;
        }
        values[key] = static_cast<int32_t>(value.get<int64_t>());
    }
    return true;
}

// The name has to be free because the callers rename onto it, and rename would silently replace an
// earlier damaged copy. A second one within the same second gets "-2", the next "-3".
std::filesystem::path DamagedName(const std::filesystem::path& file) {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    const std::string base = file.string() + kDamagedMark + stamp;
    std::filesystem::path candidate = base;
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link also counts as taken. If the lookup
    // itself fails, the status counts as not existing and the loop ends.
    for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(candidate, ec)); ++n)
        candidate = base + "-" + std::to_string(n);
    return candidate;
}

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "not a regular file";
}

// The limit is tested before each read, not within it, so `text` can pass it by up to one buffer.
// With exactly `limit` bytes read there is one more round, which tells a file of that size from a
// larger one.
bool ReadUpTo(int fd, std::size_t limit, std::string& text) {
    char buffer[4096];
    while (text.size() <= limit) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        text.append(buffer, std::size_t(n));
    }
    return true;
}

bool ResolveLinks(const std::filesystem::path& file, std::filesystem::path& target, int& error) {
    std::filesystem::path at = file;
    for (int hops = 0; hops <= 40; ++hops) {
        struct stat st {};
        // lstat looks at the link itself. ENOENT is a valid end of the chain: the path where the
        // file will be created.
        if (::lstat(at.c_str(), &st) != 0) {
            if (errno != ENOENT) {
                error = errno;
                return false;
            }
            target = at;
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            target = at;
            return true;
        }
        char link[PATH_MAX];
        const ssize_t n = ::readlink(at.c_str(), link, sizeof link);
        // readlink neither terminates the text nor reports truncation, so a completely filled
        // buffer is treated as too long.
        if (n < 0 || std::size_t(n) >= sizeof link) {
            error = n < 0 ? errno : ENAMETOOLONG;
            return false;
        }
        const std::filesystem::path next(std::string(link, std::size_t(n)));
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    error = ELOOP;
    return false;
}

void RemoveStaleTemporaries(const std::filesystem::path& file) {
    // A write cut short (power loss, kill) leaves "<name>.tmp-<pid>" beside the file it writes
    // (a link's target); the writer is gone, so is its use.
    std::filesystem::path target;
    int error = 0;
    if (!ResolveLinks(file, target, error)) target = file;
    const std::filesystem::path dir = FolderOf(target);
    const std::string prefix = target.filename().string() + kTempMark;
    DIR* folder = ::opendir(dir.c_str());
    if (!folder) return;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string digits = name.substr(prefix.size());
        // At most nine digits keeps the number within a 32-bit pid, and other names that merely
        // share the prefix are left alone.
        if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(digits));
        // Another copy of the game may be writing its own right now.
        if (pid != ::getpid() && (::kill(pid, 0) == 0 || errno != ESRCH)) continue;
        const std::filesystem::path temp = dir / name;
        struct stat st {};
        if (::lstat(temp.c_str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) continue;
        if (::unlink(temp.c_str()) == 0) Log("settings: removed " + Quote(temp) + ", left by a write that was cut short");
    }
    ::closedir(folder);
}

bool Commit(const std::filesystem::path& file, const SettingsChanges& changes, const SettingsValues& known, SettingsValues& merged) {
    const std::filesystem::path dir = file.parent_path();
    if (!dir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (ec) return Fail(file, "creating the folder " + Quote(dir), ec.value());
    }
    std::filesystem::path target;
    int error = 0;
    if (!ResolveLinks(file, target, error)) return Fail(file, "following the link", error);
    // The lock goes on the target's folder, not the link's, so processes that reach one file
    // through different links still meet at the same lock. The file itself would not do, since
    // each rename puts a new one in its place.
    const std::filesystem::path folder = FolderOf(target);
    const int folderFd = LockFolder(folder, error);
    if (folderFd < 0)
        return Fail(file,
                    error == EWOULDBLOCK ? "waiting for another copy of the game to finish its write"
                                         : "opening the folder " + Quote(folder),
                    error);
    // Closing the descriptor drops the lock, so each return below releases it, and not before
    // Replace has finished its rename.
    struct Unlock {
        int fd;
        ~Unlock() { ::close(fd); }
    } unlock{folderFd};

    bool onDisk = false;
    if (!ReadCurrent(file, target, merged, onDisk)) return false;
    if (!onDisk) merged = known; // missing or damaged: what this copy knows is the best there is
    const SettingsValues before = merged;
    // With {a:1, b:2} on disk, `known` {a:5, b:9} and the change a=5, the result is {a:5, b:2}:
    // the stale b=9 is ignored. Were the file missing, b=9 would be written.
    Apply(changes, merged);
    if (onDisk && merged == before) return true; // the file says it all already
    return Replace(file, target, folderFd, merged);
}

} // namespace cp::settings_file
