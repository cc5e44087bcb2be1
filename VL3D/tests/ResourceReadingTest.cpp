// The module's readers and producers under the host's resource manager: files
// found by extension through the file chain, shared by path, and every bad
// file logged at level 2 as "message (path)". The manager hands producers its
// lower-cased path, so the memory file system holds lower-case names.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "VL3DAnimationData.h"
#include "VL3DAnimationProducer.h"
#include "VL3DBlendshapeData.h"
#include "VL3DBlendshapeProducer.h"
#include "VL3DFileReaderAnimation.h"
#include "VL3DFileReaderBlendshape.h"
#include "VL3DFileReaderMesh.h"
#include "VL3DMeshData.h"
#include "VL3DMeshProducer.h"
#include "VLGenMeshWriter.h"
#include "VLGenSamples.h"
#include "resources/VLResources.h"
#include "tests/support/FakeCore.h"
#include "tests/support/MemoryFileSystem.h"
#include "tests/support/RecordingLog.h"
#include "tests/support/RecordingProperties.h"

namespace {

using namespace vlx;
using vlgen::VLGenAnimationWriter;
using vlgen::VLGenBlendshapeWriter;
using vlgen::VLGenMeshWriter;
using vlgen::VLGenSamples;
// Byte buffers as the sample writers return them; Text copies each byte into a std::string so that
// binary output can be stored as a file in the memory file system.
typedef std::vector<u8> Bytes;

std::string Text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Each test gets a fresh core, file system, log, resource manager, three readers and three
// producers, with the cube mesh, bend animation and bulge blendshape files already in place.
class ResourceReading : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The file system, log and properties are added to the core before the manager is
        // initialised and before any reader registers, so they are in place when those calls run.
        core.Add(&files);
        core.Add(&log);
        core.Add(&properties);
        resources.Init(0);
        resources.Init(1);
        resources.Init(2);
        // The casts give the braced list the single element type VL3DFileReader*. Without them the
        // three different reader types could not be deduced as one std::initializer_list.
        for (VL3DFileReader* reader : {static_cast<VL3DFileReader*>(&meshReader),
                                       static_cast<VL3DFileReader*>(&animationReader),
                                       static_cast<VL3DFileReader*>(&blendshapeReader)})
            reader->Register(&resources, &files);
        // Each producer is bound to the manager and to the recording log, which is where
        // BadFilesAreLoggedWithTheirPath looks for its lines.
        meshProducer.Bind(&resources, &log);
        animationProducer.Bind(&resources, &log);
        blendshapeProducer.Bind(&resources, &log);
        // The mesh is written flat, and the other two are written with explicit version arguments.
        // SeekPlacesTheNextReadFromTheStart reads the mesh's version word back as 0x20000.
        files.files["c:\\velmora\\cube.vlmesh"] = Text(VLGenMeshWriter::WriteFlat(VLGenSamples::SkinnedCube()));
        files.files["c:\\velmora\\bend.vlanim"] =
            Text(VLGenAnimationWriter::Write(VLGenSamples::BendAnimation(), 0x20000));
        files.files["c:\\velmora\\bulge.vlblend"] =
            Text(VLGenBlendshapeWriter::Write(VLGenSamples::BulgeBlendshape(), 0x10000));
    }

    // Returns the manager's resource, or null on failure. When result is given, it also receives
    // GetResource's status, which the tests expect to be nonzero on failure.
    IVLResource* Get(const std::string& path, IVLResourceProducer* producer, int* result = nullptr)
    {
        // out starts null, so Get still returns null if GetResource leaves it untouched.
        IVLResource* out = nullptr;
        const int got = resources.GetResource(path, producer, nullptr, &out);
        if (result) *result = got;
        return out;
    }

    // Members are destroyed in reverse order, so producers and readers go before the manager, and
    // the manager before the log and file system it was set up with.
    vlxtest::FakeCore core;
    vlxtest::MemoryFileSystem files;
    vlxtest::RecordingLog log;
    vlxtest::RecordingProperties properties;
    VLResources resources;
    VL3DFileReaderMesh meshReader;
    VL3DFileReaderAnimation animationReader;
    VL3DFileReaderBlendshape blendshapeReader;
    VL3DMeshProducer meshProducer;
    VL3DAnimationProducer animationProducer;
    VL3DBlendshapeProducer blendshapeProducer;
};

