// The module object through the module protocol: its singletons, its id and
// order, the services it looks up, and the readers it enters with the host's
// resource manager at Init 2.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include "VL3D.h"
#include "VL3DAnimationProducer.h"
#include "VL3DBlendshapeProducer.h"
#include "VL3DFileReaderAnimation.h"
#include "VL3DFileReaderBlendshape.h"
#include "VL3DFileReaderMesh.h"
#include "VL3DInterface.h"
#include "VL3DMeshData.h"
#include "VL3DMeshProducer.h"
#include "VLGenMeshWriter.h"
#include "VLGenSamples.h"
#include "resources/VLResources.h"
#include "tests/support/FakeCore.h"
#include "tests/support/MemoryFileSystem.h"
#include "tests/support/RecordingLog.h"
#include "tests/support/RecordingProperties.h"
#include "vlx/IVL3D.h"
#include "vlx/IVLCPU.h"
#include "vlx/IVLDecal.h"
#include "vlx/IVLMirror.h"
#include "vlx/VLCPUInfo.h"
#include "vlx/VLModuleCreateInfo.h"

// The library's two C exports, declared here so the fixture can call them directly; the last test
// resolves the same names with dlsym.
extern "C" vlx::IVLModuleExt* DllCreateModule(const vlx::VLModuleCreateInfo* info);
extern "C" int DllCloseModule();

namespace {

using namespace vlx;

// A CPU service for the core that answers only its own interface id and reports fixed feature
// flags; after the module runs Init 0 and 1, HasSSE answers true.
class SseCpu : public IVLCPU {
public:
    int QueryInterface(const u64* id, void** out) override
    {
        if (AnswerInterface<IVLCPU>(id, out, this)) return 0;
        *out = nullptr;
        return 2;
    }
    int GetCPUInfo(VLCPUInfo* out) override
    {
        *out = VLCPUInfo{2, true, true, true};
        return 0;
    }
};

class Module3D : public ::testing::Test {
protected:
    // The services go onto the core before the module is created, and the resource manager runs
    // its own Init 0 and 1 first; the module and the resource manager join the core only after
    // DllCreateModule.
    void SetUp() override
    {
        core.Add(&files);
        core.Add(&log);
        core.Add(&properties);
        core.Add(&cpu);
        resources.Init(0);
        resources.Init(1);
        info.core = &core;
        module = DllCreateModule(&info);
        ASSERT_NE(module, nullptr);
        core.Add(module);
        core.Add(&resources);
    }
    // Closing destroys the singletons the module made, so each test starts with none.
    void TearDown() override { DllCloseModule(); }

