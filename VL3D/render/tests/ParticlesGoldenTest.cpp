// Two ParticleEmitter units drawn through the 3D module's pool and renderer
// by the real graphic device on the offscreen OpenGL backend, seen by a
// Camera unit: opaque untextured particles that fade from orange to a
// transparent yellow while gravity bends their stream, and alpha-blended
// particles textured with a round spark. The generator is seeded, so the
// frame is compared with the reviewed image in golden/ (llvmpipe renders
// deterministically). A test never writes a golden image: on a mismatch the
// image drawn goes to the temporary folder for review.
#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include "VL3D.h"
#include "VL3DInterface.h"
#include "core/VLRandomGenerator.h"
#include "resources/VLImageUtils.h"
#include "resources/VLResources.h"
#include "scene/VLGraphic.h"
#include "scene/VLSceneManager.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/VL3DObjects.h"
#include "units3d/RegisterUnits3D.h"
#include "units3d/tests/UnitsGLFixture.h"
#include "units3d/VLUnitCamera.h"
#include "units3d/VLUnitParticleEmitter.h"

namespace {

using namespace vlx;
using namespace vlxtest;

constexpr int kSize = 64;

class ParticlesGolden : public UnitsGLFixture {
protected:
    void SetUp() override
    {
        if (!OpenScreen(kSize)) return;
        core.Add(&imageUtils_);
        core.Add(&resources_);
        core.Add(&graphic_);
        core.Add(&scene_);
        RegisterUnits3D();
        UnitsFixture::SetUp();
        resources_.Init(0);
        resources_.Init(1);
        resources_.Init(2);
        for (int stage = 0; stage < 3; ++stage) graphic_.Init(stage);
        scene_.Init(0);
        scene_.Init(3);
        // The 3D module's objects, made here as its exports would make them.
        module_ = vlxtest::MakeVL3DObjects(&core, true);
        core.Add(module_);
        module_->Init(1);
        module_->Init(2);
        camera_ = Make<VLUnitCamera>("Camera", "Eye");
        const VLVector3 eye{0, 0, -8}, target{0, 0, 0};
        camera_->SetPosition(&eye);
        camera_->SetTarget(&target);
        Set(camera_, "Active", "true");
    }
    void TearDown() override
    {
        if (module_) {
            UnitsFixture::TearDown();
            module_->Release(3);
            resources_.Release(3);
            vlxtest::DeleteVL3DObjects(module_);
            scene_.Release(3);
            graphic_.Release(3);
        }
        RandomSeed(1);
        gl_.Close();
    }
    void Values(VLUnit* unit, const std::string& attribute, const std::vector<std::string>& values)
    {
        for (std::size_t i = 0; i < values.size(); ++i)
            factory->SetAttributeFromText(unit->GetIndex(), Attr(unit, attribute), int(i), values[i], false);
    }
    // An 8 x 8 white spark whose alpha falls off from its centre.
    std::string WriteSpark()
    {
        TestImage spark{8, 8, std::vector<u32>(64)};
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const float d = std::hypot(x - 3.5f, y - 3.5f) / 4.0f;
                const u32 alpha = d >= 1 ? 0 : u32((1 - d) * 255);
                spark.pixels[std::size_t(y) * 8 + x] = alpha << 24 | 0xFFFFFFu;
            }
        TgaOptions options;
        options.depth = 32;
        options.topDown = true;
        dir.Write("spark.tga", MakeTga(spark, options));
        return Engine("spark.tga");
    }
    std::vector<u32> Frame(const std::vector<VLUnitParticleEmitter*>& emitters)
    {
        camera_->InvalidateAll();
        camera_->UpdateMatrices();
        EXPECT_EQ(device_->BeginScene(0), 0);
        device_->Clear();
        for (VLUnitParticleEmitter* e : emitters) e->Draw();
        device_->EndScene();
        return gl_.Capture();
    }

    VLImageUtils imageUtils_;
    VLResources resources_;
    VLGraphic graphic_;
    VLSceneManager scene_;
    VL3DInterface* module_ = nullptr;
    VLUnitCamera* camera_ = nullptr;
};

TEST_F(ParticlesGolden, FadingStreamAndTexturedSparks)
{
    RandomSeed(2024);
    auto* stream = Make<VLUnitParticleEmitter>("ParticleEmitter", "Stream");
    Values(stream, "Position~X~Y~Z", {"-1.5", "-2", "0"});
    Values(stream, "PartDirection~X~Y~Z", {"0.6", "2.5", "0"});
    Values(stream, "PartDirectionDelta~X~Y~Z", {"0.6", "0.6", "0"});
    Values(stream, "Gravity~X~Y~Z", {"0", "-1.5", "0"});
    Values(stream, "PartSize~X~Y", {"0.4", "0.4"});
    Values(stream, "PartSizeChange~X~Y", {"-0.2", "-0.2"});
    Set(stream, "PartsPerSec", "12");
    Set(stream, "PartLifetime", "2");
    Set(stream, "PartColor", "ffff4000");
    Set(stream, "PartColorFinal", "00ffff00");

    auto* sparks = Make<VLUnitParticleEmitter>("ParticleEmitter", "Sparks");
    Values(sparks, "Position~X~Y~Z", {"1.8", "0.5", "0"});
    Values(sparks, "PositionDelta~X~Y~Z", {"2", "3", "0"});
    Values(sparks, "PartSize~X~Y", {"1", "1"});
    Values(sparks, "PartSizeDelta~X~Y", {"0.6", "0.6"});
    Set(sparks, "PartsPerSec", "6");
    Set(sparks, "PartLifetime", "1.5");
    Set(sparks, "FadeInTime", "0.3");
    Set(sparks, "PartColor", "ff80c0ff");
    Set(sparks, "PartColorFinal", "ff80c0ff");
    Set(sparks, "AlphaBlend", "true");
    Set(sparks, "StartTime", "1");
    Set(sparks, "Image", WriteSpark());
    ASSERT_NE(sparks->Texture(), nullptr);

    for (int i = 0; i < 45; ++i) {
        stream->Update(1.0f / 30);
        sparks->Update(1.0f / 30);
    }
    ASSERT_FALSE(stream->Particles().empty());
    ASSERT_FALSE(sparks->Particles().empty());
    const std::vector<u32> pixels = Frame({stream, sparks});
    GoldenImage::Expect(pixels, kSize, std::string(VELMORA_SOURCE_DIR) + "/VL3D/render/tests/golden/",
                        "particles_stream_and_sparks");

    // The opaque stream is drawn with its start colour near its source: red over green.
    int orange = 0;
    for (u32 p : pixels) orange += (p >> 16 & 0xFF) > 200 && (p >> 8 & 0xFF) < 160 && (p & 0xFF) < 60;
    EXPECT_GT(orange, 0);
}

} // namespace
