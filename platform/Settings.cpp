#include "platform/Settings.h"

#include "platform/JsonInput.h"
#include "platform/Log.h"
#include "platform/SettingsFile.h"
#include "platform/compat/Threads.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cp {
namespace {

using Json = nlohmann::json;
using settings_file::DamagedName;
using settings_file::KindOf;
using settings_file::kMaxFileBytes;
using settings_file::ParseValues;
using settings_file::Quote;
using settings_file::ReadUpTo;
using settings_file::ResolveLinks;

// Relies on dump() throwing type_error for text that is not UTF-8. SetInts asks this before it
// takes a key, because the same throw would otherwise come from WriteValues.
bool IsUtf8(const std::string& text) {
    try {
        (void)Json(text).dump();
        return true;
    } catch (const Json::type_error&) {
        return false;
    }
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
            const bool ok = settings_file::Commit(file_, changes, known, merged);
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
    settings_file::RemoveStaleTemporaries(file_);
    Load();
}

Settings::~Settings() = default; // the writer, if any, finishes what it was given

void Settings::WriteInBackground() {
    if (!compat::kThreads) return; // each write then happens as it is asked for
    if (!writer_) writer_ = std::make_unique<Writer>(file_);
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
    if (!settings_file::Commit(file_, pending_, values_, merged)) return false; // the changes wait for the next write
    pending_.clear();
    Adopt(std::move(merged), changes_);
    return true;
}

} // namespace cp
