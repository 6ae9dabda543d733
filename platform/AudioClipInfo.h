#pragma once
// A sound clip's length read from its headers, so that timing works without a sound device.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace cp {

// The largest sound file read: our clips are tens of kilobytes, the music a few hundred; this
// holds minutes of uncompressed sound.
inline constexpr std::uint64_t kMaxSoundBytes = 64 << 20;

// Length in seconds of a WAV (PCM or float RIFF) or Ogg Vorbis file. Ogg: the sample rate comes
// from the Vorbis identification header, the length is the granule position of the stream's last
// page / rate. On failure returns std::nullopt and sets `error` to a message naming the file.
std::optional<double> ReadClipLength(const std::filesystem::path& file, std::string& error);
// The length of the clip CLIP, read from CONTENT/sounds/CLIP.ogg or .wav; `error` says why
// there is none (a refused name, no file, an unreadable one, a broken header).
std::optional<double> ClipFileLength(const std::filesystem::path& contentDir, const std::string& clip, std::string& error);

} // namespace cp
