#include "platform/Settings.h"

#include "platform/JsonInput.h"
#include "platform/Log.h"
#include "platform/compat/FileLock.h"
#include "platform/compat/KeepFiles.h"
#include "platform/compat/Threads.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>

#include <climits>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cp {
namespace {

using Json = nlohmann::json;

constexpr const char* kDamagedMark = ".damaged-";
constexpr const char* kTempMark = ".tmp-";
// A settings file holds a handful of keys; anything far larger is not ours.
constexpr std::size_t kMaxFileBytes = 1 << 20;

std::string Quote(const std::filesystem::path& p) { return std::string(1, '\'').append(p.string()).append(1, '\''); }

bool IsUtf8(const std::string& text) {
    try {
        (void)Json(text).dump();
        return true;
    } catch (const Json::type_error&) {
        return false;
    }
}

// Fills `values` from the file's text, or says what is wrong with it in `problem`.
bool ParseValues(const std::string& text, std::map<std::string, int32_t>& values, std::string& problem) {
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        problem = "it is empty";
        return false;
    }
    if (text.size() > kMaxFileBytes) {
        problem = "it is larger than " + std::to_string(kMaxFileBytes) + " bytes";
        return false;
    }
    Json root;
    std::string why;
    if (!ParseJsonInput(text, root, why)) {
        problem = "it is " + why;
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
        if (!fits) {
            problem = name + " is outside the 32-bit range: " + JsonPreview(value);
            return false;
        }
        values[key] = static_cast<int32_t>(value.get<int64_t>());
    }
    return true;
}

std::filesystem::path DamagedName(const std::filesystem::path& file) {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    const std::string base = file.string() + kDamagedMark + stamp;
    std::filesystem::path candidate = base;
    std::error_code ec;
    for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(candidate, ec)); ++n)
        candidate = base + "-" + std::to_string(n);
    return candidate;
}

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

// What stands in the file's place, for the warning about it.
const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "not a regular file";
}

// Reads at most `limit` + 1 bytes, so that an oversized file is known without reading it all.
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

// The path a write replaces: `file` itself, or where its chain of symbolic links ends, so that a
// link is written through and never replaced by a plain file. A missing file (or a link to one)
// is where the first write creates it. False, with `error`, on a loop or a link that cannot be read.
bool ResolveLinks(const std::filesystem::path& file, std::filesystem::path& target, int& error) {
    std::filesystem::path at = file;
    for (int hops = 0; hops <= 40; ++hops) {
        struct stat st {};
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

} // namespace

// One thread that writes the changes it was given, one write at a time.
class Settings::Writer {
public:
    explicit Writer(std::filesystem::path file) : file_(std::move(file)), thread_([this] { Loop(); }) {}
    ~Writer() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join(); // after the last write asked for
    }
    // `changes` on top of those not written yet; `known` and `upTo` as they are now.
    void Post(const Changes& changes, IntMap known, uint64_t upTo) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            Overlay(next_, changes);
            known_ = std::move(known);
            upTo_ = upTo;
            hasNext_ = true;
        }
        wake_.notify_all();
    }
    // Waits until nothing is left to write; false when the last write failed.
    bool Wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        idle_.wait(lock, [this] { return !hasNext_ && !writing_; });
        return !failed_;
    }
    // Whether the last write failed (its changes wait for the next one).
    bool Failed() {
        std::lock_guard<std::mutex> lock(mutex_);
        return !hasNext_ && !writing_ && failed_;
    }
    // What the file held after the newest write that succeeded, once.
    bool TakeWritten(IntMap& merged, uint64_t& upTo) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!hasWritten_) return false;
        merged = std::move(written_);
        upTo = writtenUpTo_;
        hasWritten_ = false;
        return true;
    }