// Asking for the same path twice returns the same pointer, and the file system sees a single open
// for it.
TEST_F(ResourceReading, EachKindIsReadOnceAndSharedByPath)
{
    IVLResource* mesh = Get("c:\\velmora\\cube.vlmesh", &meshProducer);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetType(), VL_RESOURCE_VIDEO);
    auto* data = static_cast<VL3DMeshData*>(mesh);
    EXPECT_EQ(data->subsets.at(0).name, "CubeShape");
    // GetData on a mesh gives a pointer to a std::string equal to the data's path.
    EXPECT_EQ(*static_cast<std::string*>(mesh->GetData()), data->path);
    EXPECT_EQ(Get("c:\\velmora\\cube.vlmesh", &meshProducer), mesh);
    EXPECT_EQ(files.opens.size(), 1u);

    IVLResource* animation = Get("c:\\velmora\\bend.vlanim", &animationProducer);
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->GetType(), VL_RESOURCE_ANIMATION);
    EXPECT_EQ(static_cast<VL3DAnimationData*>(animation)->jointTracks.at(0).jointName, "Tip");
    IVLResource* blendshape = Get("c:\\velmora\\bulge.vlblend", &blendshapeProducer);
    ASSERT_NE(blendshape, nullptr);
    EXPECT_EQ(static_cast<VL3DBlendshapeData*>(blendshape)->targets.at(0).name, "Bulge");
    EXPECT_TRUE(log.lines.empty());

    // mesh is released twice because it was obtained twice. After the last release the manager no
    // longer finds it by path, and no reader handle is left open.
    for (IVLResource* r : {mesh, mesh, animation, blendshape}) r->Release();
    EXPECT_EQ(resources.FindResource("c:\\velmora\\cube.vlmesh"), nullptr);
    EXPECT_EQ(files.OpenHandles(), 0u);
}

// AcceptsExtension ignores case but needs the whole extension: "vlmes", a prefix of vlmesh, is
// refused.
TEST_F(ResourceReading, ExtensionsMatchWithoutCase)
{
    EXPECT_TRUE(meshReader.AcceptsExtension("VLMESH"));
    EXPECT_TRUE(animationReader.AcceptsExtension("VlAnim"));
    EXPECT_TRUE(blendshapeReader.AcceptsExtension("vlblend"));
    EXPECT_FALSE(meshReader.AcceptsExtension("vlanim"));
    EXPECT_FALSE(meshReader.AcceptsExtension("vlmes"));
    // The copy is stored under a lower-case key, yet the upper-case request still finds it.
    files.files["c:\\velmora\\big.vlmesh"] = files.files["c:\\velmora\\cube.vlmesh"];
    IVLResource* mesh = Get("c:\\velmora\\BIG.VLMESH", &meshProducer);
    ASSERT_NE(mesh, nullptr);
    mesh->Release();
}

TEST_F(ResourceReading, BadFilesAreLoggedWithTheirPath)
{
    // An animation file handed to the mesh producer must be refused as the wrong kind.
    Bytes notMesh = VLGenAnimationWriter::Write(VLGenSamples::BendAnimation(), 0x20000);
    Bytes tooNew = VLGenMeshWriter::WriteFlat(VLGenSamples::SkinnedCube());
    tooNew[6] = 3;  // version 0x30000
    Bytes noBlendshape = VLGenBlendshapeWriter::Write(VLGenSamples::BulgeBlendshape(), 0x10000);
    noBlendshape[16] = 2;
    Bytes cut = VLGenAnimationWriter::Write(VLGenSamples::BendAnimation(), 0x10609);
    // Dropping the last 20 bytes keeps a valid start, so the file is reported as corrupt rather
    // than as the wrong kind.
    cut.resize(cut.size() - 20);
    struct Case {
        std::string path;
        Bytes bytes;
        IVLResourceProducer* producer;
        std::string line;
    };
    const Case cases[] = {
        {"c:\\velmora\\a.vlmesh", notMesh, &meshProducer, "Not a mesh file (c:\\velmora\\a.vlmesh)"},
        {"c:\\velmora\\b.vlmesh", tooNew, &meshProducer, "File version is too high (c:\\velmora\\b.vlmesh)"},
        {"c:\\velmora\\c.vlblend", noBlendshape, &blendshapeProducer,
         "No blendshape inside vlblend file (c:\\velmora\\c.vlblend)"},
        {"c:\\velmora\\d.vlanim", cut, &animationProducer, "Corrupt animation file (c:\\velmora\\d.vlanim)"},
        {"c:\\velmora\\e.vlanim", Bytes{'V', 'L'}, &animationProducer, "Not an animation file (c:\\velmora\\e.vlanim)"},
    };
    for (const Case& c : cases) {
        files.files[c.path] = Text(c.bytes);
        // Clearing the log for each case makes lines[0] this case's first line, not one left over
        // from the case before.
        log.lines.clear();
        int result = 0;
        EXPECT_EQ(Get(c.path, c.producer, &result), nullptr) << c.path;
        EXPECT_NE(result, 0);
        // The manager adds a line of its own after ours.
        ASSERT_FALSE(log.lines.empty()) << c.path;
        EXPECT_EQ(log.lines[0].text, c.line);
        EXPECT_EQ(log.lines[0].level, VL_LOG_ERROR);
        EXPECT_EQ(resources.FindResource(c.path), nullptr);
    }
    // Every handle opened across all five failures has been closed.
    EXPECT_EQ(files.OpenHandles(), 0u);
}

