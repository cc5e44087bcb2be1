// Embeddable sprites hide while something embeds them; render-target units
// keep a surface of their size in device pixels and are the target of the
// units that name them only while Active.
#include <algorithm>

#include "Scene2DFixture.h"
#include "units2d/VLUnitEmbeddable.h"
#include "units2d/VLUnitRenderTarget.h"
#include "vlx/IVLResourceTexture.h"

namespace {

using namespace vlxtest;
using vlx::s32;

// Fixture with helpers that build an embeddable sprite or a render target and check which render
// lists a unit ends up in.
class EmbeddableRenderTargetTest : public Scene2DFixture {
protected:
    vlx::VLUnitEmbeddable* Embeddable(const std::string& name)
    {
        // Each embeddable gets a 4x4 grey image, so it has something to submit and Listed can find
        // it.
        vlx::VLUnitEmbeddable* unit = MakeOf<vlx::VLUnitEmbeddable>("Embeddable", name);
        const std::string image = WriteImage(name + ".tga", Filled(4, 4, 0xFF808080u));
        unit->SetImages(&image);
        return unit;
    }
    vlx::VLUnitRenderTarget* Target(const std::string& name, s32 w, s32 h)
    {
        vlx::VLUnitRenderTarget* unit = MakeOf<vlx::VLUnitRenderTarget>("RenderTarget", name);
        const s32 size[2] = {w, h};
        unit->SetDimension(size);
        return unit;
    }
    static vlx::VLTextureDesc Size(vlx::VLUnitRenderTarget* unit)
    {
        // Returns a value-initialised desc when the unit has no surface, so size checks read
        // defaults instead of dereferencing null.
        return unit->ExternalTexture() ? *unit->ExternalTexture()->GetDesc() : vlx::VLTextureDesc{};
    }
    // Runs a frame, then scans every render list for the unit's index; true if any list holds it.
    bool Listed(vlx::VLUnit* unit)
    {
        Frame();
        const std::vector<vlx::u32>* lists = scene.RenderLists();
        for (int list = 0; list < vlx::VL_RENDER_LIST_COUNT; ++list)
            for (vlx::u32 index : lists[list])
                if (index == vlx::u32(unit->GetIndex())) return true;
        return false;
    }
};

TEST_F(EmbeddableRenderTargetTest, EmbeddedSpritesAreNotSubmittedUntilTheLastEmbedderLeaves)
{
    vlx::VLUnitEmbeddable* movie = Embeddable("movie");
    EXPECT_TRUE(Listed(movie));
    // Two embedders are added, so one removal is not enough: the sprite stays out of the lists
    // until the count is back to 0.
    movie->AddEmbedder();
    movie->AddEmbedder();
    EXPECT_FALSE(Listed(movie));
    movie->RemoveEmbedder();
    EXPECT_FALSE(Listed(movie));
    movie->RemoveEmbedder();
    EXPECT_TRUE(Listed(movie));
    // A removal without an addition leaves the count at 0: the sprite stays shown.
    movie->RemoveEmbedder();
    EXPECT_EQ(movie->EmbedderCount(), 0);
    movie->AddEmbedder();
    EXPECT_FALSE(Listed(movie));
}

TEST_F(EmbeddableRenderTargetTest, EachClassAnswersItsOwnInterfaces)
{
    vlx::VLUnitEmbeddable* movie = Embeddable("movie");
    vlx::VLUnitRenderTarget* target = Target("target", 8, 8);
    // Each row is an interface id and whether the embeddable and the render target answer it. Both
    // answer the shared sprite, display, 2D and unit interfaces; each answers only its own
    // specific one.
    const struct {
        vlx::u64 id;
        bool embeddable, renderTarget;
    } rows[] = {
        {vlx::IVLUnitEmbeddable::IID, true, false}, {vlx::VLID_VLUnitRenderTarget, false, true},
        {vlx::IVLUnitSprite::IID, true, true},      {vlx::IVLUnitDisplay2D::IID, true, true},
        {vlx::IVLUnit2D::IID, true, true},          {vlx::IVLUnit::IID, true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.id));
        void* out = nullptr;
        // QueryInterface returns 0 on success, so the comparison turns the result into answered or
        // not.
        EXPECT_EQ(movie->QueryInterface(&row.id, &out) == 0, row.embeddable);
        EXPECT_EQ(target->QueryInterface(&row.id, &out) == 0, row.renderTarget);
    }
    void* out = nullptr;
    ASSERT_EQ(target->QueryInterface(&vlx::VLID_VLUnitRenderTarget, &out), 0);
    // For the render-target id, the pointer handed out is the unit itself.
    EXPECT_EQ(out, static_cast<void*>(target));
    vlx::IVLUnitEmbeddable* face = nullptr;
    ASSERT_EQ(movie->QueryInterface(&vlx::IVLUnitEmbeddable::IID, reinterpret_cast<void**>(&face)), 0);
    const s32 size[2] = {16, 8};
    ASSERT_EQ(movie->SetExternalTexture(size, false), 0);
    ASSERT_NE(movie->ExternalTexture(), nullptr);
    // The embeddable interface hands out the same surface that SetExternalTexture created.
    EXPECT_EQ(face->GetTexture(), movie->ExternalTexture());
}

