#pragma once
// Mesh units over the 3D fixture with the 3D module's own objects made in
// the test (as its exports would make them) and the files our generator
// writes: the skinned cube with its joints "Root" and "Tip" (also with a
// shadow volume), the bend
// animation (one second) and a second, longer animation. The device records
// the 3D calls a frame makes.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>
#include "Units3DFixture.h"
#include "VL3DInterface.h"
#include "VLGenAnimation.h"
#include "VLGenBlendshape.h"
#include "VLGenMeshWriter.h"
#include "VLGenSamples.h"
#include "tests/support/VL3DObjects.h"
#include "units3d/VLUnitMesh.h"
#include "vlx/IVLMesh.h"
#include "vlx/IVLVertexDeclaration.h"
#include "vlx/VLIndexBuffer.h"

namespace vlxtest {

// A vertex declaration the mesh keeps until it gives its device data back.
class CountedDeclaration final : public CountedTestObject<vlx::IVLVertexDeclaration> {
public:
    explicit CountedDeclaration(int* live) : live_(live) { ++*live_; }
    ~CountedDeclaration() override { --*live_; }

private:
    int* live_;
};

// The 3D recording device with index buffers and declarations, so that
// meshes draw from memory, and the draw, state and shadow calls as text.
class MeshRecordingDevice : public Recording3DDevice {
public:
    int liveBuffers = 0;

    int CreateIndexBuffer(int, unsigned count, vlx::VLIndexBuffer** out) override
    {
        *out = new vlx::VLIndexBuffer{count, nullptr};
        ++liveBuffers;
        return 0;
    }
    int ReleaseIndexBuffer(vlx::VLIndexBuffer* buffer) override
    {
        delete buffer;
        --liveBuffers;
        return 0;
    }
    int CreateVertexDeclaration(const vlx::VLVertexFormat*, vlx::IVLVertexDeclaration** out) override
    {
        *out = new CountedDeclaration(&liveBuffers);
        return 0;
    }
    int BeginScene(int) override { return Note("BeginScene"); }
    int EndScene() override { return Note("EndScene"); }
    int Present() override { return Note("Present"); }
    int SetRenderStates(const vlx::VLRenderStates* states) override
    {
        lastStates = *states;
        return Note("SetRenderStates");
    }
    int SetBoneMatrices(const vlx::VLFloat16*, unsigned count) override
    {
        return Note("SetBoneMatrices " + std::to_string(count));
    }
    int DrawIndexedTemp(vlx::VLIndexBuffer* buffer, const void*, unsigned count, unsigned stride,
                        vlx::IVLVertexDeclaration*) override
    {
        return Note("DrawIndexedTemp " + std::to_string(buffer ? buffer->count : 0) + " " + std::to_string(count) +
                    "x" + std::to_string(stride));
    }
    int DrawShadowVolume(vlx::VLIndexBuffer*, const void*, unsigned, unsigned) override
    {
        return Note("DrawShadowVolume");
    }
    int FillScreen(vlx::u32 colour) override
    {
        char text[32];
        std::snprintf(text, sizeof text, "FillScreen %08X", colour);
        return Note(text);
    }

    vlx::VLRenderStates lastStates;

private:
    int Note(const std::string& call)
    {
        calls3D.push_back(call);
        return 0;
    }
};

// The animation events raised, with their arguments: "<unit>:<event>(a,b,...)", units by name.
class ArgumentScripts : public RecordingScripts {
public:
    std::vector<std::string> events;

