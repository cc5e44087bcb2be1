// Blendshape files from our generator read back; damaged variants refused
// with their message.
#include <gtest/gtest.h>
#include <functional>
#include <vector>
#include "VL3DBlendshapeData.h"
#include "VLGenBlendshape.h"
#include "VLGenSamples.h"

namespace {

using namespace vlx;
using vlgen::VLGenBlendshape;
using vlgen::VLGenBlendshapeWriter;
using vlgen::VLGenSamples;
typedef std::vector<u8> Bytes;

// Writes v little-endian over the four bytes at offset at; the damages below use it to overwrite
// counts and offsets.
void PutU32(Bytes& b, std::size_t at, u32 v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<u8>(v >> (8 * i));
}

// The sample's Bulge target plus a Pinch on the same subset with five indices, so the reader meets
// an odd index count. Its deltas are (0.1 i, 0, -0.1 i) with normal (0, 1, 0); for i = 4 the
// position z is -0.4.
VLGenBlendshape TwoTargets()
{
    VLGenBlendshape b = VLGenSamples::BulgeBlendshape();
    VLGenBlendshape::Target pinch;
    pinch.name = "Pinch";
    pinch.subset = "CubeShape";
    pinch.indices = {0, 1, 2, 3, 4};  // an odd count pads the index list
    for (int i = 0; i < 5; ++i) pinch.deltas.push_back({0.1f * i, 0, -0.1f * i, 0, 1, 0});
    b.targets.push_back(pinch);
    return b;
}

TEST(BlendshapeFile, TargetsReadBackAsWrittenInAnyVersion)
{
    // For each of these versions, the reader reports the version written and reads the targets the
    // same way, up to 0x7FFFFFFF.
    for (u32 version : {0x10000u, 0x10203u, 0x7FFFFFFFu}) {
        const Bytes file = VLGenBlendshapeWriter::Write(TwoTargets(), version);
        VL3DBlendshapeData data;
        // The version goes into the failure message, so a refusal names which version it came
        // from.
        ASSERT_EQ(data.Parse(file.data(), file.size()), nullptr) << version;
        EXPECT_EQ(data.version, version);
        ASSERT_EQ(data.targets.size(), 2u);
        const VL3DBlendshapeTarget& bulge = data.targets[0];
        EXPECT_EQ(bulge.name, "Bulge");
        EXPECT_EQ(bulge.subsetName, "CubeShape");
        EXPECT_EQ(bulge.indices, VLGenSamples::CubeTopVertices());
        ASSERT_EQ(bulge.positionDeltas.size(), 4u);
        EXPECT_EQ(bulge.positionDeltas[3].y, 0.25f);
        EXPECT_EQ(bulge.normalDeltas[3].y, 0);
        const VL3DBlendshapeTarget& pinch = data.targets[1];
        EXPECT_EQ(pinch.name, "Pinch");
        EXPECT_EQ(pinch.indices, (std::vector<u16>{0, 1, 2, 3, 4}));
        // 0.1f * 4 is formed in float arithmetic, so this one value is compared within float
        // tolerance rather than exactly.
        EXPECT_FLOAT_EQ(pinch.positionDeltas[4].z, -0.4f);
        EXPECT_EQ(pinch.normalDeltas[4].y, 1);
    }
}

TEST(BlendshapeFile, DamagedFilesAreRefusedWithTheirMessage)
{
    struct Damage {
        const char* what;
        std::function<void(Bytes&)> change;
        const char* message;
    };
    // Payload at 32, first target at 48.
    const Damage damages[] = {
        {"wrong magic", [](Bytes& b) { b[2] = 'A'; }, "Not a blendshape file"},
        {"no blendshape chunk", [](Bytes& b) { PutU32(b, 16, 2); }, "No blendshape inside vlblend file"},
        {"no chunk table", [](Bytes& b) { PutU32(b, 8, 0); }, "No blendshape inside vlblend file"},
        {"chunk beyond the file", [](Bytes& b) { PutU32(b, 24, 0x10000); }, "Corrupt blendshape file"},
        {"more targets than written", [](Bytes& b) { PutU32(b, 32, 3); }, "Corrupt blendshape file"},
        {"huge target count", [](Bytes& b) { PutU32(b, 32, 0xFFFFFFFF); }, "Corrupt blendshape file"},
        {"huge vertex count", [](Bytes& b) { PutU32(b, 48, 0x10000000); }, "Corrupt blendshape file"},
        {"deltas past the payload", [](Bytes& b) { PutU32(b, 48 + 4, 0xFFFFFFF0); }, "Corrupt blendshape file"},
        {"record shorter than its names", [](Bytes& b) {
             PutU32(b, 48, 0);
             PutU32(b, 48 + 4, 0);
         }, "Corrupt blendshape file"},
    };
    // Every case starts from an undamaged version 0x10000 file, so the offsets in the table hold
    // and the changes do not add up.
    for (const Damage& d : damages) {
        Bytes file = VLGenBlendshapeWriter::Write(TwoTargets(), 0x10000);
        d.change(file);
        VL3DBlendshapeData data;
        const char* message = data.Parse(file.data(), file.size());
        // (read) stands for an accepted file, so it fails against every expected message.
        EXPECT_STREQ(message ? message : "(read)", d.message) << d.what;
    }
}

} // namespace