TEST_F(EmbeddableRenderTargetTest, TheSurfaceHasTheUnitsSizeInDevicePixels)
{
    const float scale[2] = {2.0f, 2.0f};
    graphic.SetScale2D(scale);
    vlx::VLUnitRenderTarget* target = Target("target", 320, 240);
    // Surface size is the unit size times the 2D scale: 320 x 2 = 640 and 240 x 2 = 480.
    EXPECT_EQ(Size(target).width, 640);
    EXPECT_EQ(Size(target).height, 480);
    EXPECT_TRUE(target->IsSnapshot());
    // Without ClearAtCreation the first pixel is not zero; contrast this with the cleared surface
    // below.
    EXPECT_NE(CapturingDevice::Of(target->ExternalTexture())->Pixel(0, 0), 0u);

    const s32 none[2] = {0, 0};
    // A zero dimension leaves the unit with no surface at all.
    target->SetDimension(none);
    EXPECT_EQ(target->ExternalTexture(), nullptr);
    Set(target, "ClearAtCreation", "true");
    const s32 square[2] = {100, 100};
    target->SetDimension(square);
    ASSERT_NE(target->ExternalTexture(), nullptr);
    // 100 x scale 2 = 200. With ClearAtCreation set, both corner pixels, (0, 0) and (199, 199),
    // read 0.
    EXPECT_EQ(Size(target).width, 200);
    EXPECT_EQ(CapturingDevice::Of(target->ExternalTexture())->Pixel(0, 0), 0u);
    EXPECT_EQ(CapturingDevice::Of(target->ExternalTexture())->Pixel(199, 199), 0u);

    // A new 2D scale reaches the surface; an inactive unit has none.
    const float one[2] = {1.0f, 1.0f};
    graphic.SetScale2D(one);
    // A scale change rebuilds the surface: 100 x 1 = 100.
    EXPECT_EQ(Size(target).width, 100);
    target->SetEnabled(false);
    EXPECT_EQ(target->ExternalTexture(), nullptr);
    target->SetEnabled(true);
    // Re-enabling recreates the surface at the current scale, still 100.
    EXPECT_EQ(Size(target).width, 100);
}

