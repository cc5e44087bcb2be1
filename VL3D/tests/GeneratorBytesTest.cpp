// The generator against the file tables, byte by byte, without the readers:
// a reading fault cannot hide behind a writer that makes the same mistake.
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include "VLGenMeshWriter.h"
#include "VLGenSamples.h"

namespace {

using namespace vlgen;
typedef std::vector<std::uint8_t> Bytes;

std::uint32_t U32At(const Bytes& b, std::size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}

float F32At(const Bytes& b, std::size_t at)
{
    const std::uint32_t bits = U32At(b, at);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

std::string TextAt(const Bytes& b, std::size_t at) { return std::string(reinterpret_cast<const char*>(&b[at])); }

TEST(GeneratorBytes, CubeMeshFlatLayout)
{
    const Bytes f = VLGenMeshWriter::WriteFlat(VLGenSamples::SkinnedCube());
    const std::size_t p = 16;  // the payload follows the header
    ASSERT_EQ(f.size(), 2080u);
    EXPECT_EQ(TextAt(f, 0).substr(0, 4), "VLME");
    EXPECT_EQ(U32At(f, 4), 0x20000u);
    EXPECT_EQ(U32At(f, 8), 2064u);
    // Payload header: 1 subset, 1 material, 1 locator, 0 attachments, box, 2 joints.
    EXPECT_EQ(U32At(f, p + 0), 1u);
    EXPECT_EQ(U32At(f, p + 4), 1u);
    EXPECT_EQ(U32At(f, p + 8), 1u);
    EXPECT_EQ(U32At(f, p + 12), 0u);
    EXPECT_EQ(F32At(f, p + 16), -0.5f);
    EXPECT_EQ(F32At(f, p + 32), 1.0f);
    EXPECT_EQ(U32At(f, p + 40), 2u);
    // Material at 48: texture count at 64, power at 68, cull byte at 74, name at 80, texture at 112.
    EXPECT_EQ(U32At(f, p + 48 + 64), 1u);
    EXPECT_EQ(F32At(f, p + 48 + 68), 1.0f);
    EXPECT_EQ(f[p + 48 + 74], 1);
    EXPECT_EQ(TextAt(f, p + 48 + 80), "CubeMat");
    EXPECT_EQ(TextAt(f, p + 48 + 112), "cube.tga");
    // Subset at 192: counts, offsets, stride, bones, record size, skinned, name, bones at 80.
    const std::size_t s = p + 192;
    EXPECT_EQ(U32At(f, s + 0), 36u);
    EXPECT_EQ(U32At(f, s + 4), 24u);
    EXPECT_EQ(U32At(f, s + 8), 1u);
    EXPECT_EQ(U32At(f, s + 12), 3u);
    EXPECT_EQ(U32At(f, s + 16), 736u);
    EXPECT_EQ(U32At(f, s + 20), 816u);
    EXPECT_EQ(U32At(f, s + 24), 52u);
    EXPECT_EQ(U32At(f, s + 28), 2u);
    EXPECT_EQ(U32At(f, s + 36), 216u);
    EXPECT_EQ(f[s + 44], 1);
    EXPECT_EQ(TextAt(f, s + 48), "CubeShape");
    EXPECT_EQ(F32At(f, s + 80 + 64 + 52), -0.5f);  // second bone offset, m13
    EXPECT_EQ(U32At(f, s + 80 + 128 + 4), 1u);      // second bone's joint
    // Locator at 408, joints at 504 (parent at 64, name at 80).
    EXPECT_EQ(F32At(f, p + 408 + 52), 1.2f);
    EXPECT_EQ(TextAt(f, p + 408 + 64), "Top");
    EXPECT_EQ(U32At(f, p + 504 + 64), 0xFFFFFFFFu);
    EXPECT_EQ(TextAt(f, p + 504 + 80), "Root");
    EXPECT_EQ(U32At(f, p + 616 + 64), 0u);
    EXPECT_EQ(F32At(f, p + 616 + 52), 0.5f);
    EXPECT_EQ(TextAt(f, p + 616 + 80), "Tip");
    // Vertex 20 (top face): y 1, colour, weight 1, bone byte 1.
    const std::size_t v = p + 816 + 20 * 52;
    EXPECT_EQ(F32At(f, v + 4), 1.0f);
    EXPECT_EQ(U32At(f, v + 24), 0xFFFFFFFFu);
    EXPECT_EQ(F32At(f, v + 36), 1.0f);
    EXPECT_EQ(f[v + 48], 1);
}

TEST(GeneratorBytes, BendAnimationTracks)
{
    const Bytes f = VLGenAnimationWriter::Write(VLGenSamples::BendAnimation(), 0x20000);
    const std::size_t p = 16;
    EXPECT_EQ(TextAt(f, 0).substr(0, 4), "VLAN");
    EXPECT_EQ(U32At(f, 8), f.size() - 16);
    EXPECT_EQ(U32At(f, p + 0), 1u);
    EXPECT_EQ(U32At(f, p + 4), 30u);
    EXPECT_EQ(U32At(f, p + 8), 30u);
    EXPECT_EQ(U32At(f, p + 12), 1u);
    EXPECT_EQ(F32At(f, p + 28), 1.0f);  // root rotation w
    EXPECT_EQ(F32At(f, p + 44), 1.0f);  // root scale x
    // Joint track at 64: type, R, S, T, name, frames at 48, quaternions at 64.
    const std::size_t t = p + 64;
    EXPECT_EQ(U32At(f, t + 0), 0u);
    EXPECT_EQ(U32At(f, t + 4), 2u);
    EXPECT_EQ(U32At(f, t + 8), 0u);
    EXPECT_EQ(TextAt(f, t + 16), "Tip");
    EXPECT_EQ(U32At(f, t + 52), 15u);
    EXPECT_EQ(F32At(f, t + 64 + 16 + 8), 0.70710677f);
    // Blend track 96 bytes later: type 1, two keys {weight, frame} from 48.
    const std::size_t b = t + 96;
    EXPECT_EQ(U32At(f, b + 0), 1u);
    EXPECT_EQ(U32At(f, b + 4), 2u);
    EXPECT_EQ(TextAt(f, b + 16), "Bulge");
    EXPECT_EQ(F32At(f, b + 56), 1.0f);
    EXPECT_EQ(U32At(f, b + 60), 15u);
    EXPECT_EQ(f.size(), p + 64 + 96 + 64);

    // 0x10609: root block, tracks at 60; before 0x10606: counts at 0.
    const Bytes old = VLGenAnimationWriter::Write(VLGenSamples::BendAnimation(), 0x10609);
    EXPECT_EQ(U32At(old, 16), 2u);  // chunk type
    EXPECT_EQ(U32At(old, 20), 32u);
    EXPECT_EQ(U32At(old, 32 + 60 + 4), 2u);
    EXPECT_EQ(TextAt(old, 32 + 60 + 16), "Tip");
    const Bytes untyped = VLGenAnimationWriter::Write(VLGenSamples::BendAnimation(), 0x10605);
    EXPECT_EQ(U32At(untyped, 32 + 16), 2u);
    EXPECT_EQ(TextAt(untyped, 32 + 16 + 16), "Tip");
}

TEST(GeneratorBytes, BulgeBlendshapeTarget)
{
    const Bytes f = VLGenBlendshapeWriter::Write(VLGenSamples::BulgeBlendshape(), 0x10000);
    EXPECT_EQ(TextAt(f, 0).substr(0, 4), "VLBL");
    EXPECT_EQ(U32At(f, 8), 1u);
    EXPECT_EQ(U32At(f, 16), 5u);
    EXPECT_EQ(U32At(f, 20), 32u);
    EXPECT_EQ(U32At(f, 24), f.size() - 32);
    const std::size_t t = 32 + 16;
    EXPECT_EQ(U32At(f, 32), 1u);
    EXPECT_EQ(U32At(f, t + 0), 4u);
    EXPECT_EQ(U32At(f, t + 4), 96u);
    EXPECT_EQ(TextAt(f, t + 16), "Bulge");
    EXPECT_EQ(TextAt(f, t + 48), "CubeShape");
    EXPECT_EQ(f[t + 80], 20);
    EXPECT_EQ(F32At(f, t + 96 + 4), 0.25f);
    EXPECT_EQ(f.size(), t + 192);
}

} // namespace
