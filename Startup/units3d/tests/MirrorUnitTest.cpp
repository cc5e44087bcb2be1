// The Mirror unit over a 3D module whose mirrors keep what they are told:
// the object it places, its plane, its numbering in a frame, its two passes
// and its mask, and picks through a camera.
#include <cmath>
#include "EffectUnitsFixture.h"
#include "units3d/VLUnit3DMirror.h"
#include "units3d/VLUnitShader.h"
#include "vlx/IVLUnit3DMirror.h"

namespace {

using namespace vlxtest;
using vlx::VLVector3;

// Builds Mirror units on the effect fixture and reaches each unit's recording mirror object, so
// that tests can read back what the unit told it.
class MirrorUnitTest : public EffectUnitsFixture {
protected:
    vlx::VLUnit3DMirror* MakeMirror(const std::string& name = "M")
    {
        return Make3D<vlx::VLUnit3DMirror>("Mirror", name);
    }
    // The cast relies on the fixture's 3D module creating RecordingMirror objects; when the module
    // refuses to make a mirror, Mirror() is null and so is the result.
    RecordingMirror* ObjectOf(vlx::VLUnit3DMirror* unit) { return static_cast<RecordingMirror*>(unit->Mirror()); }
    // The mirror's own "Shader", registered right after "Transparent"; the
    // name alone finds the one inherited from Display3D.
    void SetOwnShader(vlx::VLUnit3DMirror* mirror, vlx::VLUnit* shader)
    {
        // Writes the shader's unit index as text into the attribute just after "Transparent",
        // because a lookup by the name "Shader" would resolve to the Display3D attribute instead.
        factory->SetAttributeFromText(mirror->GetIndex(), Attr(mirror, "Transparent") + 1, 0,
                                      std::to_string(shader->GetIndex()), false);
    }
    // The distance written on a hit is the one from the pick ray's start to the hit point.
    bool PickAt(vlx::VLUnit3DMirror* mirror, vlx::VLUnit* camera, const VLVector3& local, float* distanceOut = nullptr)
    {
        // Turns a point given in the mirror's own frame into world space with its world matrix,
        // then projects it to a pixel through the camera; the pick is then made at that pixel.
        vlx::VLVector3 world;
        vlx::VLMatrix4 m;
        mirror->GetWorldMatrix(&m);
        vlx::TransformPoint(m, local, world);
        const float p[3] = {world.x, world.y, world.z};
        int screen[2];
        dynamic_cast<vlx::VLUnitCamera*>(camera)->ProjectToScreen(p, screen);
        // Starts at -1 so that a pick which writes nothing leaves a value no real hit distance
        // would have.
        float distance = -1;
        const bool hit = mirror->Pick(screen, &distance, camera);
        if (distanceOut) *distanceOut = distance;
        return hit;
    }
};

TEST_F(MirrorUnitTest, OwnsOneMirrorObjectThatFollowsTheUnit)
{
    vlx::VLUnit3DMirror* mirror = MakeMirror();
    ASSERT_NE(mirror, nullptr);
    // One mirror unit makes exactly one mirror object in the module.
    ASSERT_EQ(module3D.mirrors.size(), 1u);
    EXPECT_NE(vlx::QueryInterfaceT<vlx::IVLUnit3DMirror>(mirror), nullptr);
    EXPECT_NE(vlx::QueryInterfaceT<vlx::IVLUnitDisplay3D>(mirror), nullptr);
    RecordingMirror* object = ObjectOf(mirror);
    EXPECT_EQ(object->size[0], 1.0f);
    SetValues(mirror, "Size~X~Y", {"2", "4"});
    EXPECT_EQ(object->size[0], 2.0f);
    EXPECT_EQ(object->size[1], 4.0f);
    Set(mirror, "Transparent", "false");
    EXPECT_FALSE(object->transparent);
    SetValues(mirror, "Position~X~Y~Z", {"1", "2", "3"});
    EXPECT_EQ(object->position.y, 2.0f);
    // A single Release must bring the module's live count back to zero, so the unit holds no extra
    // reference to its mirror object.
    mirror->Release();
    EXPECT_EQ(module3D.liveMirrors, 0) << "closed with one release";
}

TEST_F(MirrorUnitTest, TheWholeQuadStaysInsideTheAutoClip)
{
    vlx::VLUnitCamera* camera = MakeAutoClipCamera();
    vlx::VLUnit3DMirror* mirror = MakeMirror();
    SetValues(mirror, "Size~X~Y", {"3", "4"});
    SetValues(mirror, "Position~X~Y~Z", {"0", "0", "10"});
    ExpectAutoClipAround(camera, 10, 5);
}

TEST_F(MirrorUnitTest, PlaneFollowsRotationAndPosition)
{
    vlx::VLUnit3DMirror* mirror = MakeMirror();
    SetValues(mirror, "Position~X~Y~Z", {"0", "2", "0"});
    // The plane is kept as n·p + d = 0; with the normal +y and the position (0,2,0), d = -(1·2) =
    // -2.
    const vlx::VLPlane* plane = mirror->MirrorPlane();
    EXPECT_FLOAT_EQ(plane->ny, 1);
    EXPECT_FLOAT_EQ(plane->d, -2);
    // A quarter turn about x turns the normal from +y to +z.
    SetValues(mirror, "Rotation~X~Y~Z", {"90", "0", "0"});
    // After the turn, the position (0,2,0) has no z part, so d = -(n·p) = 0.
    EXPECT_NEAR(plane->nx, 0, 1e-6f);
    EXPECT_NEAR(plane->ny, 0, 1e-6f);
    EXPECT_NEAR(plane->nz, 1, 1e-6f);
    EXPECT_NEAR(plane->d, 0, 1e-6f);
    // Moving along the normal changes d only; scale does not touch the plane.
    SetValues(mirror, "Position~X~Y~Z", {"0", "2", "5"});
    SetValues(mirror, "Scale~X~Y~Z", {"3", "3", "3"});
    EXPECT_NEAR(plane->nz, 1, 1e-6f);
    // At (0,2,5) with the normal +z, d = -(1·5) = -5; scaling by 3 leaves both values unchanged.
    EXPECT_NEAR(plane->d, -5, 1e-5f);
}

TEST_F(MirrorUnitTest, VisibleMirrorsAreNumberedInTheirFrame)
{
    vlx::VLUnit3DMirror* first = MakeMirror("A");
    vlx::VLUnit3DMirror* second = MakeMirror("B");
    MakeCamera("C", {0, 5, -10}, {0, 0, 0});
    // A render numbers the visible mirrors in the order they were made, starting at 1.
    ASSERT_EQ(scene.Render(), 0);
    EXPECT_EQ(first->MirrorNumber(), 1);
    EXPECT_EQ(second->MirrorNumber(), 2);
    // Each pass drew both: the stencil marks first, the surfaces after.
    const std::vector<std::pair<int, bool>> passes{{1, false}, {1, true}};
    // Each recorded pair holds a number and the pass flag; for A the number is 1, the same as its
    // MirrorNumber in this frame.
    EXPECT_EQ(ObjectOf(first)->renders, passes);
    // Hiding A leaves B as the only visible mirror, so the next render renumbers B as 1.
    first->SetFlags(first->GetFlags() & ~vlx::UNIT_VISIBLE);
    ASSERT_EQ(scene.Render(), 0);
    EXPECT_EQ(second->MirrorNumber(), 1);
    EXPECT_EQ(first->MirrorNumber(), 1) << "a hidden mirror keeps its number";
    EXPECT_EQ(ObjectOf(first)->renders.size(), 2u) << "and is not drawn";
}

TEST_F(MirrorUnitTest, SurfaceTakesItsOwnShadersRecordEvenWhenInactive)
{
    vlx::VLUnit3DMirror* mirror = MakeMirror();
    RecordingMirror* object = ObjectOf(mirror);
    // No shader has been assigned yet, so this pass records the default material.
    mirror->DrawMirrorPass(true);
    EXPECT_EQ(object->material.setFlags, 0xFFFFFFFFu) << "the default record";
    auto* shader = Make3D<vlx::VLUnitShader>("Shader", "S");
    Set(shader, "Shininess", "7");
    // Even though the shader is switched off, its material record still reaches the surface.
    shader->SetEnabled(false);
    SetOwnShader(mirror, shader);
    // Clearing makes the check below see only these two passes; no render has numbered the mirror,
    // so each pass records 0.
    object->renders.clear();
    mirror->DrawMirrorPass(false);
    mirror->DrawMirrorPass(true);
    EXPECT_EQ(object->material.shininess, 7.0f);
    EXPECT_EQ(object->material.setFlags, shader->GetMaterial()->setFlags);
    const std::vector<std::pair<int, bool>> passes{{0, false}, {0, true}};
    EXPECT_EQ(object->renders, passes);
}

TEST_F(MirrorUnitTest, MaskIsHeldWhileActive)
{
    const std::string image = WriteImage("mask.tga", Filled(4, 4, 0x80FFFFFFu));
    vlx::VLUnit3DMirror* mirror = MakeMirror();
    RecordingMirror* object = ObjectOf(mirror);
    Set(mirror, "Mask", image);
    // The mask loads as soon as it is set on an active mirror; the width of 4 matches the image
    // written above.
    ASSERT_NE(object->texture, nullptr);
    EXPECT_EQ(object->texture->GetDesc()->width, 4);
    mirror->SetEnabled(false);
    EXPECT_EQ(object->texture, nullptr);
    // Switching the unit off releases the mask texture itself, not only the mirror's pointer to
    // it.
    EXPECT_EQ(effects.liveTextures, 0);
    mirror->SetEnabled(true);
    EXPECT_NE(object->texture, nullptr);
    Set(mirror, "Mask", Engine("none.tga"));
    EXPECT_EQ(object->texture, nullptr) << "a mask that fails leaves the mirror without one";
}

// The mask is recorded as a list of paths; projects that recorded it as a
// single path read it back as well.
TEST_F(MirrorUnitTest, MaskReadsBackAsPathsAndFromOlderSinglePathFiles)
{
    const std::string image = WriteImage("mask.tga", Filled(4, 4, 0x80FFFFFFu));
    vlx::VLUnit3DMirror* mirror = MakeMirror("Masked");
    Set(mirror, "Mask", image);
    ASSERT_EQ(serialize.BeginSave(Engine("p.vlx"), 0, true), 0);
    ASSERT_EQ(factory->SaveUnits(0), 0);
    ASSERT_EQ(serialize.Close(), 0);
    const std::string saved = dir.Read("p.vlx");
    std::string uid(8, '\0');
    // Spells the mask attribute's uid as 8 bytes, low byte first, so that its first occurrence in
    // the saved file can be found.
    for (int i = 0; i < 8; ++i) uid[std::size_t(i)] = char(vlx::VLUnit3DMirror::kMaskUid >> (8 * i) & 0xFF);
    const std::size_t at = saved.find(uid);
    ASSERT_NE(at, std::string::npos);
    ASSERT_LE(at + 12, saved.size());
    // The 4 bytes after the uid hold the type under which the attribute was recorded.
    EXPECT_EQ(saved.substr(at + 8, 4), std::string("\x0A\0\0\0", 4)) << "recorded as paths";

    for (char type : {char(vlx::ATTRIBUTE_PATHS), char(vlx::ATTRIBUTE_PATH)}) {
        std::string file = saved;
        // Overwrites only the low byte of the recorded type and writes the copy under a new name.
        file[at + 8] = type;
        dir.Write("retyped.vlx", file);
        // Releasing and re-initialising the factory at level 2 clears the units, so the mirror
        // found after the load comes from this file.
        factory->Release(2);
        factory->Init(2);
        ASSERT_EQ(serialize.Open(Engine("retyped.vlx"), 0), 0);
        ASSERT_EQ(factory->LoadUnits(false, 0), 0);
        serialize.Close();
        vlx::IVLUnit* found = nullptr;
        factory->FindUnit("Masked", nullptr, &found);
        auto* loaded = dynamic_cast<vlx::VLUnit3DMirror*>(found);
        ASSERT_NE(loaded, nullptr) << int(type);
        EXPECT_EQ(Text(loaded, "Mask"), image) << "recorded as type " << int(type);
        EXPECT_NE(ObjectOf(loaded)->texture, nullptr) << int(type);
    }
}

TEST_F(MirrorUnitTest, PicksInsideItsRectangle)
{
    vlx::VLUnit3DMirror* mirror = MakeMirror();
    SetValues(mirror, "Size~X~Y", {"2", "4"});
    SetValues(mirror, "Position~X~Y~Z", {"1", "0", "0.5"});
    SetValues(mirror, "Rotation~X~Y~Z", {"0", "20", "0"});
    vlx::VLUnit* camera = MakeCamera("C", {0, 8, -3}, {0, 0, 0});
    struct Case {
        VLVector3 local;
        bool hit;
    } cases[] = {{{0.9f, 0, 1.9f}, true}, {{-0.9f, 0, -1.9f}, true}, {{1.1f, 0, 0}, false}, {{0, 0, 2.2f}, false}};
    for (const Case& c : cases) {
        float distance = -1;
        EXPECT_EQ(PickAt(mirror, camera, c.local, &distance), c.hit) << c.local.x << "," << c.local.z;
        if (c.hit) {
            EXPECT_GT(distance, 5.0f) << "the camera stands about 8.5 away";
        }
    }
}

// The pick meets the mirror only on the segment the camera sees: a mirror
// behind the camera or past its far clip lies on the pick's line, not on it;
// and a size that is no number holds no point.
TEST_F(MirrorUnitTest, PicksOnlyWhatTheCameraSees)
{
    vlx::VLUnit3DMirror* mirror = MakeMirror();
    SetValues(mirror, "Size~X~Y", {"4", "4"});
    // A quarter turn about x makes the plane's normal +z, so the mirror faces the camera along z.
    SetValues(mirror, "Rotation~X~Y~Z", {"90", "0", "0"}); // facing the camera along z
    vlx::VLUnit* camera = MakeCamera("C", {0, 0, -10}, {0, 0, 0});
    const int centre[2] = {400, 300};
    const struct {
        const char* what;
        float z;
        bool hit;
    } cases[] = {{"ahead", 0, true},           {"at the far clip", 989, true}, {"behind the camera", -20, false},
                 {"past the far clip", 2000, false}};
    for (const auto& c : cases) {
        SetValues(mirror, "Position~X~Y~Z", {"0", "0", std::to_string(c.z)});
        float distance = -1;
        EXPECT_EQ(mirror->Pick(centre, &distance, camera), c.hit) << c.what;
        if (c.hit) {
            // The camera stands at z = -10, so a mirror at z is z + 10 along the ray; at 989 the
            // hit is 999 away.
            EXPECT_NEAR(distance, c.z + 10, 1e-2f) << c.what;
        }
    }
    SetValues(mirror, "Position~X~Y~Z", {"0", "0", "0"});
    // Both signs of NaN are tried, and the pick must fail both at the centre and off to the side;
    // a null distance pointer is also allowed.
    for (float x : {std::nanf(""), -std::nanf("")}) {
        factory->SetAttributeElement(mirror->GetIndex(), Attr(mirror, "Size~X~Y"), 0, &x);
        ASSERT_TRUE(std::isnan(mirror->Size()[0]));
        EXPECT_FALSE(mirror->Pick(centre, nullptr, camera)) << x;
        const int aside[2] = {780, 300};
        EXPECT_FALSE(mirror->Pick(aside, nullptr, camera)) << x;
    }
}

// The scene keeps the nearest of the units hit, so a mirror's hit must carry a distance.
TEST_F(MirrorUnitTest, TheScenePicksAMirrorUnderThePoint)
{
    vlx::VLUnit3DMirror* mirror = MakeMirror();
    SetValues(mirror, "Size~X~Y", {"2", "2"});
    vlx::VLUnit* camera = MakeCamera("C", {0, 8, -3}, {0, 0, 0});
    ASSERT_EQ(scene.Render(), 0);
    vlx::VLVector3 centre;
    vlx::VLMatrix4 m;
    mirror->GetWorldMatrix(&m);
    // The mirror's origin is the centre of its quad, so its projected pixel lies on the mirror.
    vlx::TransformPoint(m, {0, 0, 0}, centre);
    const float p[3] = {centre.x, centre.y, centre.z};
    int screen[2];
    dynamic_cast<vlx::VLUnitCamera*>(camera)->ProjectToScreen(p, screen);
    vlx::IVLUnit* picked = nullptr;
    // The scene compares distances to choose among the units hit, so this only picks the mirror if
    // the mirror reports a distance.
    EXPECT_EQ(scene.PickUnit(screen, &picked, nullptr), 0);
    EXPECT_EQ(picked, mirror);
}

TEST_F(MirrorUnitTest, WithoutA3DModuleItNeitherDrawsNorPicks)
{
    // With the module refusing, the unit is still created but holds no mirror object.
    module3D.refuse = true;
    vlx::VLUnit3DMirror* orphan = MakeMirror("Orphan");
    ASSERT_NE(orphan, nullptr);
    EXPECT_EQ(orphan->Mirror(), nullptr);
    MakeCamera("C", {0, 5, -10}, {0, 0, 0});
    const int point[2] = {320, 240};
    float distance = 0;
    EXPECT_FALSE(orphan->Pick(point, &distance, nullptr));
    // Drawing, resizing and a full render must all complete without a mirror object.
    EXPECT_EQ(orphan->DrawMirrorPass(true), 0);
    SetValues(orphan, "Size~X~Y", {"2", "2"});
    ASSERT_EQ(scene.Render(), 0);
}

} // namespace
