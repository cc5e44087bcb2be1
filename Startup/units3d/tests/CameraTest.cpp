// The camera: view, projection and viewport reaching the device, the view
// volume, screen points turned into rays and 3D points into screen points,
// the orthographic mode, and its listing with the scene manager.
#include <cmath>
#include "Units3DFixture.h"

namespace {

using namespace vlxtest;
using vlx::VLUnitCamera;
using vlx::VLVector3;

class CameraTest : public Units3DFixture {
protected:
    // A camera at (0, 0, -10) looking at the origin.
    VLUnitCamera* Standard(const std::string& name = "C") { return MakeCamera(name, {0, 0, -10}, {0, 0, 0}); }
    static bool Inside(const vlx::VLFrustum& f, const VLVector3& p)
    {
        for (const vlx::VLPlane& plane : f.planes)
            if (plane.nx * p.x + plane.ny * p.y + plane.nz * p.z + plane.d > 1e-3f) return false;
        return true;
    }
    static VLVector3 Corner(const vlx::VLFrustum& f, int a, int b)
    {
        VLVector3 out;
        EXPECT_TRUE(vlx::IntersectThreePlanes(f.planes[vlx::VLFrustum::FAR_PLANE], f.planes[a], f.planes[b], out));
        return out;
    }
    static void ExpectNear(const VLVector3& a, const VLVector3& b, float tolerance)
    {
        EXPECT_NEAR(a.x, b.x, tolerance);
        EXPECT_NEAR(a.y, b.y, tolerance);
        EXPECT_NEAR(a.z, b.z, tolerance);
    }
    static void ExpectMatrix(const vlx::VLMatrix4& a, const vlx::VLMatrix4& b)
    {
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], 1e-5f) << "element " << i;
    }
};

TEST_F(CameraTest, MatricesAndViewportReachTheDeviceOnceEach)
{
    VLUnitCamera* camera = Standard();
    ExpectMatrix(*camera->GetViewMatrix(), vlx::LookAtMatrix({0, 0, -10}, {0, 0, 0}, {0, 1, 0}));
    ExpectMatrix(*camera->GetProjectionMatrix(), vlx::PerspectiveMatrix(0.7853982f, 800.0f / 600.0f, 1, 1000));
    device3D.calls3D.clear();
    camera->InvalidateAll();
    camera->UpdateMatrices();
    EXPECT_EQ(device3D.calls3D,
              (std::vector<std::string>{"SetTransform 1", "SetTransform 0", "SetViewport 0,0,800,600"}));
    ExpectMatrix(device3D.transforms[vlx::VL_TRANSFORM_VIEW], *camera->GetViewMatrix());
    ExpectMatrix(device3D.transforms[vlx::VL_TRANSFORM_PROJECTION], *camera->GetProjectionMatrix());
    device3D.calls3D.clear();
    camera->UpdateMatrices();
    EXPECT_TRUE(device3D.calls3D.empty());

    // Only what changed goes again; the replaceable mark changes nothing.
    camera->SetReplaceable(false);
    camera->UpdateMatrices();
    EXPECT_TRUE(device3D.calls3D.empty());
    Set(camera, "FOV", "1");
    camera->UpdateMatrices();
    EXPECT_EQ(device3D.calls3D, (std::vector<std::string>{"SetTransform 1"}));
    device3D.calls3D.clear();
    camera->InvalidateProjection();
    camera->UpdateMatrices();
    EXPECT_EQ(device3D.calls3D, (std::vector<std::string>{"SetViewport 0,0,800,600"}));
}

TEST_F(CameraTest, ViewportAttributeAndDefaultViewport)
{
    VLUnitCamera* camera = Standard();
    EXPECT_TRUE(camera->CoversScreen());
    SetValues(camera, "Viewport~Left~Top~Right~Bottom", {"10", "20", "410", "320"});
    const vlx::VLRect4& own = *camera->GetViewportRect();
    EXPECT_EQ(std::vector<int>(own, own + 4), (std::vector<int>{10, 20, 410, 320}));
    EXPECT_FALSE(camera->CoversScreen());
    // An empty rectangle returns to the graphic manager's default viewport,
    // which the camera then follows.
    SetValues(camera, "Viewport~Left~Top~Right~Bottom", {"10", "20", "10", "320"});
    EXPECT_EQ(std::vector<int>(own, own + 4), (std::vector<int>{0, 0, 800, 600}));
    EXPECT_TRUE(camera->CoversScreen());
    camera->UpdateMatrices();
    graphic.SetDefaultViewport({0, 0, 400, 300});
    device3D.calls3D.clear();
    camera->UpdateMatrices();
    EXPECT_EQ(device3D.calls3D, (std::vector<std::string>{"SetViewport 0,0,400,300"}));
    EXPECT_FALSE(camera->CoversScreen());
}