    vlxtest::FakeCore core;
    vlxtest::MemoryFileSystem files;
    vlxtest::RecordingLog log;
    vlxtest::RecordingProperties properties;
    SseCpu cpu;
    VLResources resources;
    VLModuleCreateInfo info{};
    IVLModuleExt* module = nullptr;
};

TEST_F(Module3D, MakesEachSingletonOnceAndClosesThemAll)
{
    // A second create answers the module already made rather than a new one.
    EXPECT_EQ(DllCreateModule(&info), module);
    EXPECT_EQ(module->GetModuleId(), 0x005B7EF0F246369Cull);
    EXPECT_EQ(module->GetOrder(), 0);
    EXPECT_NE(VL3DFileReaderMesh::Instance(), nullptr);
    EXPECT_NE(VL3DFileReaderAnimation::Instance(), nullptr);
    EXPECT_NE(VL3DFileReaderBlendshape::Instance(), nullptr);
    EXPECT_NE(VL3DMeshProducer::Instance(), nullptr);
    EXPECT_NE(VL3DAnimationProducer::Instance(), nullptr);
    EXPECT_NE(VL3DBlendshapeProducer::Instance(), nullptr);
    void* factory = nullptr;
    const u64 id = VLID_IVL3D;
    // The factory interface is the IVL3D base of the VL3D singleton, not a separate object.
    EXPECT_EQ(module->QueryInterface(&id, &factory), 0);
    EXPECT_EQ(factory, static_cast<IVL3D*>(VL3D::Instance()));
    DllCloseModule();
    EXPECT_EQ(VL3DInterface::Instance(), nullptr);
    EXPECT_EQ(VL3D::Instance(), nullptr);
    EXPECT_EQ(VL3DFileReaderMesh::Instance(), nullptr);
    EXPECT_EQ(VL3DMeshProducer::Instance(), nullptr);
    // Made again so that TearDown's close has a live module to close.
    module = DllCreateModule(&info);
}

TEST_F(Module3D, AnswersNoIdOfItsObjects)
{
    for (u64 id : {VLID_IVLMesh, VLID_IVLUnitMesh, VLID_IVLLog}) {
        // out starts pointing at info so the test sees that a refusal writes null into it.
        void* out = &info;
        EXPECT_EQ(module->QueryInterface(&id, &out), VL_NOINTERFACE);
        EXPECT_EQ(out, nullptr);
    }
}

// A null pointer where a result goes or an argument is read is refused, not
// written through.
TEST_F(Module3D, NullPointersAreRefused)
{
    EXPECT_EQ(DllCreateModule(nullptr), nullptr);
    void* out = &info;
    const u64 id = VLID_IVL3D;
    EXPECT_EQ(module->QueryInterface(nullptr, &out), VL_BADARGUMENT);
    EXPECT_EQ(module->QueryInterface(&id, nullptr), VL_BADARGUMENT);
    IVL3D* factory = QueryInterfaceT<IVL3D>(module);
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(factory->QueryInterface(nullptr, &out), VL_BADARGUMENT);
    EXPECT_EQ(factory->QueryInterface(&id, nullptr), VL_BADARGUMENT);
    // A valid path does not save a call whose result pointer is null.
    EXPECT_EQ(factory->CreateMesh("C:\\a\\cube.vlmesh", nullptr, 0), VL_BADARGUMENT);
    EXPECT_EQ(factory->CreateDecal(nullptr), VL_BADARGUMENT);
    EXPECT_EQ(factory->CreateMirror(nullptr), VL_BADARGUMENT);

    IVLMirror* mirror = nullptr;
    ASSERT_EQ(factory->CreateMirror(&mirror), 0);
    // SetSize refuses a null size with 1 rather than VL_BADARGUMENT.
    EXPECT_EQ(mirror->SetSize(nullptr), 1);
    EXPECT_EQ(mirror->QueryInterface(&id, nullptr), VL_BADARGUMENT);
    EXPECT_EQ(mirror->QueryInterface(nullptr, &out), VL_BADARGUMENT);
    mirror->Release();
    IVLDecal* decal = nullptr;
    ASSERT_EQ(factory->CreateDecal(&decal), 0);
    EXPECT_EQ(decal->QueryInterface(&id, nullptr), VL_BADARGUMENT);
    EXPECT_EQ(decal->QueryInterface(nullptr, &out), VL_BADARGUMENT);
    decal->Release();
}

// Init 0 and 1 leave the module holding the CPU's SSE flag and the core's resource manager, but no
// reader is entered until both the resource manager and the module have run Init 2; after that an
// extension is matched whatever its case.
TEST_F(Module3D, ReadersServeTheirExtensionsFromInitTwo)
{
    module->Init(0);
    module->Init(1);
    EXPECT_TRUE(VL3DInterface::Instance()->HasSSE());
    EXPECT_EQ(VL3DInterface::Instance()->Resources(), &resources);
    EXPECT_EQ(resources.FindReader("C:\\a\\cube.vlmesh"), nullptr);

    resources.Init(2);
    module->Init(2);
    EXPECT_EQ(resources.FindReader("C:\\a\\cube.VLMESH"), VL3DFileReaderMesh::Instance());
    EXPECT_EQ(resources.FindReader("C:\\a\\bend.vlanim"), VL3DFileReaderAnimation::Instance());
    EXPECT_EQ(resources.FindReader("C:\\a\\bulge.vlblend"), VL3DFileReaderBlendshape::Instance());

    // The producers log through the module's log and read through the file
    // chain, under the lower-cased path the cache hands them.
    const std::vector<u8> cube = vlgen::VLGenMeshWriter::WriteFlat(vlgen::VLGenSamples::SkinnedCube());
    // The files are stored under lower-cased paths, the form the resource cache passes to
    // producers; bad.vlmesh holds four bytes only.
    files.files["c:\\a\\cube.vlmesh"] = std::string(cube.begin(), cube.end());
    files.files["c:\\a\\bad.vlmesh"] = "VLMX";
    IVLResource* mesh = nullptr;
    ASSERT_EQ(resources.GetResource("C:\\a\\cube.vlmesh", VL3DMeshProducer::Instance(), nullptr, &mesh), 0);
    EXPECT_EQ(static_cast<VL3DMeshData*>(mesh)->joints.size(), 2u);
    mesh->Release();
    IVLResource* bad = nullptr;
    // The producer refuses the short file and logs it under the lower-cased path.
    EXPECT_NE(resources.GetResource("C:\\a\\bad.vlmesh", VL3DMeshProducer::Instance(), nullptr, &bad), 0);
    EXPECT_TRUE(log.Has("Not a mesh file (c:\\a\\bad.vlmesh)"));
}

TEST(Module3DLibrary, LoadsAndAnswersThroughItsTwoExports)
{
    // The built library is opened by path with RTLD_NOW, so an unresolved symbol fails here rather
    // than on a later call.
    void* library = dlopen(VELMORA_BIN_DIR "/modules/VL3D.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    typedef IVLModuleExt* (*Create)(const VLModuleCreateInfo*);
    typedef int (*Close)();
    auto create = reinterpret_cast<Create>(dlsym(library, "DllCreateModule"));
    auto close = reinterpret_cast<Close>(dlsym(library, "DllCloseModule"));
    ASSERT_NE(create, nullptr);
    ASSERT_NE(close, nullptr);
    // A core holding no services is enough for create, Init 1 and close to answer as expected.
    vlxtest::FakeCore core;
    VLModuleCreateInfo info{};
    info.core = &core;
    IVLModuleExt* loaded = create(&info);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetModuleId(), 0x005B7EF0F246369Cull);
    EXPECT_EQ(loaded->Init(1), 0);
    // The module is closed before dlclose unmaps the code that closing runs.
    EXPECT_EQ(close(), 0);
    dlclose(library);
}

} // namespace
