/*
 * Reads an animation file into VL3DAnimationData and swaps a reloaded copy in. Parse checks the
 * header and finds the payload: bytes after a 16-byte prefix in the flat version, an animation
 * chunk otherwise. It then reads counts, rate, length and, in later versions, a root transform.
 * Next it walks the tracks, handing each to ReadJointTrack or ReadBlendTrack by its type word.
 * Each reader takes the track's start offset and leaves the reader at the next track.
 */
#include "VL3DAnimationData.h"
#include <algorithm>
#include "VL3DFileHeader.h"

namespace vlx {

namespace {

const char* const kCorrupt = "Corrupt animation file";

constexpr u32 kTypedTracksVersion = 0x10606;  // every track starts with its type word
constexpr u32 kBlendTracksVersion = 0x10607;
constexpr u32 kRootBlockVersion = 0x10609;
constexpr u32 kBlendTrackType = 1;

// Reads count items of unit bytes each only after RangeFits has accepted the block. It then moves
// to start + Align16(count * unit), past any padding, where the next block begins.
template <typename T, typename ReadOne>
bool ReadBlock(VLByteReader& in, u32 count, std::size_t unit, std::vector<T>* out, ReadOne readOne)
{
    const std::size_t start = in.Position();
    if (!RangeFits(start, count, unit, in.Size())) return false;
    out->reserve(count);
    for (u32 i = 0; i < count; ++i) out->push_back(readOne());
    return in.Seek(start + Align16(std::size_t(count) * unit));
}

bool ReadJointTrack(VLByteReader& in, std::size_t at, std::size_t countsAt, VL3DJointTrack* track)
{
    // Counts sit at countsAt and the name at at + 16. The six key blocks follow the name: rotation
    // frames, 16-byte x, y, z, w rotations, scale frames, scales, translation frames,
    // translations.
    in.Seek(countsAt);
    const u32 rotationCount = in.ReadU32();
    const u32 scaleCount = in.ReadU32();
    const u32 translationCount = in.ReadU32();
    in.Seek(at + 16);
    track->jointName = ReadName32(in);
    if (in.Failed()) return false;
    auto frame = [&] { return in.ReadU32(); };
    auto quaternion = [&] {
        VLQuaternion q;
        q.x = in.ReadFloat();
        q.y = in.ReadFloat();
        q.z = in.ReadFloat();
        q.w = in.ReadFloat();
        return q;
    };
    auto vector = [&] { return ReadVector3(in); };
    return ReadBlock(in, rotationCount, 4, &track->rotationFrames, frame) &&
           ReadBlock(in, rotationCount, 16, &track->rotations, quaternion) &&
           ReadBlock(in, scaleCount, 4, &track->scaleFrames, frame) &&
           ReadBlock(in, scaleCount, 12, &track->scales, vector) &&
           ReadBlock(in, translationCount, 4, &track->translationFrames, frame) &&
           ReadBlock(in, translationCount, 12, &track->translations, vector) && !in.Failed();
}

bool ReadBlendTrack(VLByteReader& in, std::size_t at, VL3DBlendTrack* track)
{
    // The key count follows the type word; each key is 8 bytes, a float weight then a u32 frame.
    // The next track starts at at + 48 plus the padded key block.
    in.Seek(at + 4);
    const u32 keyCount = in.ReadU32();
    in.Seek(at + 16);
    track->targetName = ReadName32(in);
    if (in.Failed() || !RangeFits(in.Position(), keyCount, 8, in.Size())) return false;
    for (u32 k = 0; k < keyCount; ++k) {
        track->weights.push_back(in.ReadFloat());
        track->frames.push_back(in.ReadU32());
    }
    return in.Seek(at + 48 + Align16(std::size_t(keyCount) * 8));
}

} // namespace

const char* VL3DAnimationData::Parse(const u8* file, std::size_t size)
{
    // Cleared first so a refused file leaves nothing from an earlier parse.
    Clear();

    VLByteReader header(file, size);
    VL3DFileHeader fileHeader;
    if (const char* refused = fileHeader.Read(header, "VLAN", "Not an animation file", true, kCorrupt))
        return refused;
    version = fileHeader.version;

    VL3DByteRange payload;
    if (version == VL3D_FLAT_VERSION) {
        if (!RangeFits(16, fileHeader.count, 1, size)) return kCorrupt;
        payload = {16, fileHeader.count};
    } else {
        bool corrupt = false;
        if (!fileHeader.FindChunk(file, size, VL3D_CHUNK_ANIMATION, &payload, &corrupt))
            return corrupt ? kCorrupt : "No animation inside vlanim file";
    }

    VLByteReader in(file + payload.offset, payload.size);
    const u32 jointTrackCount = in.ReadU32();
    framesPerSecond = in.ReadU32();
    length = in.ReadU32();
    const u32 blendTrackCount = version >= kBlendTracksVersion ? in.ReadU32() : 0;
    std::size_t tracks = 16;
    // The quaternion sits at 16, then translation, scale and the flag word, ending at byte 60.
    // Flat files start their tracks at 64, chunked ones right at 60.
    if (version >= kRootBlockVersion) {
        in.Seek(16);
        VLQuaternion& q = rootTransform.rotation;
        q.x = in.ReadFloat();
        q.y = in.ReadFloat();
        q.z = in.ReadFloat();
        q.w = in.ReadFloat();
        rootTransform.translation = ReadVector3(in);
        rootTransform.scale = ReadVector3(in);
        rootFlags = in.ReadU32();
        tracks = version == VL3D_FLAT_VERSION ? 64 : 60;
    }
    // Playback divides by the rate and loops over the length.
    if (in.Failed() || framesPerSecond == 0 || length == 0) return kCorrupt;

    in.Seek(tracks);
    // Summed in 64 bits so two large counts cannot wrap. Each track is sorted by its own type
    // word, so the two counts only fix the total.
    const u64 trackCount = u64(jointTrackCount) + blendTrackCount;
    for (u64 t = 0; t < trackCount; ++t) {
        const std::size_t at = in.Position();
        const bool typed = version >= kTypedTracksVersion;
        const u32 type = typed ? in.ReadU32() : 0;
        if (in.Failed()) return kCorrupt;
        if (type == kBlendTrackType) {
            VL3DBlendTrack track;
            if (!ReadBlendTrack(in, at, &track)) return kCorrupt;
            blendTracks.push_back(std::move(track));
        } else {
            VL3DJointTrack track;
            // Untyped tracks hold their counts at their start, typed ones after the 4-byte type
            // word.
            if (!ReadJointTrack(in, at, typed ? at + 4 : at, &track)) return kCorrupt;
            jointTracks.push_back(std::move(track));
        }
    }
    return nullptr;
}

int VL3DAnimationData::Unload()
{
    // Rebuilding each track with only its name releases the key storage rather than merely
    // emptying it.
    for (VL3DJointTrack& track : jointTracks) track = VL3DJointTrack{track.jointName, {}, {}, {}, {}, {}, {}};
    for (VL3DBlendTrack& track : blendTracks) track = VL3DBlendTrack{track.targetName, {}, {}};
    return 0;
}

const char* VL3DAnimationData::Replace(VL3DResource* fresh)
{
    VL3DAnimationData& other = *static_cast<VL3DAnimationData*>(fresh);
    const auto sameJoints = [](const VL3DJointTrack& a, const VL3DJointTrack& b) { return a.jointName == b.jointName; };
    const auto sameTargets = [](const VL3DBlendTrack& a, const VL3DBlendTrack& b) { return a.targetName == b.targetName; };
    // The four-iterator std::equal also fails when the track counts differ; on failure nothing
    // changes.
    if (!std::equal(jointTracks.begin(), jointTracks.end(), other.jointTracks.begin(), other.jointTracks.end(),
                    sameJoints) ||
        !std::equal(blendTracks.begin(), blendTracks.end(), other.blendTracks.begin(), other.blendTracks.end(),
                    sameTargets))
        return "Animation file no longer fits the meshes that play it";
    version = other.version;
    framesPerSecond = other.framesPerSecond;
    length = other.length;
    rootTransform = other.rootTransform;
    rootFlags = other.rootFlags;
    // After the swap fresh holds the old tracks; events stay with this object.
    jointTracks.swap(other.jointTracks);
    blendTracks.swap(other.blendTracks);
    return nullptr;
}

void VL3DAnimationData::Clear()
{
    // events is not cleared, so it outlives an unload and a reparse.
    version = 0;
    framesPerSecond = 0;
    length = 0;
    rootTransform = VLTransform();
    rootFlags = 0;
    jointTracks.clear();
    blendTracks.clear();
}

} // namespace vlx
