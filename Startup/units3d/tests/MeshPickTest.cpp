// Ray picks against a mesh unit's triangles and world box, and 3D units that
// follow a joint of a mesh unit.
#include "MeshUnitFixture.h"
#include <cmath>
#include "units3d/VLUnitLight.h"

namespace {

using namespace vlxtest;
using vlx::VLVector3;

class MeshPickTest : public MeshUnitFixture {};

TEST_F(MeshPickTest, RaysMeetTheCubeInBothDirectionsAndTheNearestWhenAsked)
{
    vlx::VLUnitMesh* mesh = MakeMesh("M");
    const VLVector3 at{0, 0, 10};
    mesh->SetPosition(&at);
    const struct {
        VLVector3 origin, direction;
        bool nearest;
        int result;
        float hitZ;
    } table[] = {
        {{0.1f, 0.3f, 0}, {0, 0, 1}, true, 0, 9.5f},     // in front: the near face
        {{0.1f, 0.3f, 20}, {0, 0, 1}, true, 0, 10.5f},   // behind the origin: still the nearer face
        {{0.1f, 0.3f, 10.2f}, {0, 1, 0}, true, 0, 10.2f}, // from inside, along y: a cap
        {{3, 0.3f, 0}, {0, 0, 1}, true, 4, 0.0f},        // beside the cube
        {{0, 0, 0}, {0, 0, 1}, true, 0, 9.5f},           // through the diagonal two triangles of a face share
        {{0.5f, 0.5f, 0}, {0, 0, 1}, true, 0, 9.5f},     // along an edge of the cube
    };
    for (const auto& row : table) {
        VLVector3 hit{0, 0, 0};
        vlx::s32 triangle = -1;
        EXPECT_EQ(mesh->IntersectRay(&row.origin, &row.direction, &hit, &triangle, row.nearest), row.result);
        if (row.result == 0) {
            EXPECT_NEAR(hit.z, row.hitZ, 1e-5f);
            EXPECT_GE(triangle, 0);
        }
    }
    // Without a hit output the nearest mode stops at the first triangle met, as the first-hit mode does.
    const VLVector3 from{0.1f, 0.3f, 20}, along{0, 0, 1};
    vlx::s32 first = -1, firstNearest = -1, nearest = -1;
    VLVector3 hit;
    mesh->IntersectRay(&from, &along, &hit, &first, false);
    mesh->IntersectRay(&from, &along, nullptr, &firstNearest, true);
    mesh->IntersectRay(&from, &along, &hit, &nearest, true);
    EXPECT_EQ(firstNearest, first);
    EXPECT_NE(nearest, first);
    Set(mesh, "Mesh", "");
    EXPECT_EQ(mesh->IntersectRay(&from, &along, &hit, nullptr, true), 1);
}

TEST_F(MeshPickTest, RaysMeetTheCubeWhereItWasMovedAfterAPick)
{
    vlx::VLUnitMesh* mesh = MakeMesh("M");
    const VLVector3 from{0.1f, 0.3f, 0}, along{0, 0, 1};
    auto nearestZ = [&] {
        VLVector3 hit{0, 0, 0};
        EXPECT_EQ(mesh->IntersectRay(&from, &along, &hit, nullptr, true), 0);
        return hit.z;
    };
    const VLVector3 first{0, 0, 10}, second{0, 0, 20};
    mesh->SetPosition(&first);
    EXPECT_NEAR(nearestZ(), 9.5f, 1e-5f);
    mesh->SetPosition(&second);
    EXPECT_NEAR(nearestZ(), 19.5f, 1e-5f);
    const vlx::VLMatrix4 placed = vlx::BuildWorldMatrix({0, 0, 0}, {0, 0, 30}, {2, 2, 2});
    mesh->SetWorldMatrix(&placed);
    EXPECT_NEAR(nearestZ(), 29.0f, 1e-5f);
}

TEST_F(MeshPickTest, PicksThroughTheCameraOrderNearerMeshesFirst)
{
    MakeCamera("Eye", {0, 0.5f, -10}, {0, 0.5f, 0});
    vlx::VLUnitMesh* nearMesh = MakeMesh("Near");
    vlx::VLUnitMesh* farMesh = MakeMesh("Far");
    const VLVector3 behind{0, 0, 10};
    farMesh->SetPosition(&behind);
    const int centre[2] = {400, 300}, corner[2] = {5, 5};
    float nearDistance = 0, farDistance = 0;
    EXPECT_TRUE(nearMesh->Pick(centre, &nearDistance, nullptr));
    EXPECT_TRUE(farMesh->Pick(centre, &farDistance, nullptr));
    EXPECT_LT(nearDistance, farDistance);
    EXPECT_FALSE(nearMesh->Pick(corner, nullptr, nullptr));

}

// A camera looking straight down has no view until its Up leaves the line
// of sight; its picks must turn with the view each Up write brings.
TEST_F(MeshPickTest, APickFollowsTheViewThatANewUpGives)
{
    vlx::VLUnitCamera* camera = MakeCamera("Above", {0, 10, 0}, {0, 0, 0});
    vlx::VLUnitMesh* mesh = MakeMesh();
    SetValues(camera, "Up~X~Y~Z", {"0", "0", "1"});
    const int centre[2] = {400, 300};
    float distance = 0;
    EXPECT_TRUE(mesh->Pick(centre, &distance, camera));
    EXPECT_GT(distance, 9.0f);
    EXPECT_LT(distance, 10.0f);
    // Off the centre: the pick ray through the point where the camera now
    // shows a point passes through that point.
    const VLVector3 aside{3, 0, 1};
    const float shown[3] = {aside.x, aside.y, aside.z};
    for (const std::vector<std::string>& up : {std::vector<std::string>{"1", "0", "0"}, {"0", "0", "-1"}, {"-1", "0", "1"}}) {
        SetValues(camera, "Up~X~Y~Z", up);
        int screen[2];
        camera->ProjectToScreen(shown, screen);
        vlx::VLSegment ray;
        camera->ScreenToRay(screen, &ray);
        const float t = (ray.fromY - aside.y) / (ray.fromY - ray.toY);
        EXPECT_NEAR(ray.fromX + t * (ray.toX - ray.fromX), aside.x, 0.05f) << "Up " << up[0] << "," << up[2];
        EXPECT_NEAR(ray.fromZ + t * (ray.toZ - ray.fromZ), aside.z, 0.05f) << "Up " << up[0] << "," << up[2];
    }
}

TEST_F(MeshPickTest, AttachedUnitsFollowTheJointWhileTheirAttributesStay)
{
    vlx::VLUnitMesh* mesh = MakeMesh("M", {"bend.vlanim"});
    const VLVector3 at{2, 0, 0};
    mesh->SetPosition(&at);
    vlx::VLUnitLight* lamp = Make3D<vlx::VLUnitLight>("Light", "L");
    ASSERT_NE(lamp->DeviceLight(), nullptr);
    RecordingLight* light = meshDevice.lights.back();
    EXPECT_EQ(lamp->AttachToMesh(static_cast<vlx::VLUnit*>(mesh), "Nowhere"), 4);
    EXPECT_EQ(lamp->AttachedMeshIndex(), -1);
    ASSERT_EQ(lamp->AttachToMesh(static_cast<vlx::VLUnit*>(mesh), "Tip"), 0);
    EXPECT_EQ(lamp->GetAttachedMesh(), static_cast<vlx::IVLUnitMesh*>(mesh));

    vlx::VLAnimationParams once;
    once.loop = 1;
    once.transition = 0;
    mesh->SetAnimation(0, &once);
    for (int f = 0; f < 4; ++f) Frame(0.25f);
    // "Tip" lies 0.5 above the mesh's origin and has made the bend's quarter turn about z.
    const vlx::VLVector3 quarter = vlx::MatrixToEuler(vlx::MatrixFromQuaternion({0, 0, 0.70710677f, 0.70710677f}));
    EXPECT_NEAR(light->position.x, 2.0f, 1e-4f);
    EXPECT_NEAR(light->position.y, 0.5f, 1e-4f);
    EXPECT_NEAR(light->rotation.z, quarter.z, 1e-3f);
    EXPECT_NEAR(std::fabs(quarter.z), vlx::VL_PI / 2, 1e-3f);
    EXPECT_EQ(lamp->GetPosition()->x, 0.0f);

    // Gone mesh: the light keeps its last place.
    mesh->SetEnabled(false);
    Frame(0.25f);
    EXPECT_NEAR(light->position.x, 2.0f, 1e-4f);
    // Detached, it no longer follows the mesh.
    lamp->DetachFromMesh();
    mesh->SetEnabled(true);
    const VLVector3 away{5, 0, 0};
    mesh->SetPosition(&away);
    Frame(0.25f);
    EXPECT_EQ(lamp->GetAttachedMesh(), nullptr);
    EXPECT_NEAR(light->position.x, 2.0f, 1e-4f);
}

// A closed mesh's slot taken by a new mesh: the follower does not follow the newcomer.
TEST_F(MeshPickTest, AFollowerOfAClosedMeshFollowsNoMeshMadeInItsSlot)
{
    vlx::VLUnitMesh* mesh = MakeMesh("M", {"bend.vlanim"});
    vlx::VLUnitLight* lamp = Make3D<vlx::VLUnitLight>("Light", "L");
    ASSERT_NE(lamp->DeviceLight(), nullptr);
    RecordingLight* light = meshDevice.lights.back();
    ASSERT_EQ(lamp->AttachToMesh(static_cast<vlx::VLUnit*>(mesh), "Tip"), 0);
    Frame(0.25f);
    EXPECT_NEAR(light->position.y, 0.5f, 1e-4f);
    const int slot = mesh->GetIndex();
    mesh->ReleaseTableReference();
    // The unit table reuses a slot only once it holds enough units.
    for (int i = 0; i < 40; ++i) Make3D("Node3D", "Filler" + std::to_string(i));
    vlx::VLUnitMesh* newcomer = nullptr;
    for (int i = 0; i < 200 && !newcomer; ++i) {
        vlx::VLUnitMesh* made = MakeMesh("N" + std::to_string(i), {"bend.vlanim"});
        if (made->GetIndex() == slot) newcomer = made;
        else made->ReleaseTableReference();
    }
    ASSERT_NE(newcomer, nullptr);
    const VLVector3 away{5, 0, 0};
    newcomer->SetPosition(&away);
    Frame(0.25f);
    EXPECT_EQ(lamp->GetAttachedMesh(), nullptr);
    EXPECT_NEAR(light->position.x, 0.0f, 1e-4f);
    EXPECT_NEAR(light->position.y, 0.5f, 1e-4f);
}

TEST_F(MeshPickTest, ScriptAttachReportsAnUnknownNode)
{
    vlx::VLUnitMesh* mesh = MakeMesh("M");
    vlx::VLUnit3D* node = Make3D("Node3D", "N");
    lua_State* L = ScriptFor(node);
    lua.PushUnit(L, mesh->GetIndex());
    lua_setglobal(L, "M");
    EXPECT_EQ(Run(L, "u.AttachToMesh(M, 'Nowhere')"), "");
    EXPECT_TRUE(Reported("Mesh node not found"));
    reports.clear();
    EXPECT_EQ(Run(L, "u.AttachToMesh(M, 'Root')"), "");
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(node->AttachedMeshIndex(), mesh->GetIndex());
}

} // namespace
