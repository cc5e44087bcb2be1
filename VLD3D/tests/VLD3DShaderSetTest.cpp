// A start folder without the standard shaders: the first draw that needs one
// says so in the log, once for each file, vertex and pixel shaders alike.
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

// A host whose every file read fails, so each standard shader is missing. The start folder it
// reports is the path the log message names, and Sleep returns at once.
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

TEST(VLD3DShaderSetTest, EachMissingStandardShaderIsLoggedOnceWhenADrawNeedsIt)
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
    // Counts the log lines that begin with the message for one file under the start folder's
    // shaders folder, so a second report of the same file would raise the count above 1.
    const auto named = [&](const char* file) {
        return log.CountStarting(std::string("Standard shader C:\\game\\shaders\\") + file + " could not be loaded");
    };
    EXPECT_EQ(named("vsstd.vlvs"), 0u) << "nothing is said before a draw needs the shader";

    // Three white vertices at z 5 with normals along minus z, laid out as Vertex is (position,
    // normal, colour, u and v), drawn as one indexed triangle.
    const Vertex vertices[3] = {{-1, -1, 5, 0, 0, -1, 0xFFFFFFFFu, 0, 0},
                                {0, 1, 5, 0, 0, -1, 0xFFFFFFFFu, 0, 0},
                                {1, -1, 5, 0, 0, -1, 0xFFFFFFFFu, 0, 0}};
    const u16 indices[3] = {0, 1, 2};
    // Each row's draws, twice over, need the files named so far and these.
    struct Row {
        VLShaderVariant variant;
        std::vector<const char*> files;
    } rows[] = {
        {VL_SHADER_STANDARD, {"vsstd.vlvs", "psnotext.vlps"}},
        {VL_SHADER_NORMAL_MAP, {"psstd.vlps"}},
        {VL_SHADER_SHADOW_VOLUME, {"vsvolshadow.vlvs"}},
    };
    // Gathers the files of every row so far, so after each row all earlier files must still be
    // counted exactly once, and later draws must not report them again.
    std::vector<const char*> files;
    for (const Row& row : rows) {
        files.insert(files.end(), row.files.begin(), row.files.end());
        // Two frames for each variant: the second frame's draws need the same shaders and must add
        // no new line.
        for (int frame = 0; frame < 2; ++frame) {
            ASSERT_EQ(device->BeginScene(0), 0);
            VLRenderStates rs;
            rs.textureCount = 0;
            rs.shaderVariant = row.variant;
            ASSERT_EQ(device->SetRenderStates(&rs), 0);
            device->SetTexture(0, nullptr);
            device->DrawIndexedUser(indices, 3, vertices, 3, sizeof(Vertex));
            device->EndScene();
        }
        for (const char* file : files) EXPECT_EQ(named(file), 1u) << file << " after variant " << row.variant;
    }
    // Four files are named in all, so the log must hold exactly four standard shader lines and no
    // other line starting that way.
    EXPECT_EQ(log.CountStarting("Standard shader "), files.size());
    gl.Close();
}

} // namespace
