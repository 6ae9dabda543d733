#include "platform/Settings.h"

#include "platform/JsonInput.h"
#include "platform/Log.h"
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

} // namespace

// One thread that writes the newest values it was given, one write at a time.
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
    void Post(std::map<std::string, int32_t> values) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            next_ = std::move(values);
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
    // Whether the last write failed (the values it had are to be written again).
    bool Failed() {
        std::lock_guard<std::mutex> lock(mutex_);
        return !hasNext_ && !writing_ && failed_;
    }

private:
    void Loop() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || hasNext_; });
            if (!hasNext_) return; // stopping, nothing left
            std::map<std::string, int32_t> values = std::move(next_);
            hasNext_ = false;
            writing_ = true;
            lock.unlock();
            const bool ok = WriteValues(file_, values);
            lock.lock();
            writing_ = false;
            failed_ = !ok;
            if (!hasNext_) idle_.notify_all();
        }
    }

    const std::filesystem::path file_;
    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::map<std::string, int32_t> next_;
    bool hasNext_ = false, writing_ = false, failed_ = false, stopping_ = false;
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
    // A write cut short (power loss, kill) leaves "<name>.tmp-<pid>"; the writer is gone, so is its use.
    const std::filesystem::path dir = file_.parent_path().empty() ? "." : file_.parent_path();
    const std::string prefix = file_.filename().string() + kTempMark;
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
    if (readError != 0) {
        writeBlocked_ = true;
        LogWarning("settings: cannot read " + Quote(file_) + " (" + std::strerror(readError) +
                   "); starting from defaults and leaving the file untouched, new values are not saved");
        return;
    }

    std::string problem;
    std::map<std::string, int32_t> loaded;
    if (ParseValues(text, loaded, problem)) {
        values_ = std::move(loaded);
        return;
    }
    const std::filesystem::path aside = DamagedName(file_);
    if (std::rename(file_.c_str(), aside.c_str()) != 0) {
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

bool Settings::SetInt(const std::string& key, int32_t value) { return SetInts({{key, value}}); }

bool Settings::SetInts(const std::vector<std::pair<std::string, int32_t>>& values) {
    for (const auto& [key, value] : values)
        if (key.empty() || !IsUtf8(key)) {
            LogWarning("settings: refused key \"" + OneLine(key) + "\" for " + Quote(file_) +
                       ": keys must be non-empty UTF-8 text");
            return false;
        }
    for (const auto& [key, value] : values) {
        auto [it, added] = values_.try_emplace(key, value);
        if (added || it->second != value) {
            it->second = value;
            dirty_ = true;
        }
    }
    return WriteIfDirty();
}

bool Settings::DeleteKey(const std::string& key) {
    if (values_.erase(key) != 0) dirty_ = true;
    return WriteIfDirty();
}

bool Settings::Save() {
    const bool asked = WriteIfDirty();
    if (!writer_ || writeBlocked_) return asked;
    if (writer_->Wait()) return true;
    dirty_ = true; // tried again by the next change or Save
    return false;
}

bool Settings::WriteIfDirty() {
    if (writer_ && writer_->Failed()) dirty_ = true;
    return dirty_ ? WriteFile() : true;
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
        writer_->Post(values_);
        dirty_ = false;
        return true;
    }
    if (!WriteValues(file_, values_)) return false;
    dirty_ = false;
    return true;
}

bool Settings::WriteValues(const std::filesystem::path& file, const std::map<std::string, int32_t>& values) {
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

    std::filesystem::path temp = file;
    temp += kTempMark + std::to_string(::getpid());
    const std::string text = Json(values).dump(2) + "\n";

    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail("creating " + Quote(temp), errno);
    const bool written = WriteAll(fd, text) && ::fsync(fd) == 0;
    int error = errno;
    if (::close(fd) != 0 && written) {
        error = errno;
        ::unlink(temp.c_str());
        return fail("closing " + Quote(temp), error);
    }
    if (!written) {
        ::unlink(temp.c_str());
        return fail("writing " + Quote(temp), error);
    }
    if (std::rename(temp.c_str(), file.c_str()) != 0) {
        error = errno;
        ::unlink(temp.c_str());
        return fail("replacing the file", error);
    }
    // Makes the rename itself durable; some file systems refuse fsync on a folder, which is harmless.
    int dirFd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    compat::KeepWrittenFiles(); // a page's browser store takes the new file
    return true;
}

} // namespace cp
