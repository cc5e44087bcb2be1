// Exact picks and collisions of sprites against the alpha of the shown
// frame, by hit-data mode and threshold, and picks through the pixel source
// of a sprite's module object.
#include <algorithm>
#include <climits>
#include "Units2DFixture.h"
#include "vlx/IVLExternal.h"
#include "vlx/IVLSpritePak.h"
#include "vlx/IVLUnitSpriteExternal.h"
#include "vlx/VLUnitExternalDefaults.h"

namespace {

using namespace vlxtest;
using vlx::s32;
using vlx::u32;
using vlx::VLUnitSprite;

// Alpha by column on each row: 0, 255, 127, 128, 0, 0, 0, 0 (one byte of bits).
TestImage AlphaRow()
{
    TestImage image = Filled(8, 2, 0x00FFFFFFu);
    const u32 alpha[8] = {0, 255, 127, 128, 0, 0, 0, 0};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x) image.pixels[y * 8 + x] = alpha[x] << 24 | 0xFFFFFF;
    return image;
}

// A module object whose pixel source answers an alpha by column: x * 40, at most 255.
class PixelSource final : public vlx::IVLExternal,
                          public vlx::VLUnitExternalDefaults,
                          public vlx::IVLUnitSpriteExternal {
public:
    static vlx::IVLExternal* Create() { return new PixelSource(); }
    int QueryInterface(const vlx::u64* id, void** out) override
    {
        if (vlx::AnswerInterface<vlx::IVLUnitExternal>(id, out, this)) return 0;
        if (vlx::AnswerInterface<vlx::IVLUnitSpriteExternal>(id, out, this)) return 0;
        *out = nullptr;
        return 2;
    }
    int AddRef() override { return ++count_; }
    int Release() override
    {
        if (--count_ > 0) return count_;
        delete this;
        return 0;
    }
    int Attach(vlx::IVLUnknown*) override { return 0; }
    int Detach() override { return 0; }
    int GetPixel(u32* colour, const s32* point) override
    {
        *colour = u32(std::min(point[0] * 40, 255)) << 24;
        return 0;
    }

private:
    int count_ = 1;
};

// A sprite pack of one 16 x 4 page with a one-bit mask, which hands out each
// sprite's mask as the pack module does: the byte holding the sprite's first
// pixel, and the page's row length.
class OneBitPack : public vlx::IVLSpritePak {
public:
    static constexpr s32 kWidth = 16;
    std::vector<vlx::u8> mask = std::vector<vlx::u8>(kWidth * 4 / 8, 0);
    int livePages = 0;
    RecordingTexture page{PageDesc(), &livePages};
    // "packeda" from pixel 4 of row 1, "packedb" the right half of the last row, each 8 x 1.
    vlx::VLRect a{4, 1, 12, 2}, b{8, 3, 16, 4};

    static vlx::VLTextureDesc PageDesc()
    {
        vlx::VLTextureDesc desc;
        desc.width = kWidth;
        desc.height = 4;
        return desc;
    }
    vlx::VLRect* Named(const std::string& path)
    {
        if (path.find("packeda") != std::string::npos) return &a;
        return path.find("packedb") != std::string::npos ? &b : nullptr;
    }
    void Opaque(s32 y, s32 from, s32 to)
    {
        for (s32 x = from; x < to; ++x) mask[std::size_t(y * kWidth + x) / 8] |= vlx::u8(1u << ((y * kWidth + x) % 8));
    }
    int QueryInterface(const vlx::u64* id, void** out) override
    {
        if (vlx::AnswerInterface<vlx::IVLSpritePak>(id, out, this)) return 0;
        *out = nullptr;
        return 2;
    }
    int Open(const std::string& path, vlx::VLReaderHandle* out) override
    {
        *out = Named(path);
        return *out ? 0 : 1;
    }
    int Close(vlx::VLReaderHandle) override { return 0; }
    int Read(vlx::VLReaderHandle, void*, u32) override { return 1; }
    bool AcceptsExtension(const std::string&) override { return false; }
    bool AcceptsPath(const std::string& path) override { return Named(path) != nullptr; }
    int SetTarget(int, u32) override { return 0; }
    int GetSpriteInfo(vlx::VLReaderHandle handle, vlx::IVLTexture** texture, vlx::VLRect* rect, bool* hasAlpha) override
    {
        *texture = &page;
        *rect = *static_cast<const vlx::VLRect*>(handle);
        *hasAlpha = true;
        return 0;
    }
    int GetPixels(vlx::VLReaderHandle handle, const vlx::u8** address, s32* pitch) override
    {
        const vlx::VLRect& rect = *static_cast<const vlx::VLRect*>(handle);
        *pitch = kWidth;
        *address = mask.data() + std::size_t(rect.top * kWidth + rect.left) / 8;
        return 0;
    }
};

