// The device's own host services on the recording backend, reaching the
// host's real resource manager, graphic manager and scene manager through the
// core: video memory runs short, a texture creation is refused, the device is
// lost and reset, a render target is switched.
#include <gtest/gtest.h>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>
#include "VLD3D.h"
#include "VLD3DInterface.h"
#include "VLD3DTexture.h"
#include "core/VLProperties.h"
#include "platform/d9/DxtDecoder.h"
#include "platform/d9/fake/FakeFactory.h"
#include "resources/VLResourceTexture.h"
#include "resources/VLResourceTextureProducer.h"
#include "resources/VLResources.h"
#include "scene/VLGraphic.h"
#include "scene/VLSceneManager.h"
#include "support/FakeCore.h"
#include "support/TempDir.h"
#include "vlx/IVLImageReader.h"
#include "vlx/IVLResource.h"
#include "vlx/IVLTexture.h"
#include "vlx/IVLModuleExt.h"
#include "vlx/VLModuleCreateInfo.h"

extern "C" vlx::IVLModuleExt* DllCreateModule(const vlx::VLModuleCreateInfo* info);
extern "C" int DllCloseModule();

namespace {

using namespace vlx;
using d9::FakeScript;

constexpr u32 kMB = 1048576;

// A run-time resource registered with the cache, as render textures are.
class RunTimeResource : public IVLResource {
public:
    explicit RunTimeResource(int type) : type_(type) {}
    int QueryInterface(const u64*, void** out) override
    {
        *out = nullptr;
        return VL_NOINTERFACE;
    }
    int AddRef() override { return 1; }
    int Release() override { return 1; }
    int Unload() override
    {
        ++unloads;
        return 0;
    }
    int GetIndex() override { return index_; }
    int SetIndex(int index) override
    {
        index_ = index;
        return 0;
    }
    int GetType() override { return type_; }
    bool IsManaged() override { return false; }
    void* GetData() override { return nullptr; }
    int Restore() override { return 0; }
    bool TakeRestoredFlag() override { return false; }

    int unloads = 0;

private:
    int type_;
    int index_ = -1;
};

// The real managers, noting the calls the device makes on them.
class NotingResources : public VLResources {
public:
    int FreeResourcesOfType(int type) override
    {
        calls.push_back("FreeResourcesOfType " + std::to_string(type));
        return VLResources::FreeResourcesOfType(type);
    }
    int UnloadResourcesOfType(int type) override
    {
        calls.push_back("UnloadResourcesOfType " + std::to_string(type));
        return VLResources::UnloadResourcesOfType(type);
    }
    std::vector<std::string> calls;
};

class NotingGraphic : public VLGraphic {
public:
    int ClearTextureCache() override
    {
        ++clears;
        return VLGraphic::ClearTextureCache();
    }
    int clears = 0;
};

class NotingScene : public VLSceneManager {
public:
    // The real one recomputes the cameras of a loaded project, which these tests have not.
    int RefreshCameras() override
    {
        ++refreshes;
        return 0;
    }
    int refreshes = 0;
};

class VLD3DHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("XDG_CONFIG_HOME", config_.Path().c_str(), 1);
        core_.Add(&resources_);
        core_.Add(&graphic_);
        core_.Add(&scene_);
        script_ = std::make_shared<FakeScript>();
        device_ = std::make_unique<VLD3D>(&core_);
        std::shared_ptr<FakeScript> script = script_;
        device_->SetFactoryMaker([script](void*) { return d9::CreateFakeFactory(script); });
        device_->GetSettings().fullscreen = false;
        for (RunTimeResource* r : {&texture1_, &sound_, &texture2_}) resources_.AddUnmanagedResource(r);
    }
    void TearDown() override { device_.reset(); }

    IVLTexture* MakeTexture(int width, int height, int renderTarget = 0)
    {
        VLTextureDesc desc;
        desc.width = width;
        desc.height = height;
        desc.format = VL_TEXTURE_ARGB;
        desc.renderTarget = renderTarget;
        IVLTexture* texture = nullptr;
        device_->CreateTexture(&desc, &texture);
        return texture;
    }

    RunTimeResource texture1_{VL_RESOURCE_VIDEO};
    RunTimeResource sound_{VL_RESOURCE_SOUND};
    RunTimeResource texture2_{VL_RESOURCE_VIDEO};
    vlxtest::TempDir config_;
    vlxtest::FakeCore core_;
    NotingResources resources_;
    NotingGraphic graphic_;
    NotingScene scene_;
    std::shared_ptr<FakeScript> script_;
    std::unique_ptr<VLD3D> device_;
};