// A file system that hands out fewer bytes than the file's size (a pack cut
// short while mounted) fails the read: the missing bytes, the cube's last
// vertex here, are not read as zeros into a mesh that would then load.
TEST_F(ResourceReading, AFileThatEndsBeforeItsSizeIsNotRead)
{
    const std::size_t size = files.files["c:\\velmora\\cube.vlmesh"].size();
    // readChunk caps the bytes handed out by one read. Setting it back to 0 below lets the same
    // file load, which shows a failed load is not cached.
    files.readChunk = static_cast<u32>(size - 52);
    int result = 0;
    EXPECT_EQ(Get("c:\\velmora\\cube.vlmesh", &meshProducer, &result), nullptr);
    EXPECT_NE(result, 0);
    EXPECT_EQ(files.OpenHandles(), 0u);
    files.readChunk = 0;
    IVLResource* mesh = Get("c:\\velmora\\cube.vlmesh", &meshProducer);
    ASSERT_NE(mesh, nullptr);
    mesh->Release();
}

// Seek places the next read at an offset from the file's start; a read
// there that the file cannot fill fails.
TEST_F(ResourceReading, SeekPlacesTheNextReadFromTheStart)
{
    VLReaderHandle handle = nullptr;
    // The reader is used directly here, with no manager in between, so Open, Read, Seek and Close
    // act on this one handle.
    ASSERT_EQ(meshReader.Open("c:\\velmora\\cube.vlmesh", &handle), 0);
    u32 word = 0;
    // The first read consumes the magic. Seek(4) then names that same offset from the start, so
    // the next read returns the version word.
    EXPECT_EQ(meshReader.Read(handle, &word, 4), 0);
    EXPECT_EQ(meshReader.Seek(handle, 4), 0);
    EXPECT_EQ(meshReader.Read(handle, &word, 4), 0);
    EXPECT_EQ(word, 0x20000u);  // the version follows the magic
    EXPECT_EQ(meshReader.Seek(handle, 0), 0);
    EXPECT_EQ(meshReader.Read(handle, &word, 4), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&word), 4), "VLME");
    // Past the end of the file there is nothing to read; the last two bytes are not four.
    const u32 size = static_cast<u32>(files.files["c:\\velmora\\cube.vlmesh"].size());
    // Seeking beyond the end succeeds, and only the read that follows fails. At size - 2, two
    // bytes remain for a four-byte read, so that read fails too.
    EXPECT_EQ(meshReader.Seek(handle, size + 4), 0);
    EXPECT_NE(meshReader.Read(handle, &word, 4), 0);
    EXPECT_EQ(meshReader.Seek(handle, size - 2), 0);
    EXPECT_NE(meshReader.Read(handle, &word, 4), 0);
    EXPECT_EQ(meshReader.Close(handle), 0);
}

// With keep-geometry off, NeedsReload is false even for a mesh with no payload. Once it is on,
// both empty meshes (freed and unloaded) need a reload while held, with bytes, does not. The
// animation producer answers false for the same freed mesh.
TEST_F(ResourceReading, MeshWithoutItsGeometryIsReadAgainWhenAMeshNeedsIt)
{
    // Freed after the load; held; kept at load but unloaded by the cache since.
    VL3DMeshData freed, held, unloaded;
    held.payload = {1, 2, 3};
    held.keepPayload = unloaded.keepPayload = true;
    EXPECT_FALSE(meshProducer.NeedsReload(&freed));
    meshProducer.SetKeepGeometry(true);
    EXPECT_TRUE(meshProducer.NeedsReload(&freed));
    EXPECT_FALSE(meshProducer.NeedsReload(&held));
    EXPECT_TRUE(meshProducer.NeedsReload(&unloaded));
    EXPECT_FALSE(animationProducer.NeedsReload(&freed));
}

} // namespace