TEST_F(EmbeddableRenderTargetTest, UnitsDrawIntoATargetOnlyWhileItIsActiveAndActivated)
{
    vlx::VLUnitRenderTarget* target = Target("target", 32, 32);
    vlx::VLUnitSprite* sprite = MakeSprite("sprite");
    const std::string image = WriteImage("s.tga", Filled(4, 4, 0xFFFFFFFFu));
    sprite->SetImages(&image);
    // Each of the first three rows breaks one condition; only the row meeting all three draws into
    // the target.
    const struct {
        const char* name;
        bool named, active, enabled, drawsIntoTarget;
    } rows[] = {
        {"no target named", false, true, true, false},
        {"target not Active", true, false, true, false},
        {"target disabled", true, true, false, false},
        {"target Active", true, true, true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // "-1" names no target; otherwise the sprite names the target by its unit index.
        Set(sprite, "RenderTarget", row.named ? std::to_string(target->GetIndex()) : "-1");
        Set(target, "Active", row.active ? "true" : "false");
        target->SetEnabled(row.enabled);
        // Resets the device target before each draw, so a target left over from the previous row
        // cannot pass for this one.
        graphic.SetRenderTarget(nullptr);
        sprite->Draw();
        EXPECT_EQ(graphic.GetRenderTarget() != nullptr, row.drawsIntoTarget);
        if (row.drawsIntoTarget) {
            EXPECT_EQ(graphic.GetRenderTarget(), target->ExternalTexture());
        }
    }
    // The next unit of no target draws on the back buffer again.
    vlx::VLUnitSprite* plain = MakeSprite("plain");
    plain->SetImages(&image);
    plain->Draw();
    EXPECT_EQ(graphic.GetRenderTarget(), nullptr);
}

// A frame whose last unit drew into a target ends on the screen: until the
// next frame a unit placed against the screen's right edge finds the screen's
// width, not the target's.
TEST_F(EmbeddableRenderTargetTest, AFrameEndsOnTheScreenWhateverTheLastUnitDrewInto)
{
    vlx::VLUnitRenderTarget* target = Target("target", 64, 64);
    Set(target, "Active", "true");
    vlx::VLUnitSprite* inner = MakeSprite("inner");
    const std::string image = WriteImage("s.tga", Filled(4, 4, 0xFFFFFFFFu));
    inner->SetImages(&image);
    Set(inner, "RenderTarget", std::to_string(target->GetIndex()));
    const std::vector<std::string> calls = Frame();
    ASSERT_NE(std::find(calls.begin(), calls.end(), "SetRenderTarget texture"), calls.end());
    // The frame ended on the back buffer even though inner drew into the 64x64 target, and the
    // buffer width is the screen's 800.
    EXPECT_EQ(graphic.GetRenderTarget(), nullptr);
    EXPECT_EQ(device.mode.bufferWidth, 800);

    vlx::VLUnit2D* corner = MakeOf<vlx::VLUnit2D>("Unit2D", "corner");
    const s32 size[2] = {100, 20}, position[2] = {10, 0};
    corner->SetDimension(size);
    factory->SetAttributeFromText(corner->GetIndex(), Attr(corner, "Anchors~Right~Bottom"), 0, "true", false);
    corner->SetPosition(position);
    // Anchored right with a width of 100 and an x of 10, the unit is placed from the screen's
    // width: 800 - 100 - 10 = 690.
    EXPECT_EQ(corner->AbsolutePosition()[0], 690);
}

TEST_F(EmbeddableRenderTargetTest, ATargetIsShownWhileActiveOrVisibleWhenUnactive)
{
    vlx::VLUnitRenderTarget* target = Target("target", 16, 16);
    const struct {
        bool active, visibleWhenUnactive, shown;
    } rows[] = {{false, false, false}, {true, false, true}, {false, true, true}, {true, true, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.active) + std::to_string(row.visibleWhenUnactive));
        Set(target, "Active", row.active ? "true" : "false");
        Set(target, "VisibleWhenUnactive", row.visibleWhenUnactive ? "true" : "false");
        EXPECT_EQ(Listed(target), row.shown);
    }
    // Its Image loads nothing and leaves the surface alone.
    const std::string image = WriteImage("i.tga", Filled(4, 4, 0xFFFFFFFFu));
    // The surface is kept so it can be compared after SetImages.
    vlx::IVLResourceTexture* surface = target->ExternalTexture();
    target->SetImages(&image);
    EXPECT_EQ(target->GetFrameCount(), 0u);
    EXPECT_EQ(target->ExternalTexture(), surface);
}

} // namespace
