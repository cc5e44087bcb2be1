// The module as the host meets it: its two exports, its module object, and
// IVLTriangulation answered through a real core that loaded the built library.
#include <gtest/gtest.h>
#include <filesystem>
#include <vector>
#include "VLTriangulationInterface.h"
#include "core/HostCore.h"
#include "support/CoreFixture.h"
#include "vlx/IVLTriangulation.h"
#include "vlx/VLModuleCreateInfo.h"
#include "vlx/VLOwnership.h"

// Declared by hand so the test can call the library's exports directly, without a core.
extern "C" vlx::IVLModuleExt* DllCreateModule(const vlx::VLModuleCreateInfo* info);
extern "C" int DllCloseModule();

namespace vlxtest {
namespace {

TEST(TriangulationModuleTest, ExportsMakeOneModuleObjectAnsweringOnlyTheTriangulation)
{
    const vlx::VLModuleCreateInfo info{nullptr, nullptr};
    vlx::IVLModuleExt* module = DllCreateModule(&info);
    ASSERT_NE(module, nullptr);
    // A second create must return the same object.
    EXPECT_EQ(DllCreateModule(&info), module);
    EXPECT_EQ(module->GetModuleId(), 0x004245B444B7760Cull);
    EXPECT_EQ(module->GetOrder(), 0);
    EXPECT_TRUE(vlx::PassesOwnershipCheck(module->GetModuleKey()));
    // Every start-up stage the test tries, 0 to 5, reports 0.
    for (int stage = 0; stage <= 5; ++stage) EXPECT_EQ(module->Init(stage), 0);

    void* out = nullptr;
    const vlx::u64 triangulation = 0x005D22F7E34FADF0ull;
    // 0 means answered; the pointer written is the IVLTriangulation part of the object, which need
    // not equal the module pointer, hence the cast.
    EXPECT_EQ(module->QueryInterface(&triangulation, &out), 0);
    EXPECT_EQ(out, static_cast<vlx::IVLTriangulation*>(vlx::VLTriangulationInterface::Instance()));
    const vlx::u64 other = vlx::VLID_IVLCore;
    // Preset to something non-null to show that a refusal clears it; 2 is the no-interface code.
    out = module;
    EXPECT_EQ(module->QueryInterface(&other, &out), 2);
    EXPECT_EQ(out, nullptr);

    EXPECT_EQ(DllCloseModule(), 0);
    // After closing, the singleton must report no object, and a second close must still succeed.
    EXPECT_EQ(vlx::VLTriangulationInterface::Instance(), nullptr);
    EXPECT_EQ(DllCloseModule(), 0);
}

class TriangulationThroughCoreTest : public CoreFixture {};

TEST_F(TriangulationThroughCoreTest, AreaOutlinesReachTheLoadedModule)
{
    namespace fs = std::filesystem;
    // The built library is copied into the fixture's modules directory before StartCore, so the
    // core finds and loads it.
    fs::create_directories(fs::path(dir_.Path()) / "modules");
    fs::copy_file(fs::path(VELMORA_BIN_DIR) / "modules" / "VLTriangulation.so",
                  fs::path(dir_.Path()) / "modules" / "VLTriangulation.so");
    StartCore();
    vlx::IVLTriangulation* triangulation = vlx::HostQuery<vlx::IVLTriangulation>();
    ASSERT_NE(triangulation, nullptr);

    const std::vector<vlx::VLPos2D> square{{0, 0}, {80, 0}, {80, 60}, {0, 60}};
    std::vector<vlx::VLPos2D> triangles;
    EXPECT_EQ(triangulation->Triangulate(&square, &triangles), 0);
    EXPECT_EQ(triangles.size(), 6u);
    const std::vector<vlx::VLPos2D> clockwise(square.rbegin(), square.rend());
    // Reversed, the square runs clockwise and fails the outline check, which returns 1 before the
    // output is written, so the vector keeps the 6 points of the last call.
    EXPECT_EQ(triangulation->Triangulate(&clockwise, &triangles), 1);
    EXPECT_EQ(triangles.size(), 6u);
}

} // namespace
} // namespace vlxtest
