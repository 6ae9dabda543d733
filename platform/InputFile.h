#pragma once
// Files from outside the program (content, caches, the data folder, the command line) are opened
// here: never by blocking on a named pipe, a device or a socket, never read past their kind's
// size, and never by a call that throws. Each failure is one short reason for a message that
// names the file.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace cp {

// An open regular file, closed when it goes.
class InputFile {
public:
    InputFile() = default;
    InputFile(InputFile&& o) noexcept : fd_(o.fd_), size_(o.size_) { o.fd_ = -1; }
    InputFile& operator=(InputFile&& o) noexcept;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile() { Close(); }

    // Opens `file` when it is a regular file (or a link to one) of at most `maxBytes`; false with
    // `problem` set otherwise: "cannot be read (...)" or "is larger than N bytes".
    bool Open(const std::filesystem::path& file, std::uint64_t maxBytes, std::string& problem);
    // Reads the rest of the file, stopping with a problem when it grew past `maxBytes`.
    bool ReadAll(std::size_t maxBytes, std::string& text, std::string& problem);
    void Close();

    int fd() const { return fd_; }
    std::uint64_t size() const { return size_; }

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

// Reads a whole file of at most `maxBytes` (see InputFile::Open).
bool ReadInputFile(const std::filesystem::path& file, std::size_t maxBytes, std::string& text, std::string& problem);

// What a path names, asked without throwing: a missing file (or folder) is Missing; a path that
// cannot be looked at (too long, a loop of links, no permission) is Unreadable, with the reason
// in `problem` ("cannot be read (...)").
enum class PathState { Missing, Present, Unreadable };
PathState StateOf(const std::filesystem::path& file, std::string& problem);
inline bool Exists(const std::filesystem::path& file) {
    std::string ignored;
    return StateOf(file, ignored) == PathState::Present;
}

// `file` for a message: a path longer than a message line should hold is shown by its start and
// its end ("/home/kid/a/b/...c/d/scene.json"), so that the reason after it is still read.
std::string ShownPath(const std::filesystem::path& file);

// Why a name from scene data cannot name a file inside its content folder ("" when it can): an
// absolute path, a ".." part, an empty or "." part, a control character or NUL.
std::string ContentNameProblem(std::string_view name);

} // namespace cp
