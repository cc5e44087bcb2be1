// Our DXT decoder on hand-made blocks, and GPU sampling of DXT textures
// (through the driver's s3tc support and through our decoder) against it.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstdint>
#include "GLDeviceFixture.h"
#include "platform/d9/DxtDecoder.h"

namespace {

using namespace d9;

// Pixel i of a decoded block as 0xAARRGGBB.
std::uint32_t Pixel(const unsigned char* decoded, unsigned i)
{
    return std::uint32_t(decoded[i * 4 + 3]) << 24 | std::uint32_t(decoded[i * 4 + 2]) << 16 |
           std::uint32_t(decoded[i * 4 + 1]) << 8 | decoded[i * 4];
}

TEST(DxtDecoderTest, ColourBlocksInterpolateFourOrThreeColours)
{
    struct Case {
        Format format;
        std::array<unsigned char, 8> block;
        std::array<std::uint32_t, 4> palette; // what indices 0 to 3 give
    };
    // 0xF800 is pure red (248 expands to 255), 0x001F pure blue. Index bits: pixels 0 to 3 take indices 0 to 3.
    const Case cases[] = {
        // c0 > c1: four colours at thirds.
        {FMT_DXT1, {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0}, {0xFFFF0000u, 0xFF0000FFu, 0xFFAA0055u, 0xFF5500AAu}},
        // c0 <= c1: half way (rounded up), then transparent black.
        {FMT_DXT1, {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0, 0, 0}, {0xFF0000FFu, 0xFFFF0000u, 0xFF800080u, 0x00000000u}},
        // Equal end points are the three-colour mode too.
        {FMT_DXT1, {0xE0, 0x07, 0xE0, 0x07, 0xE4, 0, 0, 0}, {0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u, 0x00000000u}},
    };
    for (const Case& c : cases) {
        unsigned char out[64];
        DxtDecoder::DecodeBlock(c.format, c.block.data(), out);
        for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(Pixel(out, i), c.palette[i]) << "index " << i;
        // Index 0 everywhere else.
        EXPECT_EQ(Pixel(out, 15), c.palette[0]);
    }
}

TEST(DxtDecoderTest, AlphaBlocksOfDxt3AndDxt5)
{
    // DXT3: explicit 4-bit alpha, pixel 0 in the low nibble; the colour block always has four colours.
    const unsigned char dxt3[16] = {0x0F, 0x80, 0, 0, 0, 0, 0, 0xF0, 0x1F, 0x00, 0x00, 0xF8, 0xE4, 0, 0, 0};
    unsigned char out[64];
    DxtDecoder::DecodeBlock(FMT_DXT3, dxt3, out);
    EXPECT_EQ(Pixel(out, 0), 0xFF0000FFu);
    EXPECT_EQ(Pixel(out, 1), 0x00FF0000u);
    // c0 <= c1 does not mean three colours here.
    EXPECT_EQ(Pixel(out, 2), 0x005500AAu);
    EXPECT_EQ(Pixel(out, 3), 0x88AA0055u);
    EXPECT_EQ(out[15 * 4 + 3], 0xFF);
    DxtDecoder::DecodeBlock(FMT_DXT2, dxt3, out);
    EXPECT_EQ(out[15 * 4 + 3], 0xFF);

    // DXT5, a0 > a1: eight steps; a0 <= a1: six steps, then 0 and 255. 3-bit indices, little-endian.
    // The steps are rounded to nearest.
    struct Case {
        unsigned char a0, a1;
        std::array<unsigned, 8> alpha;
    };
    const Case cases[] = {{255, 4, {255, 4, 219, 183, 147, 112, 76, 40}},
                          {10, 210, {10, 210, 50, 90, 130, 170, 0, 255}}};
    for (const Case& c : cases) {
        unsigned char block[16] = {c.a0, c.a1};
        // Pixels 0 to 7 take indices 0 to 7: 0b111'110'101'100'011'010'001'000 in the first 24 bits.
        const std::uint32_t bits = 0xFAC688u;
        block[2] = bits & 0xFF;
        block[3] = (bits >> 8) & 0xFF;
        block[4] = (bits >> 16) & 0xFF;
        DxtDecoder::DecodeBlock(FMT_DXT5, block, out);
        for (unsigned i = 0; i < 8; ++i)
            EXPECT_EQ(unsigned(out[i * 4 + 3]), c.alpha[i]) << "a0 " << int(c.a0) << " index " << i;
        EXPECT_EQ(unsigned(out[15 * 4 + 3]), c.alpha[0]);
    }
}

TEST(DxtDecoderTest, ImagesCutEdgeBlocksAndRefuseShortInput)
{
    // A 6 x 5 DXT1 image: 2 x 2 blocks, each a flat colour.
    const std::uint16_t colours[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
    std::vector<unsigned char> blocks(32, 0);
    for (int b = 0; b < 4; ++b) {
        blocks[b * 8] = colours[b] & 0xFF;
        blocks[b * 8 + 1] = colours[b] >> 8;
    }
    std::vector<unsigned char> out(6 * 5 * 4 + 4, 0xEE);
    ASSERT_TRUE(DxtDecoder::Decode(FMT_DXT1, blocks.data(), 16, blocks.size(), 6, 5, out.data(), 24));
    auto at = [&](unsigned x, unsigned y) { return Pixel(out.data() + y * 24, x); };
    EXPECT_EQ(at(0, 0), 0xFFFF0000u);
    EXPECT_EQ(at(5, 3), 0xFF00FF00u);
    EXPECT_EQ(at(3, 4), 0xFF0000FFu);
    EXPECT_EQ(at(5, 4), 0xFFFFFFFFu);
    EXPECT_EQ(out[6 * 5 * 4], 0xEE) << "nothing written past the last row";
    EXPECT_FALSE(DxtDecoder::Decode(FMT_DXT1, blocks.data(), 16, blocks.size() - 1, 6, 5, out.data(), 24));
    EXPECT_FALSE(DxtDecoder::Decode(FMT_DXT1, blocks.data(), 8, blocks.size(), 6, 5, out.data(), 24));
    EXPECT_FALSE(DxtDecoder::Decode(FMT_DXT1, blocks.data(), 16, blocks.size(), 6, 5, out.data(), 20));
    EXPECT_FALSE(DxtDecoder::Decode(FMT_A8R8G8B8, blocks.data(), 16, blocks.size(), 6, 5, out.data(), 24));
}

// Sampling a DXT texture 1:1 with point filtering must give our decoder's
// pixels. The formats fix the end points exactly but leave the rounding of
// interpolated entries to the hardware (the driver's rounding differs from
// ours by one step at most): blocks whose indices pick end points only must
// match exactly, any block within one step; our own decoding path exactly.
class GLDxtTest : public vlxtest::GLDeviceFixture, public ::testing::WithParamInterface<bool> {
protected:
    GLDxtTest() : GLDeviceFixture(16) {}
    void SetUp() override
    {
        if (GetParam()) setenv("VL_SOFTWARE_DXT", "1", 1);
        GLDeviceFixture::SetUp();
    }
    void TearDown() override
    {
        GLDeviceFixture::TearDown();
        unsetenv("VL_SOFTWARE_DXT");
    }
};

TEST_P(GLDxtTest, SamplingMatchesTheDecoder)
{
    EXPECT_EQ(factory_->CheckDeviceFormat(0, DEVTYPE_HAL, FMT_X8R8G8B8, 0, RTYPE_TEXTURE, FMT_DXT5), D3D_OK);
    device_->SetSamplerState(0, SAMP_MINFILTER, TEXF_POINT);
    device_->SetSamplerState(0, SAMP_MAGFILTER, TEXF_POINT);
    device_->SetSamplerState(0, SAMP_MIPFILTER, TEXF_NONE);
    device_->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
    device_->SetTextureStageState(0, TSS_ALPHAOP, TOP_SELECTARG1);
    device_->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
    device_->SetTextureStageState(0, TSS_ALPHAARG1, TA_TEXTURE);
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<unsigned char>(seed >> 24);
    };
    for (Format format : {FMT_DXT1, FMT_DXT2, FMT_DXT3, FMT_DXT4, FMT_DXT5})
        for (bool endPointsOnly : {true, false}) {
        Texture* texture = nullptr;
        ASSERT_EQ(device_->CreateTexture(size_, size_, 1, 0, format, POOL_MANAGED, &texture), D3D_OK);
        LockedRect locked;
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        const unsigned blockBytes = format == FMT_DXT1 ? 8 : 16;
        ASSERT_EQ(unsigned(locked.pitch), size_ / 4 * blockBytes);
        std::vector<unsigned char> blocks(std::size_t(locked.pitch) * size_ / 4);
        for (unsigned char& b : blocks) b = next();
        // Half the colour blocks in each mode: ordered end points decide DXT1's transparent mode.
        for (std::size_t b = 0; b < blocks.size() / blockBytes; ++b) {
            unsigned char* block = &blocks[b * blockBytes];
            unsigned char* colour = block + blockBytes - 8;
            if ((b & 1) != (colour[1] > colour[3])) std::swap(colour[1], colour[3]);
            if (!endPointsOnly) continue;
            // Colour indices 0 and 1 only; interpolated alpha indices 0 and 1 only.
            for (int k = 4; k < 8; ++k) colour[k] &= 0x55;
            if (format == FMT_DXT4 || format == FMT_DXT5) {
                const unsigned char ones[6] = {0x49, 0x92, 0x24, 0x49, 0x92, 0x24};
                for (int k = 0; k < 6; ++k) block[2 + k] &= ones[k];
            }
        }
        std::memcpy(locked.bits, blocks.data(), blocks.size());
        ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
        std::vector<unsigned char> decoded(std::size_t(size_) * size_ * 4);
        ASSERT_TRUE(DxtDecoder::Decode(format, blocks.data(), std::size_t(locked.pitch), blocks.size(), size_, size_,
                                       decoded.data(), size_ * 4));
        device_->SetTexture(0, texture);
        device_->Clear(0, nullptr, CLEAR_TARGET, 0x00000000u, 1.0f, 0);
        DrawQuad(0, 0, float(size_), float(size_), 0xFFFFFFFFu, float(size_), float(size_));
        const std::vector<std::uint32_t> p = ReadBack();
        const int tolerance = (GetParam() || endPointsOnly) ? 0 : 1;
        int mismatches = 0;
        for (unsigned i = 0; i < size_ * size_; ++i) {
            int worst = 0;
            for (int shift = 0; shift < 32; shift += 8)
                worst = std::max(worst, std::abs(int((p[i] >> shift) & 0xFF) -
                                                 int((Pixel(decoded.data(), i) >> shift) & 0xFF)));
            if (worst > tolerance && ++mismatches <= 3)
                ADD_FAILURE() << "format " << std::hex << format << (endPointsOnly ? " end points" : "") << " pixel "
                              << std::dec << i << ": GL " << std::hex << p[i] << ", decoder "
                              << Pixel(decoded.data(), i);
        }
        EXPECT_EQ(mismatches, 0);
        device_->SetTexture(0, nullptr);
        texture->Release();
    }
}

TEST_P(GLDxtTest, LockingABlockRowUploadsOnlyThoseBlocks)
{
    Texture* texture = nullptr;
    ASSERT_EQ(device_->CreateTexture(size_, size_, 1, 0, FMT_DXT1, POOL_MANAGED, &texture), D3D_OK);
    Rect unaligned;
    unaligned.left = 2;
    unaligned.top = 4;
    unaligned.right = 8;
    unaligned.bottom = 8;
    LockedRect locked;
    EXPECT_EQ(texture->LockRect(0, &locked, &unaligned, 0), D3DERR_INVALIDCALL);
    Rect row = unaligned;
    row.left = 4;
    ASSERT_EQ(texture->LockRect(0, &locked, &row, 0), D3D_OK);
    // One block of pure red, index 0 everywhere.
    const unsigned char red[8] = {0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0};
    std::memcpy(locked.bits, red, 8);
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    device_->SetTexture(0, texture);
    device_->SetSamplerState(0, SAMP_MINFILTER, TEXF_POINT);
    device_->SetSamplerState(0, SAMP_MAGFILTER, TEXF_POINT);
    device_->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
    device_->SetTextureStageState(0, TSS_ALPHAOP, TOP_SELECTARG1);
    device_->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
    device_->SetTextureStageState(0, TSS_ALPHAARG1, TA_TEXTURE);
    DrawQuad(0, 0, float(size_), float(size_), 0xFFFFFFFFu, float(size_), float(size_));
    const std::vector<std::uint32_t> p = ReadBack();
    EXPECT_EQ(p[4 * size_ + 4], 0xFFFF0000u);
    EXPECT_EQ(p[7 * size_ + 7], 0xFFFF0000u);
    EXPECT_EQ(p[4 * size_ + 8], 0xFF000000u) << "the zero blocks around it decode to opaque black";
    EXPECT_EQ(p[0], 0xFF000000u);
    device_->SetTexture(0, nullptr);
    texture->Release();
}

INSTANTIATE_TEST_SUITE_P(Driver, GLDxtTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "OurDecoder" : "DriverS3tc";
                         });

} // namespace