TEST_F(CameraTest, TheFrustumHoldsWhatTheCameraSees)
{
    VLUnitCamera* camera = Standard();
    const vlx::VLFrustum& f = *camera->GetFrustum();
    for (const vlx::VLPlane& plane : f.planes)
        EXPECT_NEAR(plane.nx * plane.nx + plane.ny * plane.ny + plane.nz * plane.nz, 1.0f, 1e-4f);
    const struct {
        VLVector3 point;
        bool inside;
    } table[] = {
        {{0, 0, 0}, true},          // the target
        {{0, 0, -10.5f}, false},    // behind the eye
        {{0, 0, -9.5f}, false},     // nearer than the near plane
        {{0, 0, 989}, true},        // just before the far plane
        {{0, 0, 991}, false},       // beyond it
        {{50, 0, 0}, false},        // outside to the right
        {{0, 4, 0}, true},          // within the vertical half-angle (tan 22.5 * 10 = 4.14)
        {{0, 4.3f, 0}, false},
    };
    for (const auto& row : table) EXPECT_EQ(Inside(f, row.point), row.inside) << row.point.x << "," << row.point.y << "," << row.point.z;
    // Near plane at distance 1 from the eye, far plane at 1000.
    EXPECT_NEAR(f.planes[vlx::VLFrustum::NEAR_PLANE].d, -9.0f, 1e-3f);
    EXPECT_NEAR(f.planes[vlx::VLFrustum::FAR_PLANE].d, -990.0f, 1e-1f);
    // The box holds the eye and every far corner, and nothing more.
    const VLVector3 corners[5] = {
        f.origin,
        Corner(f, vlx::VLFrustum::TOP_PLANE, vlx::VLFrustum::LEFT_PLANE),
        Corner(f, vlx::VLFrustum::TOP_PLANE, vlx::VLFrustum::RIGHT_PLANE),
        Corner(f, vlx::VLFrustum::BOTTOM_PLANE, vlx::VLFrustum::LEFT_PLANE),
        Corner(f, vlx::VLFrustum::BOTTOM_PLANE, vlx::VLFrustum::RIGHT_PLANE),
    };
    vlx::VLBox expected{corners[0].x, corners[0].y, corners[0].z, corners[0].x, corners[0].y, corners[0].z};
    for (const VLVector3& c : corners) vlx::ExpandBox(expected, c);
    EXPECT_NEAR(f.box.minX, expected.minX, 1e-2f);
    EXPECT_NEAR(f.box.maxX, expected.maxX, 1e-2f);
    EXPECT_NEAR(f.box.minY, expected.minY, 1e-2f);
    EXPECT_NEAR(f.box.maxY, expected.maxY, 1e-2f);
    EXPECT_NEAR(f.box.minZ, -10.0f, 1e-3f);
    EXPECT_NEAR(f.box.maxZ, 990.0f, 1e-1f);
    // The far top-left corner, 1000 from the eye: x = -1000 tan(22.5) * 4/3, y = +1000 tan(22.5).
    const float half = 1000.0f * std::tan(0.7853982f / 2);
    ExpectNear(corners[1], {-half * 4 / 3, half, 990}, 0.1f);
}

