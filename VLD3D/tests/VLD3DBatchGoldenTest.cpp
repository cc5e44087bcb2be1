// The 2D batch against drawing every call on its own: a scene of many
// overlapping sprites of two interleaved textures, with texture and vertex
// alpha, tints, rotation, mirroring and multi-item calls, drawn both ways on
// the OpenGL backend (llvmpipe) must give the same image, and that image is
// kept as a reviewed golden image.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "TextureResourceStub.h"
#include "support/FakeCore.h"
#include "support/GoldenImage.h"
#include "support/OffscreenGLDevice.h"
#include "support/ShaderSourceHost.h"
#include "vlx/IVLTexture.h"

namespace {

using namespace vlx;

constexpr int kSize = 96;
constexpr int kSprites = 160;

class VLD3DBatchGoldenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!gl_.Open(&core_, std::make_unique<vlxtest::ShaderSourceHost>(&core_), kSize, true))
            GTEST_SKIP() << gl_.WhyNot();
        device_ = gl_.Device();
        // A checker with a transparent corner, and a blue square whose alpha falls off to the right.
        textures_[0] = gl_.MakeTexture(16, [](int x, int y) -> u32 {
            if (x < 4 && y < 4) return 0x00000000u;
            return ((x / 4 + y / 4) % 2) ? 0xFFE03020u : 0xFF20C040u;
        });
        textures_[1] = gl_.MakeTexture(
            16, [](int x, int y) -> u32 { return u32(255 - x * 15) << 24 | u32(y * 12) << 16 | 0x40F0u; });
        ASSERT_TRUE(textures_[0] && textures_[1]);
    }
    void TearDown() override
    {
        if (device_) device_->SetTexture(0, nullptr);
        for (IVLTexture* t : textures_)
            if (t) t->Release();
        gl_.Close();
    }

    // One frame of the scene; alone draws every call before the next.
    // Returns the largest number of quads that waited together after a call.
    std::size_t DrawScene(bool alone)
    {
        vlxtest::TextureResourceStub resources[2] = {vlxtest::TextureResourceStub(textures_[0]),
                                                     vlxtest::TextureResourceStub(textures_[1])};
        EXPECT_EQ(device_->BeginScene(0), 0);
        std::uint32_t seed = 12345;
        auto next = [&seed](std::uint32_t range) {
            seed = seed * 1664525u + 1013904223u;
            return (seed >> 8) % range;
        };
        std::size_t longest = 0;
        for (int i = 0; i < kSprites; ++i) {
            // Runs of one to four sprites per texture.
            const int texture = (i / (1 + i % 4)) % 2;
            device_->SetTexture(0, &resources[texture]);
            VLDraw2DParams p;
            p.destinations.push_back(VLPoint2D{int(next(kSize + 16)) - 16, int(next(kSize + 16)) - 16});
            if (i % 9 == 0) {
                p.destinations.push_back(VLPoint2D{int(next(kSize)), int(next(kSize))});
                p.sources.push_back(VLRect2D{2, 2, 14, 10});
            }
            p.colour = (i % 6 == 0 ? 0x90000000u : 0xFF000000u) | (0x808080u + next(0x7F7F7F));
            p.scale[0] = (i % 10 == 3 ? -1.0f : 1.0f) * (0.5f + float(next(3)) * 0.5f);
            p.scale[1] = 0.5f + float(next(3)) * 0.5f;
            p.angle = i % 3 == 0 ? 0.0f : float(next(628)) / 100.0f;
            p.textureAlpha = u8(i % 7 != 0);
            EXPECT_EQ(device_->Draw2D(&p), 0);
            longest = std::max(longest, device_->PendingQuads());
            if (alone) device_->FlushPendingQuads();
        }
        device_->SetTexture(0, nullptr);
        device_->EndScene();
        return longest;
    }

    // Fills the 2D vertex ring with quads off the screen, in batches too
    // small to grow it, until room quads are left behind its last batch.
    void FillRingLeaving(std::size_t room)
    {
        vlxtest::TextureResourceStub resource(textures_[0]);
        device_->SetTexture(0, &resource);
        for (;;) {
            const std::size_t left = (device_->QuadRingCapacity() - device_->QuadRingUsed()) / 4;
            if (left <= room) break;
            DrawOffScreen(std::min<std::size_t>(left - room, 1024));
        }
        device_->SetTexture(0, nullptr);
    }
    void DrawOffScreen(std::size_t quads)
    {
        VLDraw2DParams p;
        p.destinations.assign(quads, VLPoint2D{-64, -64});
        p.colour = 0xFFFFFFFFu;
        EXPECT_EQ(device_->Draw2D(&p), 0);
        device_->FlushPendingQuads();
    }
    static void ExpectGolden(const std::vector<u32>& pixels)
    {
        vlxtest::GoldenImage::Expect(pixels, kSize, std::string(VELMORA_SOURCE_DIR) + "/VLD3D/tests/golden/",
                                     "batched_sprites");
    }

    vlxtest::FakeCore core_;
    vlxtest::OffscreenGLDevice gl_;
    VLD3D* device_ = nullptr;
    IVLTexture* textures_[2] = {};
};