TEST_F(VLD3DHostTest, MemoryLimitFreesTheLeastRecentlyUsedTexturesOfTheCache)
{
    script_->budget = 64 * kMB;
    ASSERT_EQ(device_->CreateDevice(), 0);
    // Room under the limit is 16 MB: 12 MB more needs texture memory freed,
    // one texture at a time until the cache has none left to free.
    device_->GetSettings().memoryLimit = 16;
    EXPECT_EQ(device_->EnsureVideoMemory(12 * kMB), 0);
    EXPECT_EQ(texture1_.unloads, 1);
    EXPECT_EQ(texture2_.unloads, 1);
    EXPECT_EQ(sound_.unloads, 0);

    // Without a limit and with room to spare nothing more is asked.
    device_->GetSettings().memoryLimit = 0;
    EXPECT_EQ(device_->EnsureVideoMemory(1 * kMB), 0);
    EXPECT_EQ(texture1_.unloads, 1);
}

TEST_F(VLD3DHostTest, RefusedCreationsResetsAndTargetSwitchesReachTheManagers)
{
    ASSERT_EQ(device_->CreateDevice(), 0);
    script_->outOfMemoryTextures = 1;
    IVLTexture* texture = MakeTexture(64, 64);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(resources_.calls, std::vector<std::string>{"FreeResourcesOfType 0"});
    texture->Release();

    // A lost device unloads every texture resource before its reset and
    // makes the graphic manager forget its stage textures after it.
    resources_.calls.clear();
    script_->lostCalls = 1;
    EXPECT_EQ(device_->BeginScene(0), 1);
    EXPECT_EQ(device_->BeginScene(0), 1);
    EXPECT_EQ(resources_.calls, std::vector<std::string>{"UnloadResourcesOfType 0"});
    EXPECT_EQ(texture1_.unloads, 1);
    EXPECT_EQ(texture2_.unloads, 1);
    EXPECT_EQ(sound_.unloads, 0);
    EXPECT_EQ(graphic_.clears, 1);

    IVLTexture* target = MakeTexture(32, 32, 1);
    ASSERT_NE(target, nullptr);
    ASSERT_EQ(device_->SetRenderTarget(target), 0);
    ASSERT_EQ(device_->SetRenderTarget(nullptr), 0);
    EXPECT_EQ(scene_.refreshes, 2);
    target->Release();
}

// One DXT1 image of 8 x 4 pixels: two blocks of different colours, the
// second with a transparent texel.
class DxtReader : public IVLImageReader {
public:
    const std::vector<u8> blocks = {0x00, 0xF8, 0x1F, 0x00, 0x00, 0x00, 0x00, 0x00,
                                    0x1F, 0x00, 0xE0, 0x07, 0x03, 0x55, 0x55, 0x55};
    int QueryInterface(const u64* id, void** out) override
    {
        if (AnswerInterface<IVLImageReader>(id, out, this)) return 0;
        *out = nullptr;
        return VL_NOINTERFACE;
    }
    int Open(const std::string&, VLReaderHandle* out) override
    {
        *out = this;
        return 0;
    }
    int Close(VLReaderHandle) override { return 0; }
    int Read(VLReaderHandle, void* buffer, u32 size) override
    {
        if (size != blocks.size()) return 1;
        std::copy(blocks.begin(), blocks.end(), static_cast<u8*>(buffer));
        return 0;
    }
    bool AcceptsExtension(const std::string&) override { return true; }
    int GetImageInfo(VLReaderHandle, VLImageInfo* out) override
    {
        out->format = VL_TEXTURE_DXT1;
        out->width = 8;
        out->height = 4;
        out->byteSize = u32(blocks.size());
        out->hasAlpha = true;
        return 0;
    }
};