TEST_F(CameraTest, ScreenPointsAndRaysRoundTrip)
{
    VLUnitCamera* camera = Standard();
    const vlx::VLFrustum& f = *camera->GetFrustum();
    for (float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        const float s[2] = {scale, scale};
        graphic.SetScale2D(s);
        // The target projects onto the centre of the back buffer over the 2D scale.
        vlx::VLProjectedPoint centre;
        const VLVector3 target{0, 0, 0};
        camera->ProjectToScreen(&target, &centre);
        EXPECT_EQ(centre.x, vlx::RoundToInt(400 / scale));
        EXPECT_EQ(centre.y, vlx::RoundToInt(300 / scale));
        EXPECT_GT(centre.depth, 0.0f);
        EXPECT_LT(centre.depth, 1.0f);

        // The screen's corners end on the far plane's corners.
        vlx::VLSegment ray;
        const int topLeft[2] = {0, 0};
        camera->ScreenToRay(topLeft, &ray);
        ExpectNear({ray.toX, ray.toY, ray.toZ}, Corner(f, vlx::VLFrustum::TOP_PLANE, vlx::VLFrustum::LEFT_PLANE), 0.05f);
        ExpectNear({ray.fromX, ray.fromY, ray.fromZ}, {0, 0, -10}, 1e-4f);
        const int bottomRight[2] = {vlx::RoundToInt(800 / scale), vlx::RoundToInt(600 / scale)};
        camera->ScreenToRay(bottomRight, &ray);
        ExpectNear({ray.toX, ray.toY, ray.toZ}, Corner(f, vlx::VLFrustum::BOTTOM_PLANE, vlx::VLFrustum::RIGHT_PLANE),
                   0.05f);

        // A point anywhere on the ray through a screen point projects back onto it.
        const int points[][2] = {{0, 0}, {100, 50}, {200, 150}, {399, 299}, {37, 280}};
        for (const auto& p : points) {
            camera->ScreenToRay(p, &ray);
            for (float t : {0.01f, 0.5f, 1.0f}) {
                const VLVector3 onRay{ray.fromX + t * (ray.toX - ray.fromX), ray.fromY + t * (ray.toY - ray.fromY),
                                      ray.fromZ + t * (ray.toZ - ray.fromZ)};
                vlx::VLProjectedPoint back;
                camera->ProjectToScreen(&onRay, &back);
                EXPECT_NEAR(back.x, p[0], 1) << p[0] << "," << p[1] << " t " << t;
                EXPECT_NEAR(back.y, p[1], 1) << p[0] << "," << p[1] << " t " << t;
            }
        }
    }
}

TEST_F(CameraTest, OrthographicCamerasShowTheBufferInWorldUnits)
{
    device3D.mode.width = 1024;
    device3D.mode.height = 768;
    VLUnitCamera* camera = Standard();
    Set(camera, "Orthogonal", "true");
    EXPECT_TRUE(camera->IsOrthogonal());
    ExpectMatrix(*camera->GetProjectionMatrix(), vlx::OrthoMatrix(1024, 768, 1, 1000));
    // The buffer's edges lie 512 and 384 world units from the axis.
    const struct {
        VLVector3 point;
        int x, y;
    } table[] = {
        {{0, 0, 0}, 512, 384}, {{-512, 384, 0}, 0, 0}, {{512, -384, 50}, 1024, 768}, {{256, 0, 0}, 768, 384}};
    for (const auto& row : table) {
        vlx::VLProjectedPoint out;
        camera->ProjectToScreen(&row.point, &out);
        EXPECT_EQ(out.x, row.x);
        EXPECT_EQ(out.y, row.y);
    }
    // Rays run parallel to the view, from the screen point's place.
    vlx::VLSegment ray;
    const int point[2] = {768, 0};
    camera->ScreenToRay(point, &ray);
    EXPECT_NEAR(ray.fromX, 256, 1e-2f);
    EXPECT_NEAR(ray.fromY, 384, 1e-2f);
    EXPECT_NEAR(ray.fromZ, -10, 1e-3f);
    EXPECT_NEAR(ray.toX, 256, 1e-2f);
    EXPECT_NEAR(ray.toY, 384, 1e-2f);
    EXPECT_NEAR(ray.toZ, 990, 1e-1f);
    // The ortho scale widens the view.
    camera->SetOrthoScale(2);
    ExpectMatrix(*camera->GetProjectionMatrix(), vlx::OrthoMatrix(2048, 1536, 1, 1000));
}

