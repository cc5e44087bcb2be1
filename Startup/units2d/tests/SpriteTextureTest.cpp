// The sprite's own texture: creation and reuse, filling, locking and copying
// it, snapshots of the screen (with the 2D scale, a rectangle and a zoom) and
// how a snapshot is drawn.
#include "Units2DFixture.h"
#include <cstring>
#include "vlx/IVLImageReader.h"
#include "vlx/IVLSpritePak.h"

namespace {

using namespace vlxtest;
using vlx::s32;
using vlx::u32;
using vlx::VLUnitSprite;

class SpriteTextureTest : public Units2DFixture {
protected:
    RecordingTexture* External(VLUnitSprite* sprite) { return RecordingGraphicDevice::Of(sprite->ExternalTexture()); }
    int Creations() const
    {
        int n = 0;
        for (const std::string& call : device.calls) n += call.rfind("CreateTexture", 0) == 0;
        return n;
    }
};

TEST_F(SpriteTextureTest, OwnTextureIsMadeOncePerSizeAndFilledWithinTheUnit)
{
    VLUnitSprite* sprite = MakeSprite();
    void* bits = nullptr;
    s32 pitch = 0;
    EXPECT_EQ(sprite->LockTexture(nullptr, &bits, &pitch), 1);
    EXPECT_EQ(sprite->UnlockTexture(), 1);
    EXPECT_EQ(sprite->FillTexture(0xFF00FF00u), 1);
    std::vector<u32> copy(12, 0);
    EXPECT_EQ(sprite->CopyPixels(copy.data()), 1);

    const s32 size[2] = {4, 3};
    ASSERT_EQ(sprite->SetExternalTexture(size, true), 0);
    EXPECT_EQ(device.calls.back(), "CreateTexture 4x3 f0 d1 r0 m0");
    EXPECT_EQ(sprite->GetDimension()[0], 4);
    EXPECT_EQ(sprite->SetExternalTexture(size, true), 0);
    EXPECT_EQ(Creations(), 1);

    // A Dimension smaller than the texture limits the fill; a larger one is held to the texture.
    const s32 small[2] = {2, 2};
    sprite->SetDimension(small);
    EXPECT_EQ(sprite->FillTexture(0xFF00FF00u), 0);
    RecordingTexture* texture = External(sprite);
    EXPECT_EQ(texture->Pixel(1, 1), 0xFF00FF00u);
    EXPECT_EQ(texture->Pixel(2, 1), 0xCDCDCDCDu);
    EXPECT_EQ(texture->Pixel(0, 2), 0xCDCDCDCDu);
    const s32 large[2] = {9, 9};
    sprite->SetDimension(large);
    EXPECT_EQ(sprite->FillTexture(0xFF0000FFu), 0);
    EXPECT_EQ(texture->Pixel(3, 2), 0xFF0000FFu);
    EXPECT_EQ(texture->bytes[std::size_t(texture->pitch) * 3 - 1], 0xCD); // the padding stays

    // Locks reach the texture; the frame index is ignored while it exists.
    ASSERT_EQ(sprite->LockTexture(nullptr, &bits, &pitch), 0);
    EXPECT_EQ(bits, texture->bytes.data());
    EXPECT_EQ(pitch, texture->pitch);
    EXPECT_EQ(sprite->UnlockTexture(), 0);
    sprite->SetDimension(size);
    copy.assign(12, 0);
    ASSERT_EQ(sprite->CopyPixels(copy.data()), 0);
    EXPECT_EQ(copy[11], 0xFF0000FFu);
    // A copy at a Dimension larger than the texture packs its rows at that
    // width and takes only what the texture holds.
    sprite->SetDimension(large);
    copy.assign(81, 0);
    ASSERT_EQ(sprite->CopyPixels(copy.data()), 0);
    EXPECT_EQ(copy[9 * 2 + 3], 0xFF0000FFu);
    EXPECT_EQ(copy[9 * 2 + 4], 0u);
    EXPECT_EQ(copy[9 * 3], 0u);

    // A zero size leaves the sprite without its texture.
    const s32 none[2] = {0, 5};
    EXPECT_EQ(sprite->SetExternalTexture(none, false), 0);
    EXPECT_EQ(sprite->ExternalTexture(), nullptr);
    EXPECT_EQ(device.liveTextures, 0);
}

// The pixels are copied at the Dimension of the call, even when keeping them
// reloads the frames and so sizes the unit by its image.
TEST_F(SpriteTextureTest, CopyingFramePixelsStaysWithinTheCallersSize)
{
    const TestImage picture = PatternImage(8, 8, true);
    VLUnitSprite* sprite = MakeSprite();
    const std::string path = WriteImage("p.tga", picture);
    sprite->SetImages(&path);
    const s32 small[2] = {3, 2};
    sprite->SetDimension(small);
    std::vector<u32> copy(6, 0);
    ASSERT_EQ(sprite->CopyPixels(copy.data()), 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(copy[std::size_t(y) * 3 + x], picture.At(x, y)) << x << "," << y;
}

// A sprite pack serving any name containing "packed" as a rectangle of one
// compressed page shared with other sprites.
class FakeSpritePak : public vlx::IVLSpritePak {
public:
    static vlx::VLTextureDesc PageDesc()
    {
        vlx::VLTextureDesc desc;
        desc.width = 64;
        desc.height = 64;
        desc.format = vlx::VL_TEXTURE_DXT5;
        return desc;
    }
    int livePages = 0;
    RecordingTexture page{PageDesc(), &livePages};

    int QueryInterface(const vlx::u64* id, void** out) override
    {
        if (vlx::AnswerInterface<vlx::IVLSpritePak>(id, out, this)) return 0;
        *out = nullptr;
        return 2;
    }
    int Open(const std::string& path, vlx::VLReaderHandle* out) override
    {
        *out = AcceptsPath(path) ? this : nullptr;
        return *out ? 0 : 1;
    }
    int Close(vlx::VLReaderHandle) override { return 0; }
    int Read(vlx::VLReaderHandle, void*, u32) override { return 1; }
    bool AcceptsExtension(const std::string&) override { return false; }
    bool AcceptsPath(const std::string& path) override { return path.find("packed") != std::string::npos; }
    int SetTarget(int, u32) override { return 0; }
    int GetSpriteInfo(vlx::VLReaderHandle, vlx::IVLTexture** texture, vlx::VLRect* rect, bool* hasAlpha) override
    {
        *texture = &page;
        *rect = {16, 8, 48, 24};
        *hasAlpha = true;
        return 0;
    }
    int GetPixels(vlx::VLReaderHandle, const vlx::u8** address, s32*) override
    {
        *address = nullptr;
        return 1;
    }
};

// A reader of ".dxt" images: 16 x 8 in compressed blocks.
class DxtReader : public vlx::IVLImageReader {
public:
    int QueryInterface(const vlx::u64* id, void** out) override
    {
        if (vlx::AnswerInterface<vlx::IVLImageReader>(id, out, this)) return 0;
        *out = nullptr;
        return 2;
    }
    int Open(const std::string&, vlx::VLReaderHandle* out) override
    {
        *out = this;
        return 0;
    }
    int Close(vlx::VLReaderHandle) override { return 0; }
    int Read(vlx::VLReaderHandle, void* buffer, u32 size) override
    {
        std::memset(buffer, 0x5A, size);
        return 0;
    }
    bool AcceptsExtension(const std::string& extension) override { return extension == "dxt"; }
    int GetImageInfo(vlx::VLReaderHandle, vlx::VLImageInfo* out) override
    {
        out->format = vlx::VL_TEXTURE_DXT5;
        out->width = 16;
        out->height = 8;
        out->byteSize = 4 * 16 * 2; // two rows of four 16-byte blocks
        out->hasAlpha = true;
        return 0;
    }
};

// The lock that movies write their pictures through tells the size it
// covers, and hands out no sprite-pack page: other sprites show parts of it
// and its blocks are not rows of pixels.
TEST_F(SpriteTextureTest, PictureLocksTellTheirSizeAndLeaveSpritePackPagesAlone)
{
    VLUnitSprite* sprite = MakeSprite();
    void* bits = nullptr;
    s32 pitch = 0;
    s32 size[2] = {-1, -1};
    EXPECT_EQ(sprite->LockTexture(nullptr, &bits, &pitch, size), 1);

    const s32 own[2] = {16, 8};
    ASSERT_EQ(sprite->SetExternalTexture(own, true), 0);
    struct Case {
        const char* what;
        vlx::VLRect rect;
        bool whole;
        int result;
        s32 width, height;
    } cases[] = {
        {"whole", {}, true, 0, 16, 8},
        {"inside", {2, 1, 10, 5}, false, 0, 8, 4},
        {"past the right and bottom", {4, 2, 40, 30}, false, 0, 12, 6},
        {"left of the texture", {-1, 0, 4, 4}, false, 1, -1, -1},
        {"below the texture", {0, 8, 4, 12}, false, 1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        size[0] = size[1] = -1;
        ASSERT_EQ(sprite->LockTexture(c.whole ? nullptr : &c.rect, &bits, &pitch, size), c.result);
        EXPECT_EQ(size[0], c.width);
        EXPECT_EQ(size[1], c.height);
        if (c.result == 0) {
            EXPECT_EQ(sprite->UnlockTexture(), 0);
        }
    }

    // A frame image is locked at its own size.
    const std::string image = WriteImage("f.tga", Filled(4, 2, 0xFF102030u));
    sprite->SetImages(&image);
    ASSERT_EQ(sprite->LockTexture(nullptr, &bits, &pitch, size), 0);
    EXPECT_EQ(bits, RecordingGraphicDevice::Of(sprite->FrameTexture(0))->bytes.data());
    EXPECT_EQ(size[0], 4);
    EXPECT_EQ(size[1], 2);
    EXPECT_EQ(sprite->UnlockTexture(), 0);

    // Neither a packed sprite nor a compressed image is handed out; the pack
    // outlives the fixture's resource cache, which gives its handles back.
    static FakeSpritePak pak;
    static DxtReader dxt;
    resources.RegisterPathReader(&pak);
    resources.RegisterReader(&dxt);
    device.caps = vlx::VL_CAPS_DXT;
    for (const char* name : {"icons\\packed", "c.dxt"}) {
        SCOPED_TRACE(name);
        const std::string image = name;
        sprite->SetImages(&image);
        ASSERT_EQ(sprite->GetFrameCount(), 1u);
        size[0] = size[1] = -1;
        EXPECT_EQ(sprite->LockTexture(nullptr, &bits, &pitch, size), 1);
        EXPECT_EQ(size[0], -1);
        EXPECT_FALSE(RecordingGraphicDevice::Of(sprite->FrameTexture(0))->locked);
    }
}

TEST_F(SpriteTextureTest, RenderTargetSpritesAskForRenderTargetTextures)
{
    VLUnitSprite* sprite = MakeSprite();
    sprite->SetRenderTargetTexture(true);
    const s32 size[2] = {16, 8};
    ASSERT_EQ(sprite->SetExternalTexture(size, false), 0);
    EXPECT_EQ(device.calls.back(), "CreateTexture 16x8 f0 d0 r1 m0");
    EXPECT_EQ(sprite->GetDimension()[0], 0);
    device.refuseTextures = true;
    const s32 other[2] = {32, 8};
    EXPECT_NE(sprite->SetExternalTexture(other, false), 0);
    EXPECT_EQ(sprite->ExternalTexture(), nullptr);
}

TEST_F(SpriteTextureTest, SnapshotsTakeTheScreenRectangleInDevicePixels)
{
    VLUnitSprite* sprite = MakeSprite();
    const std::string frame = WriteImage("a.tga", Filled(4, 4, 0xFFFFFFFFu));
    sprite->SetImages(&frame);
    lua_State* L = ScriptFor(sprite);
    const struct {
        const char* call;
        float scale;
        s32 width, height;
        int left, top; // where the texture's first pixel came from
    } cases[] = {
        {"u.TakeSnapshot()", 1.0f, 800, 600, 0, 0},
        {"u.TakeSnapshot(0, 400, 0, 300)", 2.0f, 800, 600, 0, 0},
        {"u.TakeSnapshot(10, 20, 5, 9)", 1.0f, 10, 4, 10, 5},
        {"u.TakeSnapshot(10, 20, 5, 9)", 2.0f, 20, 8, 20, 10},
        {"u.TakeSnapshot(790)", 1.0f, 10, 600, 790, 0},
        {"u.TakeSnapshot(-5, 3, -5, 2)", 1.0f, 3, 2, 0, 0},
        {"u.TakeSnapshot(10, 14, 0, 2, 2)", 1.0f, 8, 2, 10, 0}, // zoomY defaults to 1
        {"u.TakeSnapshot(10, 14, 0, 2, 0.5, 1.5)", 1.0f, 2, 3, 10, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        const float scale[2] = {c.scale, c.scale};
        graphic.SetScale2D(scale);
        ASSERT_EQ(Run(L, c.call), "");
        EXPECT_FALSE(sprite->HasFrames());
        ASSERT_NE(sprite->ExternalTexture(), nullptr);
        RecordingTexture* texture = External(sprite);
        EXPECT_EQ(texture->size[0], c.width);
        EXPECT_EQ(texture->size[1], c.height);
        EXPECT_EQ(sprite->GetDimension()[0], c.width);
        EXPECT_EQ(sprite->GetDimension()[1], c.height);
        EXPECT_EQ(texture->Pixel(0, 0), CapturingDevice::ScreenPixel(c.left, c.top));
        EXPECT_TRUE(sprite->IsSnapshot());
    }
    // The last pixel of a plain rectangle is the screen's.
    ASSERT_EQ(Run(L, "u.TakeSnapshot(10, 20, 5, 9)"), "");
    EXPECT_EQ(External(sprite)->Pixel(9, 3), CapturingDevice::ScreenPixel(19, 8));
    // A rectangle turned inside out holds nothing, and nothing is drawn.
    ASSERT_EQ(Run(L, "u.TakeSnapshot(50, 10, 0, 100)"), "");
    EXPECT_EQ(sprite->ExternalTexture(), nullptr);
    device.draws.clear();
    sprite->Draw();
    EXPECT_TRUE(device.draws.empty());
}

// A zoomed snapshot no texture of the device can hold is not taken: the
// sprite keeps its image, as when the screen cannot be captured. Rectangles
// at the int ends are held to the screen.
TEST_F(SpriteTextureTest, SnapshotsPastTheLargestTextureLeaveTheSpriteAsItWas)
{
    const std::string frame = WriteImage("a.tga", Filled(4, 4, 0xFFFFFFFFu));
    const struct {
        const char* call;
        s32 width, height; // 0: no snapshot texture
        bool taken;
    } cases[] = {
        {"u.TakeSnapshot(0, 10, 0, 10, 204.8)", 2048, 10, true}, // the device's largest side
        {"u.TakeSnapshot(0, 10, 0, 10, 205)", 0, 0, false},
        {"u.TakeSnapshot(0, 10, 0, 10, 1, 100000)", 0, 0, false},
        {"u.TakeSnapshot(0, 10, 0, 10, 1e38, 1e38)", 0, 0, false},
        {"u.TakeSnapshot(0, 10, 0, 10, 1/0)", 0, 0, false},
        {"u.TakeSnapshot(0, 10, 0, 10, 0/0)", 0, 0, true},
        {"u.TakeSnapshot(0, 10, 0, 10, -3)", 0, 0, true},
        {"u.TakeSnapshot(1e10, -1e10, 1e10, -1e10)", 0, 0, true},
        {"u.TakeSnapshot(-1e10, 1e10, -1e10, 1e10)", 800, 600, true},
        {"u.TakeSnapshot(2147483647, -2147483648)", 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        VLUnitSprite* sprite = MakeSprite(c.call);
        sprite->SetImages(&frame);
        ASSERT_TRUE(sprite->HasFrames());
        ASSERT_EQ(Run(ScriptFor(sprite), c.call), "");
        EXPECT_EQ(sprite->HasFrames(), !c.taken);
        EXPECT_EQ(sprite->IsSnapshot(), c.taken);
        RecordingTexture* texture = sprite->ExternalTexture() ? External(sprite) : nullptr;
        EXPECT_EQ(texture ? texture->size[0] : 0, c.width);
        EXPECT_EQ(texture ? texture->size[1] : 0, c.height);
    }
}

// A render target still bound from the last unit drawn does not size the
// capture: the snapshot holds the screen, its rectangle held to the screen.
TEST_F(SpriteTextureTest, ASnapshotWhileARenderTargetIsBoundTakesTheScreen)
{
    VLUnitSprite* target = MakeSprite("target");
    const s32 side[2] = {64, 64};
    ASSERT_EQ(target->SetExternalTexture(side, false), 0);
    graphic.SetRenderTarget(target->ExternalTexture());
    ASSERT_EQ(device.mode.bufferWidth, 64);

    VLUnitSprite* sprite = MakeSprite("copy");
    ASSERT_EQ(sprite->TakeSnapshot(nullptr, nullptr), 0);
    ASSERT_NE(External(sprite), nullptr);
    EXPECT_EQ(External(sprite)->size[0], 800);
    EXPECT_EQ(External(sprite)->size[1], 600);
    EXPECT_EQ(External(sprite)->Pixel(799, 599), CapturingDevice::ScreenPixel(799, 599));
    const s32 corner[4] = {700, 500, 900, 700};
    ASSERT_EQ(sprite->TakeSnapshot(corner, nullptr), 0);
    EXPECT_EQ(External(sprite)->size[0], 100);
    EXPECT_EQ(External(sprite)->size[1], 100);
    EXPECT_EQ(External(sprite)->Pixel(99, 99), CapturingDevice::ScreenPixel(799, 599));
}

TEST_F(SpriteTextureTest, SnapshotsAreDrawnWithoutTheTwoDimensionalScale)
{
    VLUnitSprite* sprite = MakeSprite();
    const s32 position[2] = {10, 20};
    sprite->SetPosition(position);
    const float scale[2] = {2.0f, 2.0f};
    graphic.SetScale2D(scale);
    const s32 rect[4] = {0, 0, 8, 8};
    ASSERT_EQ(sprite->TakeSnapshot(rect, nullptr), 0);
    device.draws.clear();
    sprite->Draw();
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].destinations[0].x, 10);
    EXPECT_FLOAT_EQ(device.draws[0].scale[0], 1.0f);
    EXPECT_EQ(device.draws[0].textureAlpha, 1);
    // The frame index does not apply to the sprite's own texture.
    sprite->SetFrame(3);
    EXPECT_EQ(sprite->GetFrame(), 3u);
    // A reset drops it and the frame.
    sprite->Reset();
    EXPECT_EQ(sprite->ExternalTexture(), nullptr);
    EXPECT_EQ(sprite->GetFrame(), 0u);
}

} // namespace