private:
    void Loop() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || hasNext_; });
            if (!hasNext_) return; // stopping, nothing left
            Changes changes = std::move(retry_); // a failed write's changes come first
            retry_.clear();
            Overlay(changes, next_);
            next_.clear();
            const IntMap known = known_;
            const uint64_t upTo = upTo_;
            hasNext_ = false;
            writing_ = true;
            lock.unlock();
            IntMap merged;
            const bool ok = Commit(file_, changes, known, merged);
            lock.lock();
            writing_ = false;
            failed_ = !ok;
            if (ok) {
                written_ = std::move(merged);
                writtenUpTo_ = upTo;
                hasWritten_ = true;
            } else {
                retry_ = std::move(changes);
            }
            if (!hasNext_) idle_.notify_all();
        }
    }

    const std::filesystem::path file_;
    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    Changes next_, retry_;
    IntMap known_, written_;
    uint64_t upTo_ = 0, writtenUpTo_ = 0;
    bool hasNext_ = false, writing_ = false, failed_ = false, stopping_ = false, hasWritten_ = false;
    std::thread thread_; // last: it starts once the rest is there
};

Settings::Settings(std::filesystem::path file) : file_(std::move(file)) {
    RemoveStaleTemporaries();
    Load();
}

Settings::~Settings() = default; // the writer, if any, finishes what it was given

void Settings::WriteInBackground() {
    if (!compat::kThreads) return; // each write then happens as it is asked for
    if (!writer_) writer_ = std::make_unique<Writer>(file_);
}

void Settings::RemoveStaleTemporaries() {
    // A write cut short (power loss, kill) leaves "<name>.tmp-<pid>" beside the file it writes
    // (a link's target); the writer is gone, so is its use.
    std::filesystem::path target;
    int error = 0;
    if (!ResolveLinks(file_, target, error)) target = file_;
    const std::filesystem::path dir = FolderOf(target);
    const std::string prefix = target.filename().string() + kTempMark;
    DIR* folder = ::opendir(dir.c_str());
    if (!folder) return;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string digits = name.substr(prefix.size());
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

void Settings::Load() {
    // Non-blocking, so that a named pipe in the file's place cannot hold up the start.
    const int fd = ::open(file_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) return; // first run
    std::string text;
    int readError = fd < 0 ? errno : 0;
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) != 0) readError = errno;
    if (fd >= 0 && readError == 0 && !S_ISREG(st.st_mode)) {
        ::close(fd);
        writeBlocked_ = true;
        LogWarning("settings: " + Quote(file_) + " is " + KindOf(st.st_mode) +
                   ", not a settings file; starting from defaults and leaving it alone, new values are not saved");
        return;
    }
    if (fd >= 0 && readError == 0 && !ReadUpTo(fd, kMaxFileBytes, text)) readError = errno ? errno : EIO;
    if (fd >= 0) ::close(fd);
    if (readError == 0) seen_ = IdentityOf(st);
    if (readError != 0) {
        writeBlocked_ = true;
        LogWarning("settings: cannot read " + Quote(file_) + " (" + std::strerror(readError) +
                   "); starting from defaults and leaving the file untouched, new values are not saved");
        return;
    }

    std::string problem;
    IntMap loaded;
    if (ParseValues(text, loaded, problem)) {
        values_ = std::move(loaded);
        return;
    }
    // A link stays: what is kept aside is the file it points at.
    std::filesystem::path target;
    int error = 0;
    if (!ResolveLinks(file_, target, error)) target = file_;
    const std::filesystem::path aside = DamagedName(target);
    if (std::rename(target.c_str(), aside.c_str()) != 0) {
        writeBlocked_ = true;
        LogWarning("settings: " + Quote(file_) + " is damaged (" + problem + ") and could not be moved aside (" +
                   std::strerror(errno) + "); starting from defaults and leaving the file untouched, new values are not saved");
        return;
    }
    LogWarning("settings: " + Quote(file_) + " is damaged (" + problem + "); kept it as " + Quote(aside) +
               " and starting from defaults");
}

bool Settings::HasKey(const std::string& key) const { return values_.count(key) != 0; }