    int CallUnitFunction(vlx::VLUnit* unit, const char* name, int count, const vlx::SScriptArg* args,
                         vlx::SScriptArg* result) override
    {
        std::string text = *unit->GetName() + ":" + name + "(";
        for (int i = 0; i < count; ++i) {
            if (i) text += ",";
            const vlx::SScriptArg& a = args[i];
            if (a.type == vlx::SCRIPT_ARG_INTEGER) text += std::to_string(a.integer);
            else if (a.type == vlx::SCRIPT_ARG_STRING) text += a.text;
            else if (a.type == vlx::SCRIPT_ARG_UNIT) text += UnitName(a.unitIndex);
        }
        text += ")";
        if (std::string(name).find("Animation") != std::string::npos) events.push_back(text);
        return RecordingScripts::CallUnitFunction(unit, name, count, args, result);
    }

private:
    static std::string UnitName(int index)
    {
        vlx::VLUnitFactory* factory = vlx::VLUnitFactory::Instance();
        vlx::VLUnit* unit = factory ? factory->GetUnitObject(index) : nullptr;
        return unit ? *unit->GetName() : "?";
    }
};

// The 3D module's objects, made and deleted as its exports would.
class InProcess3DModule {
public:
    void Start(FakeCore* core)
    {
        module_ = MakeVL3DObjects(core);
        core->Add(module_);
        module_->Init(1);
        module_->Init(2);
    }
    // After the resources were released.
    void Stop()
    {
        if (!module_) return;
        DeleteVL3DObjects(module_);
        module_ = nullptr;
    }

private:
    vlx::VL3DInterface* module_ = nullptr;
};

class MeshUnitFixture : public Units3DFixture {
protected:
    void SetUp() override
    {
        core.Add(frontDevice ? frontDevice : static_cast<vlx::IVLUnknown*>(&meshDevice));
        Units3DFixture::SetUp();
        factory->SetScriptEvents(&argScripts);
        module3D.Start(&core);
        classes["Mesh"] = ClassIndex("Mesh");
        WriteFiles();
    }
    // The generated files in the test folder.
    void WriteFiles()
    {
        Write("cube.vlmesh", vlgen::VLGenMeshWriter::WriteFlat(vlgen::VLGenSamples::SkinnedCube()));
        Write("shadowed.vlmesh", vlgen::VLGenMeshWriter::WriteFlat(vlgen::VLGenSamples::ShadowedCube()));
        Write("bend.vlanim", vlgen::VLGenAnimationWriter::Write(vlgen::VLGenSamples::BendAnimation(), 0x20000));
        vlgen::VLGenAnimation wave = vlgen::VLGenSamples::BendAnimation();
        wave.length = 60;
        Write("wave.vlanim", vlgen::VLGenAnimationWriter::Write(wave, 0x20000));
        Write("bulge.vlblend", vlgen::VLGenBlendshapeWriter::Write(vlgen::VLGenSamples::BulgeBlendshape(), 0x10000));
    }
    void TearDown() override
    {
        argScripts.onCall = nullptr;
        Units3DFixture::TearDown();
        resources.Release(3);
        module3D.Stop();
    }

    void Write(const std::string& name, const std::vector<vlx::u8>& bytes)
    {
        dir.Write(name, std::string(bytes.begin(), bytes.end()));
    }
    // An active mesh unit of the cube, with the animations listed (engine paths joined by '|').
    vlx::VLUnitMesh* MakeMesh(const std::string& name = "M", const std::vector<std::string>& animations = {})
    {
        vlx::VLUnitMesh* mesh = Make3D<vlx::VLUnitMesh>("Mesh", name);
        Set(mesh, "AutoAnimation", "false");
        Set(mesh, "Mesh", Engine("cube.vlmesh"));
        std::string list;
        for (const std::string& a : animations) list += (list.empty() ? "" : "|") + Engine(a);
        if (!list.empty()) Set(mesh, "Animations", list);
        return mesh;
    }
    // Runs the factory's frame: pre-update, update and post-update of every unit.
    void Frame(float dt)
    {
        scene.Update(dt);
        factory->Update(dt);
    }
    // The mesh object's channel weights of unit channel 0's four slots.
    static std::vector<float> SlotWeights(vlx::VLUnitMesh* mesh)
    {
        std::vector<float> weights;
        for (int s = 0; s < 4; ++s) weights.push_back(mesh->MeshObject()->GetChannelWeight(s));
        return weights;
    }

    // The device that answers the core's device faces; the recording one when null.
    vlx::IVLUnknown* frontDevice = nullptr;
    MeshRecordingDevice meshDevice;
    ArgumentScripts argScripts;
    InProcess3DModule module3D;
};

} // namespace vlxtest