// A device that cannot sample DXT: the module object answers the decompressor
// and the image becomes a 32-bit texture holding the decoded pixels.
TEST_F(VLD3DHostTest, CompressedImagesBecome32BitTexturesOnADeviceWithoutDxt)
{
    script_->dxt = false;
    ASSERT_EQ(device_->CreateDevice(), 0);
    EXPECT_EQ(device_->GetCapabilities() & VL_CAPS_DXT, 0);
    VLD3DInterface module(&core_, nullptr);
    core_.Add(&module);
    DxtReader reader;
    VLResourceTextureProducer producer;
    producer.GetSettings().hitDataMode = VL_HIT_DATA_PIXELS;
    IVLResource* out = nullptr;
    bool managed = false;
    u32 size = 0;
    ASSERT_EQ(producer.Produce("a.dds", &reader, &out, &managed, &size), 0);
    auto* texture = dynamic_cast<VLResourceTexture*>(out);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetDesc()->format, VL_TEXTURE_ARGB);
    auto* deviceTexture = static_cast<VLD3DTexture*>(texture->DeviceTexture());
    d9::SurfaceDesc desc;
    ASSERT_EQ(deviceTexture->Texture()->GetLevelDesc(0, &desc), d9::D3D_OK);
    EXPECT_EQ(desc.format, d9::FMT_A8R8G8B8);
    std::vector<u8> expected(8 * 4 * 4);
    ASSERT_TRUE(d9::DxtDecoder::Decode(d9::FMT_DXT1, reader.blocks.data(), 16, 16, 8, 4, expected.data(), 32));
    const u8* kept = nullptr;
    s32 rowLength = 0;
    texture->GetHitData(&kept, &rowLength);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(rowLength, 8);
    EXPECT_EQ(std::vector<u8>(kept, kept + expected.size()), expected);
    EXPECT_NE(expected[4 * 4 + 3], expected[3]);
    texture->Release();

}

// The loader closes a module whose stage 2 failed without a Release 3: the
// device object goes with it, and the project's properties keep the device's
// settings without pointing into the object or calling it.
TEST(VLD3DModuleClosing, AfterAFailedStageTwoLeavesNoDeviceObjectAndNoRowIntoIt)
{
    vlxtest::TempDir config;
    setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
    vlxtest::FakeCore core;
    VLProperties properties;
    core.Add(&properties);
    const VLModuleCreateInfo info{&core, nullptr};
    IVLModuleExt* module = DllCreateModule(&info);
    ASSERT_NE(module, nullptr);
    ASSERT_EQ(module->Init(0), 0);
    VLD3D* device = VLD3D::Instance();
    ASSERT_NE(device, nullptr);
    auto script = std::make_shared<FakeScript>();
    script->createDeviceResults = {d9::E_FAIL, d9::E_FAIL};
    device->SetFactoryMaker([script](void*) { return d9::CreateFakeFactory(script); });
    device->GetSettings().fullscreen = false;
    EXPECT_EQ(module->Init(2), 1);
    const std::size_t rows = properties.GetDescriptors().size();
    EXPECT_EQ(rows, 14u);

    DllCloseModule();
    EXPECT_EQ(VLD3D::Instance(), nullptr);
    EXPECT_EQ(script->liveObjects, 0);
    const std::vector<VLPropertyDesc> left = properties.GetDescriptors();
    EXPECT_EQ(left.size(), rows) << "the values stay for the project's next save";
    for (const VLPropertyDesc& row : left) {
        EXPECT_EQ(row.value, nullptr) << row.key;
        EXPECT_EQ(row.updater, nullptr) << row.key;
    }
}

} // namespace
