#pragma once
// Mesh units drawn by the real graphic device on the offscreen OpenGL backend
// through the scene manager, in a square screen whose viewport is the whole
// screen, dressed in a small checker; frames are compared with reviewed
// images in golden/ (llvmpipe renders deterministically). A test never writes
// a golden image: on a mismatch the image drawn goes to the temporary folder
// for review.
#include <string>
#include <vector>
#include "MeshUnitFixture.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/OffscreenGLDevice.h"
#include "tests/support/ShaderSourceHost.h"
#include "units3d/VLUnitLight.h"

namespace vlxtest {

class MeshGLFixture : public MeshUnitFixture {
protected:
    explicit MeshGLFixture(int size) : size_(size) {}

    void SetUp() override
    {
        // A test's own shaders are read from its folder before the standard set.
        if (!gl_.Open(&core, std::make_unique<ShaderSourceHost>(&core, dir.Path()), size_, true))
            GTEST_SKIP() << gl_.WhyNot();
        const vlx::VLRect4 whole = {0, 0, size_, size_};
        gl_.Device()->SetViewport(&whole);
        frontDevice = gl_.Module();
        MeshUnitFixture::SetUp();
        WriteImage("checker.tga", Checker());
    }
    void TearDown() override
    {
        if (frontDevice) MeshUnitFixture::TearDown();
        gl_.Close();
    }

    static TestImage Checker()
    {
        TestImage image{8, 8, std::vector<vlx::u32>(64)};
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                image.pixels[std::size_t(y) * 8 + x] = (x / 2 + y / 2) % 2 ? 0xFFC08040u : 0xFFF0F0F0u;
        return image;
    }
    vlx::VLUnitMesh* Dressed(vlx::VLUnitMesh* mesh)
    {
        Set(mesh, "Textures", Engine("checker.tga"));
        return mesh;
    }
    // A light that casts shadows, with a dim ambient.
    vlx::VLUnitLight* MakeSun(vlx::VLVector3 at)
    {
        vlx::VLUnitLight* light = Make3D<vlx::VLUnitLight>("Light", "Sun");
        light->SetPosition(&at);
        Set(light, "Ambient", "ff303030");
        Set(light, "Range", "100");
        Set(light, "ShadowCaster", "true");
        return light;
    }
    // A thin slab of the cube, side by side units, just under y = 0.
    vlx::VLUnitMesh* MakeFloor(float side)
    {
        vlx::VLUnitMesh* floor = Dressed(MakeMesh("Floor"));
        const vlx::VLVector3 slab{side, 0.1f, side}, under{0, -0.1f, 0};
        floor->SetScale(&slab);
        floor->SetPosition(&under);
        return floor;
    }
    // Shadow volumes darken only what a receiving material marked in the stencil.
    void ReceiveShadows(vlx::VLUnitMesh* floor)
    {
        vlx::VLUnit* receiver = Make3D<vlx::VLUnit>("Shader", "Receiver");
        Set(receiver, "ShadowReceiver", "true");
        Set(floor, "Shader", std::to_string(receiver->GetIndex()));
    }
    // The bending cube with its shadow volume, of the shadow type given.
    vlx::VLUnitMesh* MakeBender(const char* shadowType)
    {
        vlx::VLUnitMesh* cube = Make3D<vlx::VLUnitMesh>("Mesh", "Bender");
        Set(cube, "ShadowType~None~Spot~Volumetric~Auto", shadowType);
        Set(cube, "Mesh", Engine("shadowed.vlmesh"));
        Set(cube, "Animations", Engine("bend.vlanim"));
        return Dressed(cube);
    }
    std::vector<vlx::u32> Draw(float dt)
    {
        Frame(dt);
        scene.Render();
        return gl_.Capture();
    }
    void ExpectGolden(const std::vector<vlx::u32>& pixels, const std::string& name) const
    {
        GoldenImage::Expect(pixels, size_, std::string(VELMORA_SOURCE_DIR) + "/Startup/units3d/tests/golden/", name);
    }
    static int Grey(vlx::u32 p) { return int((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) / 3; }

    OffscreenGLDevice gl_;

private:
    const int size_;
};

} // namespace vlxtest
