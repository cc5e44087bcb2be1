/*
 * Serializes a VLGenAnimation into an animation file of a chosen version. The payload is built
 * first in its own writer: four counts, the root block, the joint tracks and then any blend
 * tracks, each track padded to 16 from its own start. The payload then goes behind a 16-byte
 * header, directly for 0x20000 and through a one-entry chunk table otherwise.
 */
#include "VLGenAnimation.h"
#include "VLGenByteWriter.h"

namespace vlgen {

namespace {

void Header(VLGenByteWriter& w, const char* magic, std::uint32_t version, std::uint32_t count)
{
    for (int i = 0; i < 4; ++i) w.U8(static_cast<std::uint8_t>(magic[i]));
    w.U32(version);
    w.U32(count);
    w.U32(0);
}

// Padding is relative to the track's start, which is not always a multiple of 16.
void PadFrom(VLGenByteWriter& w, std::size_t start)
{
    while ((w.Size() - start) % 16 != 0) w.U8(0);
}

} // namespace

std::vector<std::uint8_t> VLGenAnimationWriter::Write(const VLGenAnimation& a, std::uint32_t version)
{
    const bool typed = version >= 0x10606;
    VLGenByteWriter w;
    w.U32(static_cast<std::uint32_t>(a.jointTracks.size()));
    w.U32(a.framesPerSecond);
    w.U32(a.length);
    // Before 0x10607 this word is zero, whatever blendTracks holds.
    w.U32(version >= 0x10607 ? static_cast<std::uint32_t>(a.blendTracks.size()) : 0);
    if (version >= 0x10609) {
        w.Floats(a.rootRotation, 4);
        w.Floats(a.rootTranslation, 3);
        w.Floats(a.rootScale, 3);
        w.U32(a.rootFlags);
        if (version == 0x20000) w.U32(0);
    }
    for (const VLGenAnimation::JointTrack& t : a.jointTracks) {
        const std::size_t start = w.Size();
        // Typed versions lead with the type word 0 and untyped ones end the four-word head with a
        // zero, so the name always starts 16 bytes into the track.
        if (typed) w.U32(0);
        w.U32(static_cast<std::uint32_t>(t.rotationFrames.size()));
        w.U32(static_cast<std::uint32_t>(t.scaleFrames.size()));
        w.U32(static_cast<std::uint32_t>(t.translationFrames.size()));
        if (!typed) w.U32(0);
        w.Name32(t.joint);
        for (std::uint32_t f : t.rotationFrames) w.U32(f);
        // Example: with 3 rotation frames the data ends 60 bytes into the track, so 4 zeros put
        // the quaternions at 64; quaternions are 16 bytes each and need no pad after them.
        PadFrom(w, start);
        for (const auto& q : t.rotations) w.Floats(q.data(), 4);
        for (std::uint32_t f : t.scaleFrames) w.U32(f);
        PadFrom(w, start);
        for (const auto& s : t.scales) w.Floats(s.data(), 3);
        PadFrom(w, start);
        for (std::uint32_t f : t.translationFrames) w.U32(f);
        PadFrom(w, start);
        for (const auto& v : t.translations) w.Floats(v.data(), 3);
        PadFrom(w, start);
    }
    if (typed) {
        for (const VLGenAnimation::BlendTrack& t : a.blendTracks) {
            const std::size_t start = w.Size();
            w.U32(1);
            w.U32(static_cast<std::uint32_t>(t.frames.size()));
            w.Zeros(8);
            w.Name32(t.target);
            // weights must hold at least as many entries as frames; each frame writes its weight
            // and its frame number, 8 bytes.
            for (std::size_t k = 0; k < t.frames.size(); ++k) {
                w.F32(t.weights[k]);
                w.U32(t.frames[k]);
            }
            PadFrom(w, start);
        }
    }

    VLGenByteWriter file;
    if (version == 0x20000) {
        Header(file, "VLAN", version, static_cast<std::uint32_t>(w.Size()));
        file.Raw(w.Bytes());
        return file.Bytes();
    }
    // The one chunk-table entry: the word 2, the payload's offset 32 (this header plus the 16-byte
    // entry), its size and a zero.
    Header(file, "VLAN", version, 1);
    file.U32(2);
    file.U32(32);
    file.U32(static_cast<std::uint32_t>(w.Size()));
    file.U32(0);
    file.Raw(w.Bytes());
    return file.Bytes();
}

} // namespace vlgen
