#include "platform/Settings.h"

#include "platform/Log.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>

#include <fcntl.h>
#include <unistd.h>

namespace cp {
namespace {

using Json = nlohmann::json;

constexpr const char* kDamagedMark = ".damaged-";
constexpr const char* kTempMark = ".tmp-";
// Long values in a damage report are cut so that one bad file cannot flood the log.
constexpr std::size_t kMaxQuotedValue = 40;

std::string Quote(const std::filesystem::path& p) { return std::string(1, '\'').append(p.string()).append(1, '\''); }

std::string ShortDump(const Json& value) {
    std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    if (text.size() > kMaxQuotedValue) text = text.substr(0, kMaxQuotedValue) + "...";
    return text;
}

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
    Json root;
    try {
        root = Json::parse(text);
    } catch (const Json::parse_error& e) {
        std::string what = e.what();
        if (auto cut = what.find("] "); cut != std::string::npos) what = what.substr(cut + 2);
        problem = "it is not valid JSON (" + what + ")";
        return false;
    }
    if (!root.is_object()) {
        problem = "it is not a JSON object but " + ShortDump(root);
        return false;
    }
    for (const auto& [key, value] : root.items()) {
        const std::string name = "the value of \"" + key + "\"";
        if (key.empty()) {
            problem = "it has an empty key";
            return false;
        }
        if (!value.is_number_integer()) {
            problem = name + " is not a whole number: " + ShortDump(value);
            return false;
        }
        // Checked in 64 bits before narrowing, so that nothing is ever wrapped.
        const bool fits = value.is_number_unsigned()
                              ? value.get<uint64_t>() <= uint64_t(std::numeric_limits<int32_t>::max())
                              : value.get<int64_t>() >= std::numeric_limits<int32_t>::min() &&
                                    value.get<int64_t>() <= std::numeric_limits<int32_t>::max();
        if (!fits) {
            problem = name + " is outside the 32-bit range: " + ShortDump(value);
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

} // namespace

Settings::Settings(std::filesystem::path file) : file_(std::move(file)) { Load(); }

void Settings::Load() {
    std::FILE* f = std::fopen(file_.c_str(), "rb");
    if (!f && (errno == ENOENT || errno == ENOTDIR)) return; // first run
    std::string text;
    int readError = f ? 0 : errno;
    if (f) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
        if (std::ferror(f)) readError = errno ? errno : EIO;
        std::fclose(f);
    }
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

bool Settings::SetInt(const std::string& key, int32_t value) {
    if (key.empty() || !IsUtf8(key)) {
        LogWarning("settings: refused key " + ShortDump(Json(key)) + " for " + Quote(file_) +
                   ": keys must be non-empty UTF-8 text");
        return false;
    }
    auto [it, added] = values_.try_emplace(key, value);
    if (added || it->second != value) {
        it->second = value;
        dirty_ = true;
    }
    return WriteIfDirty();
}

bool Settings::DeleteKey(const std::string& key) {
    if (values_.erase(key) != 0) dirty_ = true;
    return WriteIfDirty();
}

bool Settings::Save() { return WriteFile(); }

bool Settings::WriteIfDirty() { return dirty_ ? WriteFile() : true; }

bool Settings::WriteFile() {
    if (writeBlocked_) {
        if (!warnedBlocked_)
            LogWarning("settings: not saving to " + Quote(file_) +
                       " because it could not be read at start; the values are kept in memory only");
        warnedBlocked_ = true;
        return false;
    }
    auto fail = [&](const std::string& step, int error) {
        LogWarning("settings: could not write " + Quote(file_) + ": " + step + " failed (" + std::strerror(error) +
                   "); the last saved file is kept");
        return false;
    };

    const std::filesystem::path dir = file_.parent_path();
    if (!dir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (ec) return fail("creating the folder " + Quote(dir), ec.value());
    }

    std::filesystem::path temp = file_;
    temp += kTempMark + std::to_string(::getpid());
    const std::string text = Json(values_).dump(2) + "\n";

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
    if (std::rename(temp.c_str(), file_.c_str()) != 0) {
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
    dirty_ = false;
    return true;
}

} // namespace cp
