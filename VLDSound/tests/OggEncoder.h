#pragma once
// Encodes 16-bit PCM to an Ogg Vorbis file in memory, for the tests.
#include <string>

namespace soundtest {

// `pcm`: interleaved 16-bit little-endian samples.
std::string EncodeOgg(const std::string& pcm, unsigned channels, unsigned rate, float quality = 0.4f);

} // namespace soundtest
