// The gizmos of a selected 3D and 2D unit drawn by the real graphic device on
// the offscreen OpenGL backend and compared with reviewed images in golden/
// (llvmpipe renders deterministically). A test never writes a golden image:
// on a mismatch the image drawn goes to the temporary folder for review.
#include <memory>
#include "editor/VLEditorContext.h"
#include "scene/VLGraphic.h"
#include "scene/VLSceneManager.h"
#include "tests/support/GoldenImage.h"
#include "units2d/RegisterUnits2D.h"
#include "units2d/VLUnitNode2D.h"
#include "units3d/RegisterUnits3D.h"
#include "units3d/tests/UnitsGLFixture.h"
#include "units3d/VLUnitCamera.h"
#include "units3d/VLUnitLight.h"

namespace {

using namespace vlxtest;
using vlx::u32;

constexpr int kSize = 128;

class EditorGizmoGLTest : public UnitsGLFixture {
protected:
    void SetUp() override
    {
        if (!OpenScreen(kSize)) return;
        core.Add(&graphic_);
        core.Add(&scene_);
        core.SetEditorMode(true);
        vlx::RegisterUnits2D();
        vlx::RegisterUnits3D();
        UnitsFixture::SetUp();
        for (int stage = 0; stage < 3; ++stage) graphic_.Init(stage);
        scene_.Init(0);
        scene_.Init(3);
        camera_ = Make<vlx::VLUnitCamera>("Camera", "Eye");
        const vlx::VLVector3 eye{6, 8, -12}, target{0, 0, 0};
        camera_->SetPosition(&eye);
        camera_->SetTarget(&target);
    }
    void TearDown() override
    {
        if (factory) UnitsFixture::TearDown();
        scene_.Release(3);
        graphic_.Release(3);
        gl_.Close();
    }

    // One frame holding only the unit's editor overlay, over black.
    std::vector<u32> Overlay(vlx::VLUnit* unit)
    {
        camera_->InvalidateAll();
        camera_->UpdateMatrices();
        EXPECT_EQ(device_->BeginScene(0), 0);
        device_->Clear();
        unit->DrawOverlay();
        device_->EndScene();
        return gl_.Capture();
    }
    static void ExpectGolden(const std::vector<u32>& pixels, const std::string& name)
    {
        GoldenImage::Expect(pixels, kSize, std::string(VELMORA_SOURCE_DIR) + "/Startup/editor/tests/golden/", name);
    }
    static bool Lit(const std::vector<u32>& frame, int x, int y) { return (frame[std::size_t(y) * kSize + x] & 0xFFFFFF) != 0; }

    vlx::VLGraphic graphic_;
    vlx::VLSceneManager scene_;
    vlx::VLUnitCamera* camera_ = nullptr;
};

TEST_F(EditorGizmoGLTest, LightMoveAndTurnGizmos)
{
    auto* light = Make<vlx::VLUnitLight>("Light", "Lamp");
    core.SetUserValue(vlx::EDITOR_TOOL_MOVE);
    const std::vector<u32> move = Overlay(light);
    ExpectGolden(move, "light_move");
    // The x handle's box sits where the camera projects Position + 4 along x.
    const vlx::VLVector3 tip{4, 0, 0};
    vlx::VLProjectedPoint at;
    camera_->ProjectToScreen(&tip, &at);
    EXPECT_TRUE(Lit(move, at.x, at.y));

    core.SetUserValue(vlx::EDITOR_TOOL_ROTATE);
    ExpectGolden(Overlay(light), "light_turn");

    core.SetUserValue(vlx::EDITOR_TOOL_NONE);
    const std::vector<u32> none = Overlay(light);
    EXPECT_FALSE(Lit(none, at.x, at.y));
}

TEST_F(EditorGizmoGLTest, Node2DMoveGizmo)
{
    auto* node = Make<vlx::VLUnitNode2D>("Node2D", "Pin");
    const vlx::s32 at[2] = {40, 80};
    node->SetPosition(at);
    core.SetUserValue(vlx::EDITOR_TOOL_MOVE);
    const std::vector<u32> frame = Overlay(node);
    ExpectGolden(frame, "node2d_move");
    // The handles are opaque, in the 3D gizmo's x and y colours: with alpha 0
    // the 2D device's alpha test would leave them unseen.
    EXPECT_EQ(frame[std::size_t(80) * kSize + 80] & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(frame[std::size_t(40) * kSize + 40] & 0xFFFFFF, 0x00FF00u);
}

} // namespace
