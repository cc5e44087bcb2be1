// A start folder without the standard shaders: the first draw that needs one
// says so in the log, once.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "support/FakeCore.h"
#include "support/OffscreenGLDevice.h"
#include "support/RecordingLog.h"
#include "vlx/VLMath.h"
#include "vlx/VLRenderStates.h"

namespace {

using namespace vlx;

class NoShaderFilesHost : public VLD3DHost {
public:
    using VLD3DHost::VLD3DHost;
    bool ReadFile(const std::string&, std::vector<char>*) override { return false; }
    std::string StartDirectory() override { return "C:\\game\\"; }
    void Sleep(unsigned) override {}
};

struct Vertex {
    float x, y, z;
    float nx, ny, nz;
    u32 colour;
    float u, v;
};

TEST(VLD3DShaderSetTest, AMissingStandardShaderIsLoggedOnceWhenADrawNeedsIt)
{
    vlxtest::FakeCore core;
    vlxtest::RecordingLog log;
    core.Add(&log);
    vlxtest::OffscreenGLDevice gl;
    if (!gl.Open(&core, std::make_unique<NoShaderFilesHost>(&core), 16, true)) GTEST_SKIP() << gl.WhyNot();
    VLD3D* device = gl.Device();
    gl.LookAlongZ();
    const VLMatrix4 world;
    device->SetTransform(VL_TRANSFORM_WORLD, &world.m);
    const std::string line = "Standard shader C:\\game\\shaders\\vsstd.vlvs could not be loaded";
    EXPECT_EQ(log.CountStarting(line), 0u) << "nothing is said before a draw needs the shader";

    const Vertex vertices[3] = {{-1, -1, 5, 0, 0, -1, 0xFFFFFFFFu, 0, 0},
                                {0, 1, 5, 0, 0, -1, 0xFFFFFFFFu, 0, 0},
                                {1, -1, 5, 0, 0, -1, 0xFFFFFFFFu, 0, 0}};
    const u16 indices[3] = {0, 1, 2};
    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_EQ(device->BeginScene(0), 0);
        VLRenderStates rs;
        rs.textureCount = 0;
        ASSERT_EQ(device->SetRenderStates(&rs), 0);
        device->SetTexture(0, nullptr);
        device->DrawIndexedUser(indices, 3, vertices, 3, sizeof(Vertex));
        device->EndScene();
    }
    EXPECT_EQ(log.CountStarting(line), 1u);
    gl.Close();
}

} // namespace
