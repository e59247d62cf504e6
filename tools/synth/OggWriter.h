#pragma once

#include <vector>

namespace Tools {

// Encodes interleaved stereo float samples as Ogg Vorbis with libvorbisenc.
// The stream's serial number is fixed, so the same samples give the same bytes.
std::vector<unsigned char> EncodeOggVorbis(const std::vector<float>& interleaved, int channels, int sampleRate,
                                           float quality);

} // namespace Tools
