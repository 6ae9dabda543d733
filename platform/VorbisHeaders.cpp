/*
 * Walks the comment and set-up packets bit by bit and returns the first fault found as a phrase,
 * or an empty string for a whole packet. One BitReader is passed by reference through the readers
 * of the set-up packet in stream order, since where one part starts depends on how long the one
 * before it was. Counts and codebooks read early are handed on, so later parts can check the
 * numbers they name. A part reader may also return empty because the packet ran out; the reader's
 * ended flag stays set, and VorbisSetupProblem turns it into a message at the end.
 */
#include "platform/VorbisHeaders.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace cp {
namespace {

// Vorbis packs fields from the lowest bit of each byte up.
class BitReader {
public:
    explicit BitReader(std::string_view data) : data_(data) {}
    // Running out part way gives 0 rather than the bits gathered so far, and sets ended_ for good.
    // Callers may therefore read several fields in a row and test ended() once. The first bit read
    // lands in bit 0: Read(3) on the byte 00001101 gives 5. Read(0) gives 0 and consumes nothing.
    uint32_t Read(int bits) {
        uint32_t value = 0;
        for (int i = 0; i < bits; ++i) {
            if (pos_ >= data_.size() * 8) {
                ended_ = true;
                return 0;
            }
            value |= uint32_t((uint8_t(data_[pos_ >> 3]) >> (pos_ & 7)) & 1) << i;
            ++pos_;
        }
        return value;
    }
    // Skips `bits`, or says the packet ends first (without walking them one by one).
    bool Skip(uint64_t bits) {
        // Comparing with what is left, instead of adding to pos_ first, keeps a huge length from
        // wrapping round. A refused skip leaves pos_ where it was, so later reads can still return
        // real bits although ended_ is set.
        if (bits > Left()) {
            ended_ = true;
            return false;
        }
        pos_ += bits;
        return true;
    }
    uint64_t Left() const { return data_.size() * 8 - std::min<uint64_t>(pos_, data_.size() * 8); }
    bool ended() const { return ended_; }

private:
    std::string_view data_;
    uint64_t pos_ = 0;
    bool ended_ = false;
};

// The number of bits needed to write v: 0 gives 0, 1 gives 1, 7 gives 3 and 8 gives 4.
int ILog(uint32_t v) {
    int n = 0;
    for (; v; v >>= 1) ++n;
    return n;
}

// The largest r with r^dimensions <= entries.
uint64_t Lookup1Values(uint32_t entries, uint32_t dimensions) {
    // Binary search over 1 to entries, where r keeps the last value that fitted. With 81 entries
    // and 4 dimensions it ends at 3, because 3^4 is 81 while 4^4 is 256.
    uint64_t r = 0;
    for (uint64_t lo = 1, hi = entries; lo <= hi;) {
        const uint64_t mid = lo + (hi - lo) / 2;
        uint64_t power = 1;
        bool over = false;
        for (uint32_t i = 0; i < dimensions && !over; ++i) {
            // Before each multiplication both factors are at most entries, so the product fits in
            // 64 bits; stopping as soon as it is over keeps that true.
            power *= mid;
            over = power > entries;
        }
        if (over) {
            hi = mid - 1;
        } else {
            r = mid;
            lo = mid + 1;
        }
    }
    return r;
}

struct Codebook {
    uint32_t dimensions = 0, entries = 0;
};

std::string ReadCodebook(BitReader& bits, Codebook& book) {
    if (bits.Read(24) != 0x564342) return "a codebook without its sync pattern";
    book.dimensions = bits.Read(16);
    book.entries = bits.Read(24);
    // Fields past the end read as 0, so this must come before the test for an empty book, or a
    // short packet would get the wrong message.
    if (bits.ended()) return {};
    if (book.dimensions == 0 || book.entries == 0) return "an empty codebook";
    // The two bit widths bound the product: entries times dimensions stays below 2^24, which also
    // keeps the table size computed further down small.
    if (ILog(book.dimensions) + ILog(book.entries) > 24) return "a codebook too large";

    // Code lengths, then the prefix code they make must be complete (Kraft sum exactly one),
    // unless the book has a single used entry.
    uint64_t kraft = 0; // in units of 2^-32
    uint32_t used = 0;
    // Adds one code of the given length. A code of length 1 takes 2^31, half of the whole, so two
    // of them fill the book and a third is refused. Testing after each addition also keeps the sum
    // from overflowing.
    auto add = [&](uint32_t length) {
        if (length > 32) return false;
        kraft += uint64_t(1) << (32 - length);
        ++used;
        return kraft <= (uint64_t(1) << 32);
    };
    if (bits.Read(1)) { // ordered
        uint32_t length = bits.Read(5) + 1;
        // Each pass reads how many of the next entries share the current length, then moves to a
        // length one longer. At least one entry is left here, so the count is at least one bit
        // wide, and even a run of zero counts uses up the packet and ends the loop.
        for (uint32_t entry = 0; entry < book.entries && !bits.ended(); ++length) {
            const uint32_t count = bits.Read(ILog(book.entries - entry));
            if (count > book.entries - entry) return "a codebook with more lengths than entries";
            // No more than 2^length codes of one length can exist. With length 3, a count of 8
            // gives 7 >> 2 = 1 and passes, while 9 gives 8 >> 2 = 2 and is refused. The length is
            // tested first so that the shift stays below 32; a length above 32 is harmless while
            // its count is 0.
            if (count > 0 && (length > 32 || ((count - 1) >> (length - 1)) > 1)) return "a codebook whose code does not fit";
            for (uint32_t i = 0; i < count; ++i)
                if (!add(length)) return "a codebook whose code does not fit";
            entry += count;
        }
    } else {
        const bool sparse = bits.Read(1);
        // An entry takes at least its one-bit flag in a sparse book and exactly five bits
        // otherwise, so a count the packet cannot hold is refused before the loop starts.
        if (uint64_t(book.entries) * (sparse ? 1 : 5) > bits.Left()) return "a codebook cut short";
        for (uint32_t entry = 0; entry < book.entries && !bits.ended(); ++entry) {
            if (sparse && !bits.Read(1)) continue;
            if (!add(bits.Read(5) + 1)) return "a codebook whose code does not fit";
        }
    }
    if (bits.ended()) return {};
    // Lengths 1, 2, 2 add up to exactly 2^32; lengths 1, 2 leave a quarter of the codes without an
    // entry and are refused.
    if (used > 1 && kraft != (uint64_t(1) << 32)) return "a codebook whose code is incomplete";

    const uint32_t lookup = bits.Read(4);
    if (lookup > 2) return "a codebook with an unknown lookup type";
    if (lookup > 0) {
        bits.Skip(64); // minimum value and delta
        const uint32_t valueBits = bits.Read(4) + 1;
        bits.Skip(1); // sequence flag
        // Type 1 stores one short list of values shared by the dimensions, type 2 a value for each
        // dimension of each entry. For 81 entries of 4 dimensions that is 3 values against 324.
        const uint64_t values =
            lookup == 1 ? Lookup1Values(book.entries, book.dimensions) : uint64_t(book.entries) * book.dimensions;
        bits.Skip(values * valueBits);
    }
    return {};
}

std::string ReadFloor(BitReader& bits, uint32_t books) {
    const uint32_t type = bits.Read(16);
    if (type == 0) {
        const uint32_t order = bits.Read(8), rate = bits.Read(16), barkMap = bits.Read(16);
        bits.Skip(6 + 8); // amplitude bits and offset
        const uint32_t count = bits.Read(4) + 1;
        // After a refused skip the reads may still give real bits, so the checks here also ask
        // ended(); otherwise a short packet could be reported as a bad value.
        if (!bits.ended() && (order == 0 || rate == 0 || barkMap == 0)) return "a floor of type 0 with an order, rate or map of 0";
        for (uint32_t i = 0; i < count; ++i)
            if (bits.Read(8) >= books && !bits.ended()) return "a floor that names a codebook that is not there";
        return {};
    }
    if (type != 1) return "a floor of unknown type " + std::to_string(type);
    const uint32_t partitions = bits.Read(5);
    std::vector<uint32_t> partitionClass(partitions);
    // Starting at -1 makes a floor without partitions have zero classes, so the class loop below
    // does not run.
    int maxClass = -1;
    for (auto& c : partitionClass) {
        c = bits.Read(4);
        maxClass = std::max(maxClass, int(c));
    }
    std::vector<uint32_t> classDimensions(std::size_t(maxClass + 1));
    for (int c = 0; c <= maxClass; ++c) {
        classDimensions[std::size_t(c)] = bits.Read(3) + 1;
        const uint32_t subclasses = bits.Read(2);
        if (subclasses && bits.Read(8) >= books && !bits.ended()) return "a floor that names a codebook that is not there";
        // Book numbers are stored one higher here, with 0 for no book: a stored 5 names book 4.
        // Even with subclasses at 0 one number is read, and there are up to eight.
        for (uint32_t j = 0; j < (1u << subclasses); ++j)
            if (const uint32_t b = bits.Read(8); b != 0 && b - 1 >= books && !bits.ended())
                return "a floor that names a codebook that is not there";
    }
    bits.Skip(2); // multiplier
    const int rangeBits = int(bits.Read(4));
    // The two end points are not in the packet but belong to the curve, so they take part in the
    // duplicate check and in the limit of 65, which leaves 63 points to be read.
    std::vector<uint32_t> xs{0, 1u << rangeBits};
    for (uint32_t c : partitionClass)
        for (uint32_t j = 0; j < classDimensions[c]; ++j) {
            xs.push_back(bits.Read(rangeBits));
            if (xs.size() > 65) return "a floor with too many points";
        }
    // Must come before the duplicate check: points read past the end are all 0 and would look like
    // two at one place.
    if (bits.ended()) return {};
    std::sort(xs.begin(), xs.end());
    if (std::adjacent_find(xs.begin(), xs.end()) != xs.end()) return "a floor with two points at one place";
    return {};
}

std::string ReadResidue(BitReader& bits, const std::vector<Codebook>& books) {
    if (bits.Read(16) > 2) return "a residue of unknown type";
    const uint32_t begin = bits.Read(24), end = bits.Read(24);
    bits.Skip(24); // partition size
    const uint32_t classifications = bits.Read(6) + 1, classBook = bits.Read(8);
    // Past the end the later fields are 0, so an end cut off would otherwise seem to lie before
    // begin.
    if (bits.ended()) return {};
    if (end < begin) return "a residue that ends before it begins";
    if (classBook >= books.size()) return "a residue that names a codebook that is not there";
    // The class book must hold every combination of classifications it is read for.
    uint64_t combinations = 1;
    // One codeword carries a classification for each dimension, so 10 classifications in 2
    // dimensions need at least 100 entries. Stopping at the first excess keeps the product small.
    for (uint32_t d = 0; d < books[classBook].dimensions; ++d)
        if ((combinations *= classifications) > books[classBook].entries) return "a residue whose class book is too small";
    std::vector<uint32_t> cascade(classifications);
    for (auto& c : cascade) {
        // The low bits are read into their own variable because C++ does not fix which side of the
        // | is evaluated first. Low bits 5 and high bits 2 give 21, whose set bits 0, 2 and 4 mean
        // three book numbers follow.
        const uint32_t low = bits.Read(3);
        c = (bits.Read(1) ? bits.Read(5) << 3 : 0) | low;
    }
    // A second pass is needed because the book numbers come after the whole list of cascades, one
    // for each set bit.
    for (uint32_t c : cascade)
        for (int j = 0; j < 8; ++j)
            if ((c >> j & 1) && bits.Read(8) >= books.size() && !bits.ended())
                return "a residue that names a codebook that is not there";
    return {};
}

std::string ReadMapping(BitReader& bits, int channels, uint32_t floors, uint32_t residues) {
    if (bits.Read(16) != 0) return "a mapping of unknown type";
    const uint32_t submaps = bits.Read(1) ? bits.Read(4) + 1 : 1;
    if (bits.Read(1)) {
        const uint32_t steps = bits.Read(8) + 1;
        // Wide enough for the highest channel number: 1 bit for 2 channels, 3 bits for 6. With one
        // channel the width is 0, both numbers come back as 0, and the equality test refuses the
        // coupling.
        const int width = ILog(uint32_t(channels - 1));
        for (uint32_t i = 0; i < steps; ++i) {
            const uint32_t magnitude = bits.Read(width), angle = bits.Read(width);
            if (bits.ended()) return {};
            if (magnitude == angle || magnitude >= uint32_t(channels) || angle >= uint32_t(channels))
                return "a mapping that couples channels that are not there";
        }
    }
    if (bits.Read(2) != 0 && !bits.ended()) return "a mapping with its reserved bits set";
    // With a single submap the packet holds no channel assignments, so reading them would shift
    // everything after.
    if (submaps > 1)
        for (int ch = 0; ch < channels; ++ch)
            if (bits.Read(4) >= submaps && !bits.ended()) return "a mapping that sends a channel to a submap that is not there";
    for (uint32_t i = 0; i < submaps; ++i) {
        bits.Skip(8);
        const uint32_t floor = bits.Read(8), residue = bits.Read(8);
        if (!bits.ended() && (floor >= floors || residue >= residues)) return "a mapping that names a floor or residue that is not there";
    }
    return {};
}

} // namespace

