// Animation files from our generator in every version, read back; damaged
// variants refused with their message.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "VL3DAnimationData.h"
#include "VLGenAnimation.h"
#include "VLGenSamples.h"

namespace {

using namespace vlx;
using vlgen::VLGenAnimation;
using vlgen::VLGenAnimationWriter;
using vlgen::VLGenSamples;
typedef std::vector<u8> Bytes;

// Writes v little-endian over the four existing bytes at offset at, low byte first: 0x30000 at 4
// gives 00 00 03 00 in bytes 4 to 7.
void PutU32(Bytes& b, std::size_t at, u32 v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<u8>(v >> (8 * i));
}

// The sample bend gains a root translation, root flags, and translation and scale keys, so each
// key kind is present with its own count: three translations, two rotations and one scale.
VLGenAnimation Bend()
{
    VLGenAnimation a = VLGenSamples::BendAnimation();
    a.rootTranslation[1] = 2;
    a.rootFlags = 2;
    a.jointTracks[0].translationFrames = {0, 10, 20};
    a.jointTracks[0].translations = {{0, 0, 0}, {1, 2, 3}, {4, 5, 6}};
    a.jointTracks[0].scaleFrames = {5};
    a.jointTracks[0].scales = {{2, 2, 2}};
    return a;
}

// The parameter is the file version the generator writes.
class AnimationVersions : public ::testing::TestWithParam<u32> {};

TEST_P(AnimationVersions, BendReadsBackAsWritten)
{
    const u32 version = GetParam();
    const VLGenAnimation written = Bend();
    const Bytes file = VLGenAnimationWriter::Write(written, version);
    VL3DAnimationData data;
    // Parse returns null when it reads the file and a message when it refuses it.
    ASSERT_EQ(data.Parse(file.data(), file.size()), nullptr);
    EXPECT_EQ(data.version, version);
    // Both values come from the sample: 30 frames per second and 30 frames long.
    EXPECT_EQ(data.framesPerSecond, 30u);
    EXPECT_EQ(data.length, 30u);

    ASSERT_EQ(data.jointTracks.size(), 1u);
    const VL3DJointTrack& t = data.jointTracks[0];
    EXPECT_EQ(t.jointName, "Tip");
    EXPECT_EQ(t.rotationFrames, (std::vector<u32>{0, 15}));
    ASSERT_EQ(t.rotations.size(), 2u);
    // 0.70710677f is the float nearest the square root of one half. Equal z and w make a quarter
    // turn about z, and the exact comparison holds because the value is read back bit for bit.
    EXPECT_EQ(t.rotations[1].z, 0.70710677f);
    EXPECT_EQ(t.rotations[1].w, 0.70710677f);
    EXPECT_EQ(t.scaleFrames, (std::vector<u32>{5}));
    EXPECT_EQ(t.scales[0].y, 2);
    EXPECT_EQ(t.translationFrames, (std::vector<u32>{0, 10, 20}));
    ASSERT_EQ(t.translations.size(), 3u);
    EXPECT_EQ(t.translations[2].z, 6);

    // Blend tracks are counted from 0x10607, the root block read from 0x10609.
    if (version >= 0x10607) {
        ASSERT_EQ(data.blendTracks.size(), 1u);
        EXPECT_EQ(data.blendTracks[0].targetName, "Bulge");
        EXPECT_EQ(data.blendTracks[0].weights, (std::vector<float>{0, 1}));
        EXPECT_EQ(data.blendTracks[0].frames, (std::vector<u32>{0, 15}));
    } else {
        EXPECT_TRUE(data.blendTracks.empty());
    }
    if (version >= 0x10609) {
        EXPECT_EQ(data.rootFlags, 2u);
        EXPECT_EQ(data.rootTransform.translation.y, 2);
    } else {
        // Before 0x10609 the root block is not read, so the defaults stand: no flags, no
        // translation, and an identity rotation with w = 1.
        EXPECT_EQ(data.rootFlags, 0u);
        EXPECT_EQ(data.rootTransform.translation.y, 0);
        EXPECT_EQ(data.rootTransform.rotation.w, 1);
    }
}

// The newest layout comes first, then each older one the reader takes; the lambda names the cases
// v20000, v10609 and so on.
INSTANTIATE_TEST_SUITE_P(EveryLayout, AnimationVersions,
                         ::testing::Values(0x20000u, 0x10609u, 0x10607u, 0x10606u, 0x10605u),
                         [](const ::testing::TestParamInfo<u32>& info) {
                             // Sixteen bytes hold the v, up to eight hex digits and the
                             // terminator.
                             char name[16];
                             std::snprintf(name, sizeof name, "v%x", info.param);
                             return std::string(name);
                         });

TEST(AnimationFile, DamagedFilesAreRefusedWithTheirMessage)
{
    struct Damage {
        const char* what;
        u32 version;
        std::function<void(Bytes&)> change;
        const char* message;
    };
    // Flat payload at 16, its joint track at 16 + 64 (192 bytes with these keys),
    // then the blend track; chunked payload at 32.
    const Damage damages[] = {
        {"wrong magic", 0x20000, [](Bytes& b) { b[0] = 'X'; }, "Not an animation file"},
        {"version above the flat one", 0x20000, [](Bytes& b) { PutU32(b, 4, 0x30000); }, "File version is too high"},
        {"no animation chunk", 0x10609, [](Bytes& b) { PutU32(b, 16, 0); }, "No animation inside vlanim file"},
        {"payload size beyond the file", 0x20000, [](Bytes& b) { PutU32(b, 8, 100000); }, "Corrupt animation file"},
        {"no frames per second", 0x20000, [](Bytes& b) { PutU32(b, 16 + 4, 0); }, "Corrupt animation file"},
        {"no length", 0x10605, [](Bytes& b) { PutU32(b, 32 + 8, 0); }, "Corrupt animation file"},
        {"more tracks than written", 0x20000, [](Bytes& b) { PutU32(b, 16, 2); }, "Corrupt animation file"},
        {"huge track count", 0x10607, [](Bytes& b) { PutU32(b, 32, 0xFFFFFFFF); }, "Corrupt animation file"},
        {"huge rotation key count", 0x20000, [](Bytes& b) { PutU32(b, 16 + 64 + 4, 0x40000000); },
         "Corrupt animation file"},
        {"huge blend key count", 0x20000, [](Bytes& b) { PutU32(b, 16 + 64 + 192 + 4, 0x20000000); },
         "Corrupt animation file"},
        {"cut inside the tracks", 0x10609, [](Bytes& b) { PutU32(b, 24, 100); }, "Corrupt animation file"},
    };
    // Each case damages a fresh file of its own version, so no change carries over to the next.
    for (const Damage& d : damages) {
        Bytes file = VLGenAnimationWriter::Write(Bend(), d.version);
        d.change(file);
        VL3DAnimationData data;
        const char* message = data.Parse(file.data(), file.size());
        // A null result prints as (read), so a damaged file that was accepted shows as a mismatch
        // against the expected message, labelled by d.what.
        EXPECT_STREQ(message ? message : "(read)", d.message) << d.what;
    }
}

} // namespace