TEST_F(VLD3DBatchGoldenTest, BatchedSpritesMatchTheCallsDrawnOneByOne)
{
    DrawScene(true);
    const std::vector<u32> alone = gl_.Capture();
    EXPECT_GE(DrawScene(false), 4u) << "the scene should let calls join";
    const std::vector<u32> batched = gl_.Capture();
    std::size_t differing = 0;
    for (std::size_t i = 0; i < alone.size(); ++i) differing += alone[i] != batched[i];
    EXPECT_EQ(differing, 0u) << "pixels where the batch differs from the calls drawn one by one";
    ExpectGolden(batched);
}

// The batches go behind each other in one vertex ring, which starts again
// from its front when a batch no longer fits: the scene draws the same
// wherever the ring stands.
TEST_F(VLD3DBatchGoldenTest, TheSceneDrawsTheSameWhereverTheVertexRingStands)
{
    DrawScene(false);
    ASSERT_GT(device_->QuadRingCapacity(), 0u);
    constexpr std::size_t kAnyRoom = ~std::size_t(0);
    const struct {
        const char* what;
        std::size_t room;      // quads left behind the last batch before the scene; kAnyRoom: as it stands
        std::size_t growQuads; // one batch this large first, to grow the ring
        bool alone;
        int frames;
    } cases[] = {
        {"three frames in a row", kAnyRoom, 0, false, 3},
        {"a frame's batch past the ring's end", 10, 0, false, 1},
        {"calls drawn one by one past the ring's end mid-frame", 60, 0, true, 1},
        {"after the ring grew", kAnyRoom, device_->QuadRingCapacity() / 4 + 1, false, 2},
    };
    for (const auto& c : cases) {
        if (c.room != kAnyRoom) FillRingLeaving(c.room);
        const std::size_t capacity = device_->QuadRingCapacity();
        if (c.growQuads) {
            vlxtest::TextureResourceStub resource(textures_[0]);
            device_->SetTexture(0, &resource);
            DrawOffScreen(c.growQuads);
            device_->SetTexture(0, nullptr);
            EXPECT_GT(device_->QuadRingCapacity(), capacity) << c.what;
        }
        const std::size_t before = device_->QuadRingUsed();
        for (int frame = 0; frame < c.frames; ++frame) {
            DrawScene(c.alone);
            SCOPED_TRACE(std::string(c.what) + ", frame " + std::to_string(frame + 1));
            ExpectGolden(gl_.Capture());
        }
        if (c.room != kAnyRoom) {
            EXPECT_LT(device_->QuadRingUsed(), before) << c.what << ": the ring did not start again";
        }
    }
}

} // namespace
