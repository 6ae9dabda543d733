/*
 * Opens and reads files without waiting on whatever a path names, and turns each failure into a
 * short phrase that a message can put after the file's name. ReadInputFile chains the two steps:
 * Open checks kind and size on the descriptor it has just opened, then ReadAll reads to the end
 * and checks the size again. The path helpers at the end hold no open file: StateOf asks the file
 * system, while ShownPath and ContentNameProblem work on the text alone.
 */
#include "platform/InputFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cp {
namespace {

std::string Cannot(const char* why) { return std::string("cannot be read (") + why + ")"; }

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "it is a folder";
    if (S_ISFIFO(mode)) return "not a regular file: a named pipe";
    if (S_ISSOCK(mode)) return "not a regular file: a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "not a regular file: a device";
    return "not a regular file";
}

} // namespace

// Closes the file held so far, then takes over the other's descriptor. The source is left at -1,
// so its destructor closes nothing and the descriptor keeps a single owner.
InputFile& InputFile::operator=(InputFile&& o) noexcept {
    if (this != &o) {
        Close();
        fd_ = o.fd_;
        size_ = o.size_;
        o.fd_ = -1;
    }
    return *this;
}

void InputFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    size_ = 0;
}

bool InputFile::Open(const std::filesystem::path& file, std::uint64_t maxBytes, std::string& problem) {
    Close();
    // O_NONBLOCK: opening a named pipe with no writer returns at once instead of waiting for one.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        problem = Cannot(std::strerror(errno));
        return false;
    }
    struct stat st {};
    // Asks the open descriptor, not the path, so the checks below hold for the very file that will
    // be read, even if the path is renamed meanwhile.
    if (::fstat(fd, &st) != 0) {
        problem = Cannot(std::strerror(errno));
        ::close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        problem = Cannot(KindOf(st.st_mode));
        ::close(fd);
        return false;
    }
    if (std::uint64_t(st.st_size) > maxBytes) {
        problem = "is larger than " + std::to_string(maxBytes) + " bytes";
        ::close(fd);
        return false;
    }
    // Stored only after the checks have passed, so a failed Open leaves the object closed.
    fd_ = fd;
    size_ = std::uint64_t(st.st_size);
    return true;
}

bool InputFile::ReadAll(std::size_t maxBytes, std::string& text, std::string& problem) {
    text.clear();
    if (fd_ < 0) {
        problem = Cannot("not open");
        return false;
    }
    // The size seen by Open only sizes the buffer; the loop below goes on until read reports the
    // end.
    text.reserve(std::size_t(std::min<std::uint64_t>(size_, maxBytes)));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            problem = Cannot(std::strerror(errno));
            return false;
        }
        if (n == 0) return true;
        text.append(buffer, std::size_t(n));
        if (text.size() > maxBytes) { // it grew while being read
            problem = "is larger than " + std::to_string(maxBytes) + " bytes";
            return false;
        }
    }
}

bool ReadInputFile(const std::filesystem::path& file, std::size_t maxBytes, std::string& text, std::string& problem) {
    text.clear();
    InputFile in;
    return in.Open(file, maxBytes, problem) && in.ReadAll(maxBytes, text, problem);
}

PathState StateOf(const std::filesystem::path& file, std::string& problem) {
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    // status follows links, so a link whose target is gone counts as Missing too.
    if (status.type() == std::filesystem::file_type::not_found) return PathState::Missing;
    if (ec) {
        // A missing folder on the way is missing too; anything else is said.
        if (ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory) return PathState::Missing;
        problem = Cannot(ec.message().c_str());
        return PathState::Unreadable;
    }
    return PathState::Present;
}

std::string ShownPath(const std::filesystem::path& file) {
    constexpr std::size_t kHead = 60, kTail = 100;
    std::string shown = file.string();
    if (shown.size() <= kHead + kTail + 3) return shown;
    auto whole = [&](std::size_t at) { // never inside a UTF-8 character
        while (at > 0 && at < shown.size() && (static_cast<unsigned char>(shown[at]) & 0xC0) == 0x80) --at;
        return at;
    };
    // Of 200 bytes, 0 to 59 and 100 to 199 are kept. A cut that lands on a continuation byte moves
    // back to the start of its character, so the head may get shorter and the tail longer.
    const std::size_t head = whole(kHead), tail = whole(shown.size() - kTail);
    return shown.substr(0, head) + "..." + shown.substr(tail);
}

std::string ContentNameProblem(std::string_view name) {
    if (name.empty()) return "it is empty";
    if (name.front() == '/') return "it is an absolute path";
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return "it contains a control character";
    // Checks the parts between slashes in turn: "a//b" and "a/" each hold an empty part and are
    // refused, while "a/..b" passes, since only a whole part of ".." counts.
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = name.find('/', start);
        const std::string_view part = name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (part == "..") return "it contains '..'";
        if (part.empty() || part == ".") return "it has an empty or '.' part";
        if (end == std::string_view::npos) return {};
        start = end + 1;
    }
}

} // namespace cp
