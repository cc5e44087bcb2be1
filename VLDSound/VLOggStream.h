#pragma once
#include <vorbis/vorbisfile.h>
#include "vlx/VLTypes.h"

namespace vlx {

// One open Ogg Vorbis stream: the decoder, the channels and rate it found,
// and the PCM bytes of the whole sound as 16-bit samples.
struct VLOggStream {
    OggVorbis_File decoder;
    u32 channels = 0;
    u32 sampleRate = 0;
    u32 totalBytes = 0;
};

} // namespace vlx
