/*
 * Works out how long a sound lasts from its headers, without decoding it. ClipFileLength turns a
 * clip name into a file and hands it to ReadClipLength, which looks at the first four bytes and
 * goes on to WavLength or OggLength. Those two describe a fault as the end of a sentence ("has no
 * data chunk"), and ReadClipLength puts the file's name in front. File bytes come through ReadAt,
 * which seeks to an absolute offset each time, so no step depends on where the last one left the
 * stream.
 */
#include "platform/AudioClipInfo.h"

#include "platform/InputFile.h"
#include "platform/VorbisHeaders.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cp {
namespace {

using Bytes = std::string;

// The largest Ogg page: 27-byte header, 255 lacing values, 255 segments of 255 bytes.
constexpr std::size_t kMaxOggPage = 27 + 255 + 255 * 255;
constexpr std::size_t kOggHeaderSize = 27;
constexpr uint8_t kOggFirstPage = 0x02, kOggLastPage = 0x04;
constexpr uint16_t kWavPcm = 1, kWavFloat = 3, kWavExtensible = 0xFFFE;
// Our longest sound is the music loop, a few minutes; a clip claiming more is broken.
constexpr double kMaxClipSeconds = 60.0 * 60.0;
// The highest rate any player decodes; beyond it the header is nonsense.
constexpr uint32_t kMaxSampleRate = 768000;

std::string LengthProblem(double seconds) {
    if (seconds <= kMaxClipSeconds) return {};
    return "claims to last longer than " + std::to_string(int(kMaxClipSeconds)) + " seconds";
}

// Reads a little-endian number from its highest byte down: 44 AC 00 00 gives 0xAC44, which is
// 44100. Nothing here checks bounds, so the caller must know that `at + bytes` lies within the
// view; more than four bytes would not fit the result.
uint32_t Le(std::string_view b, std::size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | uint8_t(b[at + i]);
    return v;
}

// The fields a decoder refuses in the Vorbis identification header (the first packet).
std::string VorbisIdProblem(std::string_view id) {
    // Reads up to index 29, so the caller must first have checked for 30 bytes, as OggLength does.
    const uint32_t version = Le(id, 7, 4), rate = Le(id, 12, 4);
    const int channels = uint8_t(id[11]);
    // One byte holds both block sizes as powers of two: 0xB8 gives small 8 and large 11, blocks of
    // 256 and 2048 samples.
    const int small = uint8_t(id[28]) & 0x0F, large = uint8_t(id[28]) >> 4;
    if (version != 0) return "has Vorbis version " + std::to_string(version) + ", not 0";
    if (channels == 0) return "has no channels";
    if (rate == 0) return "has a sample rate of 0";
    if (rate > kMaxSampleRate) return "has a sample rate of " + std::to_string(rate);
    if (small < 6 || small > 13 || large < small || large > 13) return "has impossible Vorbis block sizes";
    if (!(uint8_t(id[29]) & 1)) return "has a broken Vorbis identification header (no framing bit)";
    return {};
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Reads up to `size` bytes at `offset`; fewer when the file ends first.
Bytes ReadAt(std::FILE* f, uint64_t offset, std::size_t size) {
    Bytes out(size, '\0');
    if (fseeko(f, off_t(offset), SEEK_SET) != 0) return {};
    out.resize(std::fread(out.data(), 1, size, f));
    return out;
}

// Ogg's checksum takes the highest bit first, starts at zero and has no final inversion, so zlib's
// CRC-32 gives other values and cannot replace it.
uint32_t OggCrc(std::string_view page) {
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i << 24;
            // For i = 1, seven shifts bring the bit to the top and the eighth yields 0x04C11DB7,
            // which becomes t[1].
            for (int k = 0; k < 8; ++k) r = r & 0x80000000u ? r << 1 ^ 0x04C11DB7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    uint32_t crc = 0;
    for (std::size_t i = 0; i < page.size(); ++i) {
        const uint8_t byte = i >= 22 && i < 26 ? 0 : uint8_t(page[i]); // the checksum field counts as zero
        crc = crc << 8 ^ table[(crc >> 24 ^ byte) & 0xFF];
    }
    return crc;
}

// `body` is a view into the bytes given to ParseOggPage, so that buffer has to outlive the page.
struct OggPage {
    uint8_t flags = 0;
    int64_t granule = 0;
    uint32_t serial = 0;
    std::string_view body;
};

// A whole, undamaged page at the start of `b`, or nothing.
std::optional<OggPage> ParseOggPage(std::string_view b) {
    if (b.size() < kOggHeaderSize || b.substr(0, 4) != "OggS" || b[4] != 0) return std::nullopt;
    const std::size_t segments = uint8_t(b[26]);
    if (b.size() < kOggHeaderSize + segments) return std::nullopt;
    std::size_t bodySize = 0;
    for (std::size_t i = 0; i < segments; ++i) bodySize += uint8_t(b[kOggHeaderSize + i]);
    const std::size_t total = kOggHeaderSize + segments + bodySize;
    // The checksum also rejects bytes that merely look like the start of a page, which OggLength's
    // search from the end relies on.
    if (b.size() < total || OggCrc(b.substr(0, total)) != Le(b, 22, 4)) return std::nullopt;
    OggPage page;
    page.flags = uint8_t(b[5]);
    // Each half is widened before the shift, since shifting a 32-bit value by 32 is undefined. All
    // bits set become -1, Ogg's mark for a page on which no packet ends.
    page.granule = int64_t(uint64_t(Le(b, 6, 4)) | uint64_t(Le(b, 10, 4)) << 32);
    page.serial = Le(b, 14, 4);
    page.body = b.substr(kOggHeaderSize + segments, bodySize);
    return page;
}

// The comment and set-up packets, which come in the pages after the identification page.
bool ReadHeaderPackets(std::FILE* f, uint64_t at, uint32_t serial, std::string packets[2], std::string& problem) {
    // Set-up headers are a few kilobytes; this is generous and stops a file made of nothing else.
    constexpr uint64_t kMaxHeaderBytes = 4 << 20;
    std::string current;
    int done = 0;
    for (uint64_t read = 0; done < 2; ) {
        // Asks for the largest possible page, so a whole one is in the buffer if the file has one
        // here. `p->body` points into `page`, and both last for one turn.
        const Bytes page = ReadAt(f, at, kMaxOggPage);
        const auto p = ParseOggPage(page);
        if (!p) {
            problem = "is truncated or damaged within its Vorbis header pages";
            return false;
        }
        const std::size_t segments = uint8_t(page[26]);
        const std::size_t size = kOggHeaderSize + segments + p->body.size();
        at += size;
        // Counted before the serial is compared, so pages of other streams use up the limit too.
        read += size;
        if (read > kMaxHeaderBytes) {
            problem = "has Vorbis headers larger than " + std::to_string(kMaxHeaderBytes) + " bytes";
            return false;
        }
        if (p->serial != serial) continue;
        std::size_t offset = 0;
        for (std::size_t i = 0; i < segments && done < 2; ++i) {
            const std::size_t lace = uint8_t(page[kOggHeaderSize + i]);
            current.append(p->body.substr(offset, lace));
            offset += lace;
            // A lacing value under 255 ends a packet: 600 bytes are 255, 255, 90, and 510 bytes
            // are 255, 255, 0. An unfinished packet stays in `current` and goes on in the next
            // page.
            if (lace < 255) packets[done++] = std::exchange(current, {});
        }
    }
    return true;
}

std::optional<double> OggLength(std::FILE* f, uint64_t fileSize, std::string& problem) {
    const Bytes head = ReadAt(f, 0, kMaxOggPage);
    const auto first = ParseOggPage(head);
    if (!first || !(first->flags & kOggFirstPage)) {
        problem = "has a broken first Ogg page";
        return std::nullopt;
    }
    // Identification header: type 1, "vorbis", version, channels, then the rate.
    constexpr std::size_t kIdHeaderSize = 30;
    if (first->body.substr(0, 7) != std::string_view("\x01vorbis", 7) || first->body.size() < kIdHeaderSize) {
        problem = first->body.substr(0, 8) == "OpusHead" ? "is Ogg Opus, not Ogg Vorbis" : "is Ogg but not Vorbis";
        return std::nullopt;
    }
    if (problem = VorbisIdProblem(first->body); !problem.empty()) return std::nullopt;
    const uint32_t rate = Le(first->body, 12, 4);
    std::string packets[2];
    // The second page starts where the first ends: a 30-byte body with one lacing value puts it at
    // 27 + 1 + 30 = 58.
    if (!ReadHeaderPackets(f, kOggHeaderSize + uint8_t(head[26]) + first->body.size(), first->serial, packets, problem))
        return std::nullopt;
    if (problem = VorbisCommentProblem(packets[0]); !problem.empty()) return std::nullopt;
    if (problem = VorbisSetupProblem(packets[1], uint8_t(first->body[11])); !problem.empty()) return std::nullopt;

    // The last page starts within the last kMaxOggPage bytes; look for it from the end.
    const uint64_t tailStart = fileSize > kMaxOggPage ? fileSize - kMaxOggPage : 0;
    const Bytes tail = ReadAt(f, tailStart, kMaxOggPage);
    // Starts one past the last place where a page header fits, as `at-- > 0` lowers it before the
    // body runs. A tail of 100 bytes is tried from 73 down to 0; one under 27 bytes is not
    // searched.
    for (std::size_t at = tail.size() >= kOggHeaderSize ? tail.size() - kOggHeaderSize + 1 : 0; at-- > 0;) {
        const auto page = ParseOggPage(std::string_view(tail).substr(at));
        if (!page || page->serial != first->serial) continue;
        if (!(page->flags & kOggLastPage) || page->granule < 0) {
            problem = "ends before the last page of its stream (truncated?)";
            return std::nullopt;
        }
        // The granule counts samples per channel: 441000 at a rate of 44100 is 10 seconds.
        const double seconds = double(page->granule) / rate;
        if (problem = LengthProblem(seconds); !problem.empty()) return std::nullopt;
        return seconds;
    }
    problem = "has no complete last page (truncated or damaged?)";
    return std::nullopt;
}

std::optional<double> WavLength(std::FILE* f, uint64_t fileSize, std::string& problem) {
    if (ReadAt(f, 8, 4) != "WAVE") {
        problem = "is a RIFF file but not WAVE";
        return std::nullopt;
    }
    // `rate` also tells whether the fmt chunk has been seen, because a fmt chunk with rate 0 is
    // refused.
    uint32_t rate = 0, blockAlign = 0;
    constexpr uint64_t kChunkHeader = 8, kFmtSize = 16;
    // The first chunk follows "RIFF", the size and "WAVE". With 64-bit offsets a 32-bit chunk size
    // cannot make the sum wrap, and each turn moves on by at least 8 bytes.
    for (uint64_t at = 12; at + kChunkHeader <= fileSize;) {
        const Bytes header = ReadAt(f, at, kChunkHeader);
        if (header.size() < kChunkHeader) break;
        const std::string_view id = std::string_view(header).substr(0, 4);
        const uint64_t size = Le(header, 4, 4), body = at + kChunkHeader;
        if (id == "fmt ") {
            const Bytes fmt = size >= kFmtSize ? ReadAt(f, body, kFmtSize) : Bytes();
            if (fmt.size() < kFmtSize) {
                problem = "has a short fmt chunk";
                return std::nullopt;
            }
            const uint32_t format = Le(fmt, 0, 2);
            if (format != kWavPcm && format != kWavFloat && format != kWavExtensible) {
                problem = "is not PCM (format " + std::to_string(format) + ")";
                return std::nullopt;
            }
            rate = Le(fmt, 4, 4);
            blockAlign = Le(fmt, 12, 2);
            if (rate == 0 || blockAlign == 0 || Le(fmt, 2, 2) == 0) {
                problem = "has a fmt chunk with no channels, sample rate or frame size";
                return std::nullopt;
            }
            if (rate > kMaxSampleRate || Le(fmt, 14, 2) == 0) {
                problem = "has a fmt chunk with an impossible sample rate or sample size";
                return std::nullopt;
            }
        } else if (id == "data") {
            if (rate == 0) {
                problem = "has its data chunk before the fmt chunk";
                return std::nullopt;
            }
            if (body + size > fileSize) {
                problem = "is truncated: the data chunk needs " + std::to_string(size) + " bytes, only " +
                          std::to_string(fileSize - body) + " are there";
                return std::nullopt;
            }
            // Counts whole frames only: 176402 bytes at 4 bytes a frame are 44100 frames, 1 second
            // at 44100.
            const double seconds = double(size / blockAlign) / rate;
            if (problem = LengthProblem(seconds); !problem.empty()) return std::nullopt;
            return seconds;
        }
        at = body + size + (size & 1); // chunks are padded to an even size
    }
    problem = "has no data chunk";
    return std::nullopt;
}

} // namespace

std::optional<double> ReadClipLength(const std::filesystem::path& file, std::string& error) {
    const std::string name = "sound '" + file.string() + "'";
    // Opened without blocking and checked to be a regular file, so a named pipe cannot hold us up.
    InputFile in;
    std::string why;
    if (!in.Open(file, kMaxSoundBytes, why)) {
        error = name + " " + why;
        return std::nullopt;
    }
    const uint64_t size = in.size();
    // Closing the stream closes its descriptor, so it gets a duplicate and the one from `in` stays
    // open.
    const int fd = ::dup(in.fd());
    File f(fd < 0 ? nullptr : ::fdopen(fd, "rb"));
    if (!f) {
        // With no stream to own the duplicate, it is closed by hand.
        if (fd >= 0) ::close(fd);
        error = name + " cannot be read (" + std::strerror(errno) + ")";
        return std::nullopt;
    }
    const Bytes magic = ReadAt(f.get(), 0, 4);
    std::string problem;
    std::optional<double> length;
    if (magic == "RIFF") length = WavLength(f.get(), size, problem);
    else if (magic == "OggS") length = OggLength(f.get(), size, problem);
    else problem = "is neither a WAV nor an Ogg file";
    if (!length) error = name + " " + problem;
    return length;
}

// The .wav is tried only when the .ogg is missing. An .ogg that is unreadable or broken ends the
// search, so its own message reaches the caller.
std::optional<double> ClipFileLength(const std::filesystem::path& contentDir, const std::string& clip, std::string& error) {
    if (std::string why = ContentNameProblem(clip); !why.empty()) {
        error = "the name is refused: " + why;
        return std::nullopt;
    }
    error = "no file";
    for (const char* ext : {".ogg", ".wav"}) {
        auto file = contentDir / "sounds" / (clip + ext);
        if (const PathState state = StateOf(file, error); state == PathState::Missing) {
            error = "no file";
            continue;
        } else if (state == PathState::Unreadable) {
            break;
        }
        if (auto l = ReadClipLength(file, error)) {
            error.clear();
            return l;
        }
        break;
    }
    return std::nullopt;
}

} // namespace cp
