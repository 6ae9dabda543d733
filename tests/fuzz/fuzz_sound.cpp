// Any bytes as a sound file: a length a decoder would agree with, or a clear error.
#include <cmath>
#include <cstdlib>

#include "platform/AudioClipInfo.h"
#include "tests/fuzz/FuzzFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto file = cp::fuzz::Folder() / "sound";
    cp::fuzz::WriteFile(file, data, size);
    std::string error;
    if (auto length = cp::ReadClipLength(file, error)) {
        if (!(*length >= 0) || !std::isfinite(*length)) std::abort();
    } else if (error.find("sound '") != 0) {
        std::abort();
    }
    return 0;
}