int32_t Settings::GetInt(const std::string& key, int32_t fallback) const {
    auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

void Settings::Overlay(Changes& older, const Changes& newer) {
    for (const auto& [key, change] : newer) {
        auto [it, added] = older.try_emplace(key, change);
        if (added) continue;
        Change& was = it->second;
        if (change.kind != Change::Kind::SetWhereUnset) was = change;
        else if (was.kind == Change::Kind::Remove) was = {Change::Kind::Set, change.value}; // unset by then
        // a value stored or meant for an unset key before stays
    }
}

void Settings::Record(const std::string& key, Change change) {
    Overlay(pending_, {{key, change}});
    changedAt_[key] = changes_;
}

bool Settings::SetInt(const std::string& key, int32_t value) { return SetInts({{key, value}}); }

bool Settings::SetInts(const Pairs& values, const Pairs& whereUnset) {
    for (const Pairs* list : {&values, &whereUnset})
        for (const auto& [key, value] : *list)
            if (key.empty() || !IsUtf8(key)) {
                LogWarning("settings: refused key \"" + OneLine(key) + "\" for " + Quote(file_) +
                           ": keys must be non-empty UTF-8 text");
                return false;
            }
    AdoptWritten();
    ++changes_;
    // Every value asked for is written, even one this copy already had: another copy may have
    // stored another since.
    for (const auto& [key, value] : values) {
        values_[key] = value;
        Record(key, {Change::Kind::Set, value});
    }
    for (const auto& [key, value] : whereUnset)
        if (values_.try_emplace(key, value).second) Record(key, {Change::Kind::SetWhereUnset, value});
    return WriteIfDirty();
}

bool Settings::DeleteKey(const std::string& key) {
    AdoptWritten();
    ++changes_;
    values_.erase(key);
    Record(key, {Change::Kind::Remove, 0});
    return WriteIfDirty();
}

bool Settings::Save() {
    AdoptWritten();
    const bool asked = WriteIfDirty();
    if (!writer_ || writeBlocked_) return asked;
    const bool written = writer_->Wait();
    AdoptWritten();
    return written; // a failed write's changes are kept for the next change or Save
}

bool Settings::WriteIfDirty() {
    const bool retry = writer_ && writer_->Failed();
    return pending_.empty() && !retry ? true : WriteFile();
}

Settings::Identity Settings::IdentityOf(const struct stat& st) {
    return {st.st_dev, st.st_ino, st.st_size, (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
}

void Settings::Refresh() {
    AdoptWritten();
    if (writeBlocked_) return;
    const int fd = ::open(file_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return; // gone or unreadable for now: what this copy has stands
    struct stat st {};
    std::string text;
    const bool read = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && !(IdentityOf(st) == seen_) &&
                      ReadUpTo(fd, kMaxFileBytes, text);
    ::close(fd);
    IntMap values;
    std::string problem;
    if (!read || !ParseValues(text, values, problem)) return;
    seen_ = IdentityOf(st);
    Adopt(std::move(values), adoptedUpTo_); // every change since the last write taken in keeps its value
}

void Settings::Adopt(IntMap merged, uint64_t upTo) {
    for (auto it = changedAt_.begin(); it != changedAt_.end();) {
        if (it->second <= upTo) {
            it = changedAt_.erase(it);
            continue;
        }
        // Changed since that write: this copy's value (or its absence) stands.
        if (auto own = values_.find(it->first); own != values_.end()) merged[it->first] = own->second;
        else merged.erase(it->first);
        ++it;
    }
    values_ = std::move(merged);
    adoptedUpTo_ = upTo;
}

void Settings::AdoptWritten() {
    IntMap merged;
    uint64_t upTo = 0;
    if (writer_ && writer_->TakeWritten(merged, upTo)) Adopt(std::move(merged), upTo);
}

bool Settings::WriteFile() {
    if (writeBlocked_) {
        if (!warnedBlocked_)
            LogWarning("settings: not saving to " + Quote(file_) +
                       " because it could not be read at start; the values are kept in memory only");
        warnedBlocked_ = true;
        return false;
    }
    if (writer_) {
        writer_->Post(pending_, values_, changes_);
        pending_.clear();
        return true;
    }
    IntMap merged;
    if (!Commit(file_, pending_, values_, merged)) return false; // the changes wait for the next write
    pending_.clear();
    Adopt(std::move(merged), changes_);
    return true;
}

bool Settings::Commit(const std::filesystem::path& file, const Changes& changes, const IntMap& known, IntMap& merged) {
    auto fail = [&](const std::string& step, int error) {
        LogWarning("settings: could not write " + Quote(file) + ": " + step + " failed (" + std::strerror(error) +
                   "); the last saved file is kept");
        return false;
    };

    const std::filesystem::path dir = file.parent_path();
    if (!dir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (ec) return fail("creating the folder " + Quote(dir), ec.value());
    }
    std::filesystem::path target;
    int error = 0;
    if (!ResolveLinks(file, target, error)) return fail("following the link", error);
    const std::filesystem::path folder = FolderOf(target);
    const int folderFd = LockFolder(folder, error);
    if (folderFd < 0)
        return fail(error == EWOULDBLOCK ? "waiting for another copy of the game to finish its write"
                                         : "opening the folder " + Quote(folder),
                    error);
    struct Unlock {
        int fd;
        ~Unlock() { ::close(fd); }
    } unlock{folderFd};

    // The file as it is now: another copy of the game may have written it since this one read it.
    bool onDisk = false;
    const int fd = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno != ENOENT) return fail("reading " + Quote(target), errno);
    if (fd >= 0) {
        std::string text;
        struct stat st {};
        const bool stated = ::fstat(fd, &st) == 0;
        error = !stated ? errno : !S_ISREG(st.st_mode) ? (S_ISDIR(st.st_mode) ? EISDIR : EINVAL) : 0;
        if (error == 0 && !ReadUpTo(fd, kMaxFileBytes, text)) error = errno ? errno : EIO;
        ::close(fd);
        if (error != 0) return fail("reading " + Quote(target), error);
        std::string problem;
        onDisk = ParseValues(text, merged, problem);
        if (!onDisk) {
            merged.clear();
            const std::filesystem::path aside = DamagedName(target);
            if (std::rename(target.c_str(), aside.c_str()) != 0) return fail("moving the damaged file aside", errno);
            LogWarning("settings: " + Quote(file) + " was damaged (" + problem + "); kept it as " + Quote(aside) +
                       " and writing the values this game has");
        }
    }
    if (!onDisk) merged = known; // missing or damaged: what this copy knows is the best there is

    const IntMap before = merged;
    for (const auto& [key, change] : changes) {
        switch (change.kind) {
        case Change::Kind::Set: merged[key] = change.value; break;
        case Change::Kind::Remove: merged.erase(key); break;
        case Change::Kind::SetWhereUnset: merged.try_emplace(key, change.value); break;
        }
    }
    if (onDisk && merged == before) return true; // the file says it all already

    std::filesystem::path temp = target;
    temp += kTempMark + std::to_string(::getpid());
    const std::string text = Json(merged).dump(2) + "\n";

    int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) return fail("creating " + Quote(temp), errno);
    const bool written = WriteAll(out, text) && ::fsync(out) == 0;
    error = errno;
    if (::close(out) != 0 && written) {
        error = errno;
        ::unlink(temp.c_str());
        return fail("closing " + Quote(temp), error);
    }
    if (!written) {
        ::unlink(temp.c_str());
        return fail("writing " + Quote(temp), error);
    }
    if (std::rename(temp.c_str(), target.c_str()) != 0) {
        error = errno;
        ::unlink(temp.c_str());
        return fail("replacing the file", error);
    }
    // Makes the rename itself durable; some file systems refuse fsync on a folder, which is harmless.
    ::fsync(folderFd);
    compat::KeepWrittenFiles(); // a page's browser store takes the new file
    return true;
}

} // namespace cp
