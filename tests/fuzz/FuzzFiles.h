#pragma once
// What the fuzz targets share: a folder of their own for the files they write, in memory where
// the system has such a folder (a file system on disk would make each input cost milliseconds).
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace cp::fuzz {

inline const std::filesystem::path& Folder() {
    static const std::filesystem::path dir = [] {
        std::error_code ec;
        const std::filesystem::path base =
            std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path();
        auto d = base / ("chillypops-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

inline void WriteFile(const std::filesystem::path& file, const uint8_t* data, size_t size) {
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

} // namespace cp::fuzz
