#pragma once
// The second and third Vorbis header packets (comment and set-up), checked the way a decoder
// reads them, so that a file the decoder would refuse is refused when its length is read.
#include <string>
#include <string_view>

namespace cp {

// What is wrong with the comment packet, or empty when it is whole.
std::string VorbisCommentProblem(std::string_view packet);

// What is wrong with the set-up packet of a stream of `channels` channels, or empty: every
// codebook (with a complete prefix code), floor, residue, mapping and mode must be well formed
// and name only what exists, and the packet must end with its framing bit.
std::string VorbisSetupProblem(std::string_view packet, int channels);

} // namespace cp