std::string VorbisCommentProblem(std::string_view packet) {
    if (packet.size() < 7 || packet.substr(0, 7) != std::string_view("\x03vorbis", 7)) return "has no Vorbis comment header";
    BitReader bits(packet.substr(7));
    const uint32_t vendor = bits.Read(32);
    // The length is in bytes; it is widened before the multiplication because a 32-bit length
    // times 8 can overflow 32 bits.
    if (!bits.Skip(uint64_t(vendor) * 8)) return "has a Vorbis comment header cut short";
    const uint32_t comments = bits.Read(32);
    // The comment count may be anything up to 2^32 - 1, so the loop relies on the end of the
    // packet to stop it.
    for (uint32_t i = 0; i < comments && !bits.ended(); ++i)
        if (!bits.Skip(uint64_t(bits.Read(32)) * 8)) break;
    if (bits.ended() || !bits.Read(1)) return "has a Vorbis comment header cut short";
    return {};
}

std::string VorbisSetupProblem(std::string_view packet, int channels) {
    if (packet.size() < 7 || packet.substr(0, 7) != std::string_view("\x05vorbis", 7)) return "has no Vorbis set-up header";
    BitReader bits(packet.substr(7));
    std::string problem;
    // Counts in this packet are stored one lower than they are, so a stored 0 means one codebook
    // and the vector is never empty.
    std::vector<Codebook> books(bits.Read(8) + 1);
    for (auto& book : books)
        if (!(problem = ReadCodebook(bits, book)).empty() || bits.ended()) break;
    const uint32_t times = bits.ended() ? 0 : bits.Read(6) + 1;
    for (uint32_t i = 0; i < times && problem.empty(); ++i)
        if (bits.Read(16) != 0 && !bits.ended()) problem = "a time-domain transform, which Vorbis I does not have";
    // Once a problem is known the remaining counts become 0 and their loops fall through, which
    // keeps the first message.
    const uint32_t floors = problem.empty() ? bits.Read(6) + 1 : 0;
    for (uint32_t i = 0; i < floors && problem.empty() && !bits.ended(); ++i) problem = ReadFloor(bits, uint32_t(books.size()));
    const uint32_t residues = problem.empty() ? bits.Read(6) + 1 : 0;
    for (uint32_t i = 0; i < residues && problem.empty() && !bits.ended(); ++i) problem = ReadResidue(bits, books);
    const uint32_t mappings = problem.empty() ? bits.Read(6) + 1 : 0;
    for (uint32_t i = 0; i < mappings && problem.empty() && !bits.ended(); ++i) problem = ReadMapping(bits, channels, floors, residues);
    const uint32_t modes = problem.empty() ? bits.Read(6) + 1 : 0;
    for (uint32_t i = 0; i < modes && problem.empty() && !bits.ended(); ++i) {
        bits.Skip(1); // block flag
        if (bits.Read(16) != 0 || bits.Read(16) != 0) problem = "a mode with an unknown window or transform";
        else if (bits.Read(8) >= mappings && !bits.ended()) problem = "a mode that names a mapping that is not there";
    }
    // If the packet stops exactly before this bit, the read gives 0 and the message is about the
    // framing bit; the next line reports packets that ran out earlier.
    if (problem.empty() && !bits.ended() && !bits.Read(1)) problem = "no framing bit";
    if (problem.empty() && bits.ended()) problem = "it is cut short";
    return problem.empty() ? std::string() : "has a damaged Vorbis set-up header (" + problem + ")";
}

} // namespace cp