TEST_F(CameraTest, AutoClipAndDegenerateValuesKeepUsableMatrices)
{
    VLUnitCamera* camera = Standard();
    camera->SetAutoClipRange(5, 50);
    ExpectMatrix(*camera->GetProjectionMatrix(), vlx::PerspectiveMatrix(0.7853982f, 800.0f / 600.0f, 1, 1000));
    Set(camera, "AutoClip", "true");
    ExpectMatrix(*camera->GetProjectionMatrix(), vlx::PerspectiveMatrix(0.7853982f, 800.0f / 600.0f, 5, 50));
    // A new near clip ("Near clip", stored by the factory as "NearClip") is
    // also the auto near until the scene narrows it again.
    Set(camera, "NearClip", "2");
    ExpectMatrix(*camera->GetProjectionMatrix(), vlx::PerspectiveMatrix(0.7853982f, 800.0f / 600.0f, 2, 50));

    // The target on the eye, the up vector along the sight, an empty clip
    // range: the last good matrices stay.
    const vlx::VLMatrix4 view = *camera->GetViewMatrix();
    const vlx::VLMatrix4 projection = *camera->GetProjectionMatrix();
    const VLVector3 eye{0, 0, -10};
    camera->SetTarget(&eye);
    SetValues(camera, "Target~X~Y~Z", {"0", "0", "0"});
    SetValues(camera, "Up~X~Y~Z", {"0", "0", "1"});
    ExpectMatrix(*camera->GetViewMatrix(), view);
    camera->SetAutoClipRange(50, 50);
    ExpectMatrix(*camera->GetProjectionMatrix(), projection);
    // So do an empty screen rectangle and, for an orthographic camera, an empty screen mode.
    camera->SetAutoClipRange(5, 50);
    const vlx::VLMatrix4 perspective = *camera->GetProjectionMatrix();
    device3D.rect[2] = 0;
    camera->SetFov(1.0f);
    ExpectMatrix(*camera->GetProjectionMatrix(), perspective);
    device3D.rect[2] = 800;
    camera->SetOrthogonal(true);
    const vlx::VLMatrix4 ortho = *camera->GetProjectionMatrix();
    device3D.mode.width = device3D.mode.bufferWidth = 0;
    camera->SetOrthoScale(2);
    ExpectMatrix(*camera->GetProjectionMatrix(), ortho);
    device3D.mode.width = device3D.mode.bufferWidth = 800;
    camera->SetOrthogonal(false);
    // The rotation plays no part in a camera's view.
    SetValues(camera, "Up~X~Y~Z", {"0", "1", "0"});
    const VLVector3 turned{0, 1, 0};
    camera->SetRotation(&turned);
    ExpectMatrix(*camera->GetViewMatrix(), view);
}

TEST_F(CameraTest, ActiveCamerasAreListedWithTheSceneManager)
{
    VLUnitCamera* first = Standard("First");
    EXPECT_EQ(scene.Cameras(), (std::vector<vlx::VLSceneCamera*>{first}));
    // A second full-screen camera replaces the first, which is switched off.
    VLUnitCamera* second = Standard("Second");
    EXPECT_EQ(scene.Cameras(), (std::vector<vlx::VLSceneCamera*>{second}));
    EXPECT_FALSE(first->IsActiveCamera());
    // A camera that may not be replaced stays; a partial one joins at the back.
    second->SetReplaceable(false);
    VLUnitCamera* inset = Make3D<VLUnitCamera>("Camera", "Inset");
    SetValues(inset, "Viewport~Left~Top~Right~Bottom", {"0", "0", "200", "150"});
    Set(inset, "Active", "true");
    EXPECT_EQ(scene.Cameras(), (std::vector<vlx::VLSceneCamera*>{second, inset}));
    EXPECT_EQ(scene.GetActiveCamera(), static_cast<vlx::IVLUnitCamera*>(second));

    // The Active attribute alone decides: a disabled unit stays listed.
    second->SetEnabled(false);
    second->SetEnabled(true);
    EXPECT_EQ(scene.Cameras(), (std::vector<vlx::VLSceneCamera*>{second, inset}));
    Set(inset, "Active", "false");
    EXPECT_EQ(scene.Cameras(), (std::vector<vlx::VLSceneCamera*>{second}));
    // A closed camera leaves the list.
    second->Release();
    EXPECT_TRUE(scene.Cameras().empty());

    // The frame is drawn through the listed camera.
    VLUnitCamera* drawing = Standard("Drawing");
    device3D.calls3D.clear();
    ASSERT_EQ(scene.Render(), 0);
    EXPECT_EQ(device3D.calls3D,
              (std::vector<std::string>{"SetTransform 1", "SetTransform 0", "SetViewport 0,0,800,600"}));
    EXPECT_EQ(scene.GetCurrentCamera(), static_cast<vlx::IVLUnitCamera*>(drawing));
}

TEST_F(CameraTest, CamerasUpdateBeforeUnitsMadeBeforeThem)
{
    Make<vlx::VLUnit>(ClassIndex("Node2D"), "Node");
    Standard("Camera");
    scripts.missing.clear();
    scripts.calls.clear();
    factory->Update(0.1f);
    EXPECT_EQ(scripts.Of("OnUpdate"), (std::vector<std::string>{"Camera", "Node"}));
}

} // namespace
