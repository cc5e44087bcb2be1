/*
 * Checks that the texture producer, given a sprite pack as its reader, makes a texture that is a
 * rectangle of the pack's shared page rather than a new device texture. A fake pack answers for
 * one path and records the kind and threshold that the producer passes through SetTarget. It hands
 * out its page with a fixed rectangle and points GetPixels into a 64 x 64 mask at that rectangle's
 * corner. The test then unloads and releases the texture, expecting the reader handle closed
 * exactly once and the page untouched. Finally it asks for a path the pack does not hold.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "resources/VLResourceTexture.h"
#include "resources/VLResourceTextureProducer.h"
#include "tests/support/RecordingGraphicDevice.h"
#include "vlx/IVLSpritePak.h"

namespace {

using vlx::u8;

vlx::VLTextureDesc PageDesc()
{
    vlx::VLTextureDesc desc;
    desc.width = 64;
    desc.height = 64;
    return desc;
}

// A sprite pack holding one sprite, "icons\\a", on a shared page.
class FakeSpritePak : public vlx::IVLSpritePak {
public:
    int livePages = 0;
    // The one page every sprite of this pack lies on; the test compares the texture's device
    // texture and the page's count against it.
    vlxtest::RecordingTexture page{PageDesc(), &livePages};
    // One zero byte per page pixel; the test checks only where the hit data pointer lands, never
    // the values.
    std::vector<u8> mask = std::vector<u8>(64 * 64, 0);
    int opens = 0, closes = 0;
    int targetKind = -1;
    vlx::u32 targetThreshold = 0;

    int QueryInterface(const vlx::u64* id, void** out) override
    {
        if (vlx::AnswerInterface<vlx::IVLSpritePak>(id, out, this)) return 0;
        *out = nullptr;
        // Any other interface id is refused with a null pointer and result 2.
        return 2;
    }
    int Open(const std::string& path, vlx::VLReaderHandle* out) override
    {
        *out = nullptr;
        if (path != "icons\\a") return 1;
        ++opens;
        *out = this;
        return 0;
    }
    int Close(vlx::VLReaderHandle) override { return ++closes, 0; }
    int Read(vlx::VLReaderHandle, void*, vlx::u32) override { return 1; }
    bool AcceptsExtension(const std::string&) override { return false; }
    bool AcceptsPath(const std::string& path) override { return path == "icons\\a"; }
    int SetTarget(int kind, vlx::u32 threshold) override
    {
        targetKind = kind;
        targetThreshold = threshold;
        return 0;
    }
    // The rectangle spans 16..48 across and 8..24 down, which gives the 32 x 16 size the test
    // expects from the texture's desc.
    int GetSpriteInfo(vlx::VLReaderHandle, vlx::IVLTexture** texture, vlx::VLRect* rect, bool* hasAlpha) override
    {
        *texture = &page;
        *rect = {16, 8, 48, 24};
        *hasAlpha = true;
        return 0;
    }
    // Points at row 8, column 16 of the mask, the rectangle's top-left, with the page's 64-byte
    // pitch, so hit data lies inside the page's own mask.
    int GetPixels(vlx::VLReaderHandle, const u8** address, vlx::s32* pitch) override
    {
        *address = mask.data() + 8 * 64 + 16;
        *pitch = 64;
        return 0;
    }
};

TEST(SpritePakTextureTest, APackedSpriteIsARectangleOfThePackPageAndGivesItsHandleBack)
{
    FakeSpritePak pak;
    vlx::VLResourceTextureProducer producer;
    producer.GetSettings().hitDataMode = vlx::VL_HIT_DATA_ALPHA;
    producer.GetSettings().alphaThreshold = 77;
    vlx::IVLResource* resource = nullptr;
    bool managed = false;
    // Starts at 99 so that the later check shows the producer wrote 0: a packed sprite reports no
    // bytes of its own.
    vlx::u32 size = 99;
    ASSERT_EQ(producer.Produce("icons\\a", &pak, &resource, &managed, &size), 0);
    EXPECT_TRUE(managed);
    EXPECT_EQ(size, 0u);
    // The hit data mode and threshold set on the producer reach the pack through SetTarget.
    EXPECT_EQ(pak.targetKind, vlx::VL_HIT_DATA_ALPHA);
    EXPECT_EQ(pak.targetThreshold, 77u);

    auto* texture = static_cast<vlx::VLResourceTexture*>(resource);
    EXPECT_EQ(texture->DeviceTexture(), &pak.page);
    ASSERT_NE(texture->GetRegion(), nullptr);
    EXPECT_EQ(texture->GetRegion()->left, 16);
    EXPECT_EQ(texture->GetRegion()->bottom, 24);
    EXPECT_EQ(texture->GetDesc()->width, 32);
    EXPECT_EQ(texture->GetDesc()->height, 16);
    EXPECT_TRUE(texture->HasAlpha());
    EXPECT_EQ(texture->GetHitDataMode(), vlx::VL_HIT_DATA_ALPHA);
    const u8* hit = nullptr;
    vlx::s32 row = 0;
    texture->GetHitData(&hit, &row);
    // The texture hands back the pack's own address and pitch, not a copy of the mask.
    EXPECT_EQ(hit, pak.mask.data() + 8 * 64 + 16);
    EXPECT_EQ(row, 64);

    // Unloading gives the handle back and leaves the shared page alone.
    texture->Unload();
    EXPECT_EQ(pak.closes, 1);
    // Unload leaves the shared page's count where it was.
    EXPECT_EQ(pak.page.count, 1);
    EXPECT_EQ(texture->GetRegion(), nullptr);
    texture->Release();
    // Releasing after Unload does not close the handle a second time.
    EXPECT_EQ(pak.closes, 1);

    vlx::IVLResource* missing = nullptr;
    // For a path outside the pack, Open's result 1 comes back and no resource is made.
    EXPECT_EQ(producer.Produce("icons\\b", &pak, &missing, &managed, &size), 1);
    EXPECT_EQ(missing, nullptr);
}

} // namespace
