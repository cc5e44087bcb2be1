// The 3D unit base: the built-in classes and what they answer, the world
// matrix with and without a 3D object, values handed to the object and read
// back from it, auto-clip spheres and the script methods.
#include <cmath>
#include <cstring>
#include "Units3DFixture.h"
#include "units3d/VLUnitDisplay3D.h"
#include "units3d/VLUnitLight.h"
#include "vlx/IVLUnitCamera.h"
#include "vlx/IVLUnitDisplay3D.h"
#include "vlx/IVLUnitShader.h"

namespace {

using namespace vlxtest;
using vlx::VLUnit3D;
using vlx::VLVector3;

class Unit3DTest : public Units3DFixture {};

void ExpectNear(const VLVector3& a, const VLVector3& b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST_F(Unit3DTest, ClassesTakeTheirPlacesAndAnswerTheirInterfaces)
{
    const struct {
        const char* name;
        const char* parent;
        bool in3D;
        vlx::u64 uid;
        std::vector<vlx::u64> answers;
        std::vector<vlx::u64> refuses;
    } table[] = {
        {"Unit3D", "Unit", true, 0x001BFA31A4A1E5E8ull, {vlx::VLID_IVLUnit3D}, {vlx::VLID_IVLUnitDisplay3D}},
        {"Display3D", "Unit3D", true, 0x00440A9C1D3082F8ull, {vlx::VLID_IVLUnit3D, vlx::VLID_IVLUnitDisplay3D},
         {vlx::VLID_IVLUnitCamera}},
        {"Camera", "Unit3D", true, 0x00316AFAD437A05Cull, {vlx::VLID_IVLUnit3D, vlx::VLID_IVLUnitCamera},
         {vlx::VLID_IVLUnitDisplay3D}},
        {"Light", "Unit3D", true, 0x003C1C111C8F207Cull, {vlx::VLID_IVLUnit3D}, {vlx::VLID_IVLUnitCamera}},
        {"Node3D", "Unit3D", true, 0x0012F0A7FBA0B654ull, {vlx::VLID_IVLUnit3D}, {vlx::VLID_IVLUnitDisplay3D}},
        {"Shadow", "Unit", false, 0x003B41811ED86786ull, {}, {vlx::VLID_IVLUnit3D}},
        {"Shader", "Unit", false, 0x001BF2CDD8F931F4ull, {vlx::VLID_IVLUnitShader}, {vlx::VLID_IVLUnit3D}},
        {"ShadowSpot", "Unit", false, 0x0013E187EC1F7CBEull, {}, {vlx::VLID_IVLUnit3D}},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        const int classIndex = classes.at(row.name);
        ASSERT_GE(classIndex, 0);
        const vlx::SUnitClassEntry* cls = factory->GetClass(classIndex);
        EXPECT_EQ(cls->uid, row.uid);
        EXPECT_EQ(cls->parentIndex, factory->FindClassByName(row.parent));
        vlx::VLUnit* unit = Make<vlx::VLUnit>(classIndex, row.name);
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(*unit->GetClassUid(), row.uid);
        EXPECT_EQ((unit->GetFlags() & vlx::UNIT_3D) != 0, row.in3D);
        for (vlx::u64 id : row.answers) {
            void* face = nullptr;
            EXPECT_EQ(unit->QueryInterface(&id, &face), 0) << std::hex << id;
            EXPECT_NE(face, nullptr);
        }
        for (vlx::u64 id : row.refuses) {
            void* face = nullptr;
            EXPECT_NE(unit->QueryInterface(&id, &face), 0) << std::hex << id;
        }
    }
    // The built-in order: "Unit3D" right after "Unit", "Display3D" and "Camera" next.
    EXPECT_EQ(classes.at("Unit3D"), 1);
    EXPECT_EQ(classes.at("Display3D"), 2);
    EXPECT_EQ(classes.at("Camera"), 3);
}

TEST_F(Unit3DTest, WithoutObjectTheWorldMatrixIsBuiltFromTheValues)
{
    VLUnit3D* unit = Make3D("Unit3D");
    const VLVector3 position{5, 0, 0}, scale{-1, 1, 1}, rotation{0, 0, vlx::VL_HALF_PI};
    unit->SetPosition(&position);
    unit->SetScale(&scale);
    vlx::VLMatrix4 m;
    unit->GetWorldMatrix(&m);
    EXPECT_FLOAT_EQ(m.m[12], -5.0f);
    EXPECT_FLOAT_EQ(m.m[13], 0.0f);
    unit->SetRotation(&rotation);
    const vlx::VLMatrix4 expected = vlx::BuildWorldMatrix(rotation, position, scale);
    EXPECT_EQ(std::memcmp(unit->GetWorldMatrix(&m), &expected, sizeof m), 0);

    // Values set by name land in the same fields.
    SetValues(unit, "Position~X~Y~Z", {"1", "2", "3"});
    ExpectNear(*unit->GetPosition(), {1, 2, 3});
    // Without a 3D object a world matrix is ignored.
    vlx::VLMatrix4 moved;
    moved.m[12] = 40;
    unit->SetWorldMatrix(&moved);
    ExpectNear(*unit->GetPosition(), {1, 2, 3});
    ExpectNear(*unit->GetRotation(), rotation);
}

TEST_F(Unit3DTest, ValuesReachTheObjectAndComeBackWithoutEcho)
{
    auto* light = Make3D<vlx::VLUnitLight>("Light", "L");
    ASSERT_EQ(device3D.lights.size(), 1u);
    RecordingLight* object = device3D.lights[0];
    const VLVector3 position{1, 2, 3}, rotation{0.5f, 0, 0}, scale{2, 2, 2};
    light->SetPosition(&position);
    light->SetRotation(&rotation);
    light->SetScale(&scale);
    ExpectNear(object->position, position);
    ExpectNear(object->rotation, rotation);
    ExpectNear(object->scale, scale);

    // The object's matrix is the world matrix; a matrix set through the unit
    // comes back as position and rotation, never as scale.
    vlx::VLMatrix4 m;
    light->GetWorldMatrix(&m);
    EXPECT_EQ(std::memcmp(&m, &object->matrix, sizeof m), 0);
    const vlx::VLMatrix4 placed = vlx::BuildWorldMatrix({0, 0.25f, 0}, {7, 8, 9}, {1, 1, 1});
    light->SetWorldMatrix(&placed);
    ExpectNear(*light->GetPosition(), {7, 8, 9});
    ExpectNear(*light->GetRotation(), {0, 0.25f, 0});
    ExpectNear(*light->GetScale(), scale);

    // An object that tells its owner of every move (as the device's objects
    // do) is not answered while the unit itself pushes, and a move of its own
    // comes back into the unit without being pushed again.
    object->onMoved = [light] { light->SyncFromObject(); };
    const int sends = object->positionSends;
    const VLVector3 next{4, 5, 6};
    light->SetPosition(&next);
    EXPECT_EQ(object->positionSends, sends + 1);
    ExpectNear(*light->GetPosition(), next);
    object->position = {-1, -2, -3};
    object->scale = {3, 3, 3};
    light->SyncFromObject();
    ExpectNear(*light->GetPosition(), {-1, -2, -3});
    ExpectNear(*light->GetScale(), {3, 3, 3});
    EXPECT_EQ(object->positionSends, sends + 1);
    object->onMoved = nullptr;
}

TEST_F(Unit3DTest, VisibleUnitsNarrowTheAutoClipRange)
{
    vlx::VLUnitCamera* camera = MakeCamera("C", {0, 0, 0}, {0, 0, 1});
    ASSERT_NE(camera, nullptr);
    Set(camera, "AutoClip", "true");
    // The camera is a 3D unit too; its own position would pin the near plane.
    Set(camera, "AutoClipped", "false");
    VLUnit3D* near = Make3D("Unit3D", "Near");
    VLUnit3D* far = Make3D("Unit3D", "Far");
    VLUnit3D* ignored = Make3D("Unit3D", "Ignored");
    const VLVector3 p1{0, 0, 10}, p2{0, 0, 50}, p3{0, 0, 500};
    near->SetPosition(&p1);
    far->SetPosition(&p2);
    ignored->SetPosition(&p3);
    Set(ignored, "AutoClipped", "false");
    ASSERT_EQ(scene.Render(), 0);
    const vlx::VLMatrix4 expected = vlx::PerspectiveMatrix(camera->GetFov(), 800.0f / 600.0f, 10 * 0.9090909f, 55.0f);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(camera->GetProjectionMatrix()->m[i], expected.m[i], 1e-3f) << i;

    // Hidden units take no part either.
    far->SetEnabled(false);
    ASSERT_EQ(scene.Render(), 0);
    const vlx::VLMatrix4 single = vlx::PerspectiveMatrix(camera->GetFov(), 800.0f / 600.0f, 9.090909f, 11.0f);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(camera->GetProjectionMatrix()->m[i], single.m[i], 1e-3f) << i;
}

// A unit placed at no number or at an infinity bounds nothing, whether it is
// collected before the unit that stays or after it: the range is the other
// unit's, and with no other unit the camera's own.
TEST_F(Unit3DTest, AUnitAtNoNumberOrAnInfinityIsLeftOutOfTheAutoClip)
{
    const float nan = std::nanf("");
    const float inf = INFINITY;
    const struct {
        const char* name;
        VLVector3 place;
    } places[] = {
        {"NaN", {nan, 0, 10}},       {"all NaN", {nan, nan, nan}}, {"+inf", {0, 0, inf}},
        {"-inf", {-inf, 0, 10}},     {"inf - inf", {inf, -inf, 10}},
    };
    vlx::VLUnitCamera* camera = MakeAutoClipCamera();
    ASSERT_NE(camera, nullptr);
    for (const auto& row : places) {
        for (bool first : {true, false}) {
            SCOPED_TRACE(std::string(row.name) + (first ? ", collected first" : ", collected last"));
            VLUnit3D* wild = first ? Make3D("Unit3D", "Wild") : nullptr;
            VLUnit3D* kept = Make3D("Unit3D", "Kept");
            if (!first) wild = Make3D("Unit3D", "Wild");
            const VLVector3 at{0, 0, 20};
            kept->SetPosition(&at);
            wild->SetPosition(&row.place);
            ExpectAutoClipAround(camera, 20, 0);
            kept->SetEnabled(false);
            ASSERT_EQ(scene.Render(), 0);
            const vlx::VLMatrix4 own = vlx::PerspectiveMatrix(camera->GetFov(), 800.0f / 600.0f, 1.0f, 1000.0f);
            for (int i = 0; i < 16; ++i) EXPECT_NEAR(camera->GetProjectionMatrix()->m[i], own.m[i], 1e-3f) << i;
            wild->SetEnabled(false);
        }
    }
}

TEST_F(Unit3DTest, ScriptMethodsReportWhyAUnitCannotFollowAMesh)
{
    // A mesh unit without any mesh file loaded.
    vlx::VLUnit* mesh = Make<vlx::VLUnit>(ClassIndex("Mesh"), "M");
    ASSERT_NE(mesh, nullptr);
    VLUnit3D* node = Make3D("Node3D", "N");
    VLUnit3D* other = Make3D("Unit3D", "O");
    lua_State* L = ScriptFor(node);
    const struct {
        std::string code;
        std::string report;
    } table[] = {
        {"u.AttachToMesh(M)", "Invalid number of arguments"},
        {"u.AttachToMesh(O, 'Head')", "First parameter is not a mesh unit"},
        {"u.AttachToMesh(M, 'Head')", "Impossible to attach unit to the mesh (no loaded mesh file ?)"},
    };
    lua.PushUnit(L, mesh->GetIndex());
    lua_setglobal(L, "M");
    lua.PushUnit(L, other->GetIndex());
    lua_setglobal(L, "O");
    for (const auto& row : table) {
        SCOPED_TRACE(row.code);
        reports.clear();
        EXPECT_EQ(Run(L, row.code), "");
        EXPECT_TRUE(Reported(row.report));
    }
    reports.clear();
    EXPECT_EQ(Run(L, "u.DetachFromMesh()"), "");
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(node->GetAttachedMesh(), nullptr);
    EXPECT_EQ(node->AttachToMesh(mesh, "Head"), 1);
}

} // namespace