class SpritePickTest : public Units2DFixture {
protected:
    VLUnitSprite* AlphaSprite(const std::string& name, s32 x, s32 y)
    {
        VLUnitSprite* sprite = MakeSprite(name);
        const std::string path = WriteImage(name + ".tga", AlphaRow());
        sprite->SetImages(&path);
        const s32 position[2] = {x, y};
        sprite->SetPosition(position);
        return sprite;
    }
    std::string Picks(VLUnitSprite* sprite, int y)
    {
        std::string hits;
        for (int x = 100; x < 108; ++x) {
            const int point[2] = {x, y};
            hits += sprite->Pick(point, nullptr, nullptr) ? '1' : '0';
        }
        return hits;
    }
};

TEST_F(SpritePickTest, PicksTestTheAlphaByModeAndThreshold)
{
    VLUnitSprite* sprite = AlphaSprite("S", 100, 50);
    std::vector<u32> copy(8 * 2);
    const struct {
        const char* what;
        const char* threshold;
        bool copyPixels; // asks for the 32-bit pixels (mode 3)
        vlx::s32 mode;
        const char* hits;
    } cases[] = {
        // One bit a pixel built with threshold 1; pixel 0 shares its byte with opaque ones.
        {"bits", "1", false, vlx::VL_HIT_DATA_BITS, "01110000"},
        {"alpha bytes", "128", false, vlx::VL_HIT_DATA_ALPHA, "01010000"},
        {"alpha bytes, threshold 1 again", "1", false, vlx::VL_HIT_DATA_ALPHA, "01110000"},
        {"pixels", "128", true, vlx::VL_HIT_DATA_PIXELS, "01010000"},
        {"pixels, threshold 255", "255", false, vlx::VL_HIT_DATA_PIXELS, "01000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Set(sprite, "AlphaTestThreshold", c.threshold);
        if (c.copyPixels) {
            EXPECT_EQ(sprite->CopyPixels(copy.data()), 0);
        }
        EXPECT_EQ(sprite->HitDataMode(), c.mode);
        EXPECT_EQ(sprite->FrameTexture(0)->GetHitDataMode(), c.mode);
        EXPECT_EQ(Picks(sprite, 50), c.hits);
        EXPECT_EQ(Picks(sprite, 51), c.hits);
        EXPECT_EQ(Picks(sprite, 52), "00000000");
    }
    EXPECT_EQ(copy[3], 0x80FFFFFFu);
    // Without the alpha test the rectangle decides.
    Set(sprite, "AlphaTest", "false");
    EXPECT_EQ(Picks(sprite, 50), "11111111");
}

TEST_F(SpritePickTest, ScaledAndResizedSpritesPickInFramePixels)
{
    VLUnitSprite* sprite = AlphaSprite("S", 100, 50);
    const float scale[2] = {2.0f, 1.0f};
    sprite->SetScale(scale);
    // Local x = floor((x - 100) / 2 + 0.5): 0 1 1 2 2 3 3 4.
    EXPECT_EQ(Picks(sprite, 50), "01111110");
    // A unit larger than its frame: the pixels beyond the frame do not pick.
    const float one[2] = {1.0f, 1.0f};
    sprite->SetScale(one);
    const s32 size[2] = {20, 6};
    sprite->SetDimension(size);
    for (const int y : {50, 53, 55}) {
        for (int x = 108; x < 120; ++x) {
            const int point[2] = {x, y};
            EXPECT_FALSE(sprite->Pick(point, nullptr, nullptr)) << x << "," << y;
        }
    }
}

TEST_F(SpritePickTest, FramesWithoutAlphaAndModuleSourcesPick)
{
    VLUnitSprite* opaque = MakeSprite("O");
    const std::string path = WriteImage("o.tga", Filled(8, 2, 0xFF000000u), 24);
    opaque->SetImages(&path);
    const s32 position[2] = {100, 50};
    opaque->SetPosition(position);
    EXPECT_EQ(Picks(opaque, 50), "11111111");

    vlx::SUnitClassInfos infos;
    infos.name = "SourceSprite";
    infos.uid = 0xC001;
    infos.parentIndex = spriteClass;
    infos.createExternal = &PixelSource::Create;
    int sourceClass = -1;
    ASSERT_EQ(factory->RegisterClass(&infos, &sourceClass), 0);
    VLUnitSprite* source = Make<VLUnitSprite>(sourceClass, "Src");
    ASSERT_NE(source, nullptr);
    // A new threshold reloads the images, which drops the sprite's own texture: set it first.
    Set(source, "AlphaTestThreshold", "120");
    const s32 size[2] = {8, 2};
    ASSERT_EQ(source->SetExternalTexture(size, true), 0);
    source->SetPosition(position);
    // Alpha x * 40 against 120: from x = 3.
    EXPECT_EQ(Picks(source, 51), "00011111");
}

TEST_F(SpritePickTest, CollisionsNeedAnOpaquePixelInTheOverlap)
{
    VLUnitSprite* a = AlphaSprite("A", 0, 0);
    VLUnitSprite* b = AlphaSprite("B", 0, 0);
    vlx::VLUnit2D* plain = Make(unit2DClass, "Plain");
    const s32 size[2] = {1, 2};
    plain->SetDimension(size);
    // a's own pixels decide, over the overlap moved into a's pixels.
    const struct {
        s32 b[2];
        bool test;
        bool hit;
    } cases[] = {
        {{4, 0}, true, false},    // a's columns 4-7: all transparent
        {{3, 1}, true, true},     // a's column 3 (alpha 128) is in the overlap
        {{-4, 0}, true, true},    // a's columns 0-3, of which 1-3 pass
        {{100, 0}, false, false}, // no overlap: the test flag is not looked at
    };
    for (const auto& c : cases) {
        b->SetPosition(c.b);
        EXPECT_EQ(a->HitTest(b, c.test), c.hit) << c.b[0] << "," << c.b[1];
    }
    // Against a plain 2D unit over column 0 only.
    EXPECT_FALSE(a->HitTest(plain, true));
    const s32 at[2] = {1, 0};
    plain->SetPosition(at);
    EXPECT_TRUE(a->HitTest(plain, true));
}

// Only the part of the overlap inside the shown frame is walked: Dimensions a
// script enlarged to the int ends over a transparent 2 x 2 frame answer at
// once, whatever the positions.
TEST_F(SpritePickTest, CollisionsWalkOnlyTheShownFrame)
{
    const std::string clear = WriteImage("clear.tga", Filled(2, 2, 0x00FFFFFFu));
    const std::string opaque = WriteImage("opaque.tga", Filled(2, 2, 0xFFFFFFFFu));
    VLUnitSprite* a = MakeSprite("A");
    VLUnitSprite* b = MakeSprite("B");
    const s32 huge[2] = {INT_MAX, INT_MAX};
    const struct {
        const std::string* image;
        s32 a[2], b[2];
        bool hit;
    } cases[] = {
        {&clear, {0, 0}, {0, 0}, false},
        {&clear, {INT_MIN, INT_MIN}, {0, 0}, false},
        {&clear, {INT_MIN, INT_MIN}, {INT_MIN, INT_MIN}, false},
        {&opaque, {INT_MIN, INT_MIN}, {INT_MIN, INT_MIN}, true},
        {&opaque, {INT_MIN, INT_MIN}, {INT_MIN + 2, INT_MIN}, false}, // past the frame
        {&opaque, {-1, -1}, {0, 0}, true},
        {&opaque, {-2, 0}, {0, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(*c.image + " " + std::to_string(c.a[0]) + " " + std::to_string(c.b[0]));
        for (VLUnitSprite* sprite : {a, b}) {
            sprite->SetImages(c.image);
            sprite->SetDimension(huge);
        }
        a->SetPosition(c.a);
        b->SetPosition(c.b);
        EXPECT_EQ(a->HitTest(b, true), c.hit);
    }
}

// A packed sprite's one-bit mask is its page's: the sprite picks its own
// pixels wherever on the page it starts, and nothing past its frame, even
// widened past it on the page's last row.
TEST_F(SpritePickTest, PackedOneBitMasksPickTheSpritesOwnPixels)
{
    // The pack outlives the fixture's resource cache, which gives its handles back.
    static OneBitPack pak;
    resources.RegisterPathReader(&pak);
    pak.Opaque(1, 0, 8);   // a's left neighbour, then a's first four pixels
    pak.Opaque(1, 12, 16); // a's right neighbour
    pak.Opaque(3, 8, 12);  // b's first four pixels
    for (const char* name : {"packeda", "packedb"}) {
        SCOPED_TRACE(name);
        VLUnitSprite* sprite = MakeSprite(name);
        const std::string image = name;
        sprite->SetImages(&image);
        ASSERT_EQ(sprite->GetFrameCount(), 1u);
        ASSERT_EQ(sprite->FrameTexture(0)->GetHitDataMode(), vlx::VL_HIT_DATA_BITS);
        const s32 position[2] = {100, 50}, wide[2] = {16, 1};
        sprite->SetPosition(position);
        sprite->SetDimension(wide);
        std::string hits;
        for (int x = 100; x < 116; ++x) {
            const int point[2] = {x, 50};
            hits += sprite->Pick(point, nullptr, nullptr) ? '1' : '0';
        }
        EXPECT_EQ(hits, "1111000000000000");
        // A unit over the frame's last four columns and past it collides with nothing.
        vlx::VLUnit2D* probe = Make(unit2DClass, "Probe");
        const s32 at[2] = {104, 50}, size[2] = {12, 1};
        probe->SetPosition(at);
        probe->SetDimension(size);
        EXPECT_FALSE(sprite->HitTest(probe, true));
    }
}

} // namespace
