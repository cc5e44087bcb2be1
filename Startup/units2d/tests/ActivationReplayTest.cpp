// The order in which the factory runs the attribute hooks of each 2D class
// again when a unit becomes active and inactive: by activation group, then
// in registration order (reversed when becoming inactive); "Frame" is not
// saved and so never replayed.
#include <deque>
#include "Units2DFixture.h"
#include "tests/support/HookNotes.h"
#include "units2d/VLUnitArea.h"
#include "units2d/VLUnitCollisionGroup.h"
#include "units2d/VLUnitEmbeddable.h"
#include "units2d/VLUnitFader.h"
#include "units2d/VLUnitMouseCursor.h"
#include "units2d/VLUnitNode2D.h"
#include "units2d/VLUnitPSBlender.h"
#include "units2d/VLUnitRect.h"
#include "units2d/VLUnitRenderTarget.h"

namespace {

using namespace vlxtest;

// Wraps the 2D hooks shared by every class built on Unit2D. Each override passes Note the name
// used in the expected lists and a lambda calling the same hook of Base, so one template serves
// Unit2D, Display2D, Sprite, PSBlender, Area and Node2D.
template <class Base>
class Recording2D : public Base, protected HookNotes {
public:
    int OnPositionChanged() override { return Note("Position", [this] { return Base::OnPositionChanged(); }); }
    int OnDimensionChanged() override { return Note("Dimension", [this] { return Base::OnDimensionChanged(); }); }
    int OnOutlineChanged() override { return Note("Outline", [this] { return Base::OnOutlineChanged(); }); }
    int OnPlacementChanged() override { return Note("Placement", [this] { return Base::OnPlacementChanged(); }); }
    // UpdateAbsoluteRotation is recorded as Rotation, which follows the two Placement entries in
    // every expected list.
    int UpdateAbsoluteRotation() override
    {
        return Note("Rotation", [this] { return Base::UpdateAbsoluteRotation(); });
    }
    // Scale is wrapped for every class, but the lists for Unit2D, Display2D, the rects, Area and
    // Node2D hold no Scale; only the sprite-based classes and PSBlender expect it again.
    int UpdateAbsoluteScale() override { return Note("Scale", [this] { return Base::UpdateAbsoluteScale(); }); }
    int UpdateAbsoluteWindow() override { return Note("Window", [this] { return Base::UpdateAbsoluteWindow(); }); }
};

class RecordingUnit2D : public Recording2D<vlx::VLUnit2D> {
public:
    // Create is the function the test hands to the factory as the class's createUnit.
    static vlx::VLUnit* Create() { return new RecordingUnit2D(); }
};

class RecordingDisplay2D : public Recording2D<vlx::VLUnitDisplay2D> {
public:
    static vlx::VLUnit* Create() { return new RecordingDisplay2D(); }
    // The display adds PixelShader, expected between Window and Outline.
    int LoadPixelShader() override
    {
        return Note("PixelShader", [this] { return VLUnitDisplay2D::LoadPixelShader(); });
    }
};

class RecordingSprite : public Recording2D<vlx::VLUnitSprite> {
public:
    static vlx::VLUnit* Create() { return new RecordingSprite(); }
    int LoadPixelShader() override { return Note("PixelShader", [this] { return VLUnitSprite::LoadPixelShader(); }); }
    int LoadImages() override { return Note("Images", [this] { return VLUnitSprite::LoadImages(); }); }
    // RequestReload is recorded as Threshold, expected after Scale in each sprite-based list.
    int RequestReload() override { return Note("Threshold", [this] { return VLUnitSprite::RequestReload(); }); }
    // ApplyFrame is wrapped so that, were it replayed, a Frame entry would appear, and the
    // comparison with lists that hold none would fail.
    int ApplyFrame() override { return Note("Frame", [this] { return VLUnitSprite::ApplyFrame(); }); }
};

// The sprite's hooks, for every class built on it.
template <class Base>
class RecordingSpriteOf : public Recording2D<Base> {
public:
    // Base is a template parameter here, so Note, reached through a dependent base, must be named
    // through this.
    static vlx::VLUnit* Create() { return new RecordingSpriteOf(); }
    int LoadPixelShader() override { return this->Note("PixelShader", [this] { return Base::LoadPixelShader(); }); }
    int LoadImages() override { return this->Note("Images", [this] { return Base::LoadImages(); }); }
    int RequestReload() override { return this->Note("Threshold", [this] { return Base::RequestReload(); }); }
    int ApplyFrame() override { return this->Note("Frame", [this] { return Base::ApplyFrame(); }); }
};

class RecordingCursor : public RecordingSpriteOf<vlx::VLUnitMouseCursor> {
public:
    static vlx::VLUnit* Create() { return new RecordingCursor(); }
    // The cursor's Hotspot is expected after Threshold and before Outline.
    int ApplyHotspot() override { return Note("Hotspot", [this] { return VLUnitMouseCursor::ApplyHotspot(); }); }
};

template <class Base>
class RecordingRectOf : public Recording2D<Base> {
public:
    // Serves Rect and is the base of the fader; Color is expected after PixelShader.
    static vlx::VLUnit* Create() { return new RecordingRectOf(); }
    int LoadPixelShader() override { return this->Note("PixelShader", [this] { return Base::LoadPixelShader(); }); }
    int ApplyColor() override { return this->Note("Color", [this] { return Base::ApplyColor(); }); }
};

class RecordingFader : public RecordingRectOf<vlx::VLUnitFader> {
public:
    static vlx::VLUnit* Create() { return new RecordingFader(); }
    // FadeOut is expected after Color and before Outline.
    int OnFadeOutChanged() override { return Note("FadeOut", [this] { return VLUnitFader::OnFadeOutChanged(); }); }
};

class RecordingBlender : public Recording2D<vlx::VLUnitPSBlender> {
public:
    static vlx::VLUnit* Create() { return new RecordingBlender(); }
    int LoadPixelShader() override
    {
        return Note("PixelShader", [this] { return VLUnitPSBlender::LoadPixelShader(); });
    }
    int SetBlendedUnits(vlx::VLUnitRefArray* units, int mode) override
    {
        // This lambda captures by reference to forward units and mode, where the other wrappers
        // capture only this.
        return Note("BlendedUnits", [&] { return VLUnitPSBlender::SetBlendedUnits(units, mode); });
    }
};

class RecordingArea : public Recording2D<vlx::VLUnitArea> {
public:
    static vlx::VLUnit* Create() { return new RecordingArea(); }
};

class RecordingNode2D : public Recording2D<vlx::VLUnitNode2D> {
public:
    static vlx::VLUnit* Create() { return new RecordingNode2D(); }
};

// Not built on Recording2D: it adds its two hook names straight to the HookNotes record. Its
// expected list is empty, so a replay of either hook would fail the test.
class RecordingGroup : public vlx::VLUnitCollisionGroup {
public:
    static vlx::VLUnit* Create() { return new RecordingGroup(); }
    int OnCollisionersChanged() override
    {
        HookNotes::Add("Collisioners");
        return VLUnitCollisionGroup::OnCollisionersChanged();
    }
    int ApplyMirror() override
    {
        HookNotes::Add("Mirror");
        return VLUnitCollisionGroup::ApplyMirror();
    }
};

class ActivationReplayTest : public Units2DFixture {};

TEST_F(ActivationReplayTest, HooksRunAgainByGroupInRegistrationOrder)
{
    // The entries every class derived from Unit2D is expected to replay first; with appends a
    // class's own tail, which in each row ends with Outline.
    const std::vector<std::string> unit2D{"Position", "Dimension", "Placement", "Placement", "Rotation", "Window"};
    const auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> all = unit2D;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    // Class indexes that stay put while the table is built.
    std::deque<int> parents;
    // A deque keeps earlier elements in place on push_back, so pointers handed to earlier rows
    // stay valid; a vector could reallocate and leave them dangling.
    const auto named = [&](const char* name) {
        parents.push_back(ClassIndex(name));
        return &parents.back();
    };
    // One row per class: its real class name, a pointer to the index of its parent, the recording
    // creator, and the hooks expected, in order, on enabling.
    const struct {
        const char* name;
        int* parent;
        vlx::CreateUnitFunction create;
        std::vector<std::string> on;
    } classes[] = {
        {"Unit2D", &unit2DClass, &RecordingUnit2D::Create,
         {"Position", "Dimension", "Placement", "Placement", "Rotation", "Window", "Outline"}},
        {"Display2D", &display2DClass, &RecordingDisplay2D::Create,
         {"Position", "Dimension", "Placement", "Placement", "Rotation", "Window", "PixelShader", "Outline"}},
        {"Sprite", &spriteClass, &RecordingSprite::Create,
         {"Position", "Dimension", "Placement", "Placement", "Rotation", "Window", "PixelShader", "Images", "Scale",
          "Threshold", "Outline"}},
        {"Embeddable", named("Embeddable"), &RecordingSpriteOf<vlx::VLUnitEmbeddable>::Create,
         with({"PixelShader", "Images", "Scale", "Threshold", "Outline"})},
        {"RenderTarget", named("RenderTarget"), &RecordingSpriteOf<vlx::VLUnitRenderTarget>::Create,
         with({"PixelShader", "Images", "Scale", "Threshold", "Outline"})},
        {"Cursor", named("Cursor"), &RecordingCursor::Create,
         with({"PixelShader", "Images", "Scale", "Threshold", "Hotspot", "Outline"})},
        {"Rect", named("Rect"), &RecordingRectOf<vlx::VLUnitRect>::Create, with({"PixelShader", "Color", "Outline"})},
        {"Fader", named("Fader"), &RecordingFader::Create, with({"PixelShader", "Color", "FadeOut", "Outline"})},
        {"PSBlender", named("PSBlender"), &RecordingBlender::Create,
         with({"PixelShader", "BlendedUnits", "Scale", "Outline"})},
        {"Area", named("Area"), &RecordingArea::Create, with({"Outline"})},
        {"Node2D", named("Node2D"), &RecordingNode2D::Create, with({"Outline"})},
        // The group's lists link units: they are never replayed.
        {"CollisionGroup", named("CollisionGroup"), &RecordingGroup::Create, {}},
    };
    // The uid counts up so that each registered recording class gets its own.
    vlx::u64 uid = 0xD001;
    for (const auto& c : classes) {
        SCOPED_TRACE(c.name);
        vlx::SUnitClassInfos infos;
        infos.name = std::string("Recording") + c.name;
        infos.uid = uid++;
        // The parent index is read through the pointer only now, after the table is built, so the
        // real class becomes the parent of its recording class.
        infos.parentIndex = *c.parent;
        infos.createUnit = c.create;
        int classIndex = -1;
        // A failed ASSERT returns from the whole test, so the remaining classes are not checked.
        ASSERT_EQ(factory->RegisterClass(&infos, &classIndex), 0);
        vlx::VLUnit* unit = Make<vlx::VLUnit>(classIndex, infos.name);
        ASSERT_NE(unit, nullptr);
        // A new fader starts disabled.
        unit->SetEnabled(true);
        // Disabling must replay the list backwards; for Rect that is Outline, Color, PixelShader,
        // Window, Rotation, Placement, Placement, Dimension, Position.
        EXPECT_EQ(HookNotes::Noted([unit] { unit->SetEnabled(false); }),
                  std::vector<std::string>(c.on.rbegin(), c.on.rend()));
        // Enabling again replays the same hooks in list order.
        EXPECT_EQ(HookNotes::Noted([unit] { unit->SetEnabled(true); }), c.on);
    }
}

} // namespace
