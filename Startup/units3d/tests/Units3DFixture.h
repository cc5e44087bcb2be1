#pragma once
// The 3D unit classes in a unit factory on a fake core, over the 2D units'
// fixture (texture cache, graphic manager, Lua binding) with a device that
// also records its 3D calls and makes lights and shaders that keep what they
// were given, and the real scene manager.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "scene/VLSceneManager.h"
#include "tests/support/CountedTestObject.h"
#include "units2d/tests/Units2DFixture.h"
#include "units3d/RegisterUnits3D.h"
#include "units3d/VLUnit3D.h"
#include "units3d/VLUnitCamera.h"
#include "vlx/IVLLight.h"
#include "vlx/IVLVertexShader.h"
#include "vlx/VLLightParameters.h"
#include "vlx/VLMath.h"

namespace vlxtest {

// A device light: its position, rotation, scale and matrix kept in step, the
// last parameter block it received and the owner it was given.
class RecordingLight final : public CountedTestObject<vlx::IVLLight> {
public:
    explicit RecordingLight(int* live) : live_(live) { ++*live_; }
    ~RecordingLight() { --*live_; }

    vlx::VLVector3 position, rotation, scale{1, 1, 1};
    vlx::VLMatrix4 matrix;
    vlx::VLLightParameters parameters;
    int parameterSends = 0;
    int positionSends = 0;
    vlx::IVLUnknown* owner = nullptr;
    // Run after every change of the transform, as a device object that tells its owner.
    std::function<void()> onMoved;

    int SetPosition(const vlx::VLFloat3* p) override
    {
        position = vlx::Vector3FromArray(*p);
        ++positionSends;
        return Moved();
    }
    int SetRotation(const vlx::VLFloat3* r) override
    {
        rotation = vlx::Vector3FromArray(*r);
        return Moved();
    }
    int SetScale(const vlx::VLFloat3* s) override
    {
        scale = vlx::Vector3FromArray(*s);
        return Moved();
    }
    int SetMatrix(const vlx::VLFloat16* m) override
    {
        for (int i = 0; i < 16; ++i) matrix.m[i] = (*m)[i];
        position = {matrix.m[12], matrix.m[13], matrix.m[14]};
        rotation = vlx::MatrixToEuler(matrix);
        if (onMoved) onMoved();
        return 0;
    }
    const vlx::VLFloat3* GetPosition() override { return Out(position, &p_); }
    const vlx::VLFloat3* GetRotation() override { return Out(rotation, &r_); }
    const vlx::VLFloat3* GetScale() override { return Out(scale, &s_); }
    const vlx::VLFloat16* GetMatrix() override { return &matrix.m; }
    int SetUserValue(vlx::IVLUnknown* value) override
    {
        owner = value;
        return 0;
    }
    int SetParameters(const void* block) override
    {
        parameters = *static_cast<const vlx::VLLightParameters*>(block);
        ++parameterSends;
        return 0;
    }

private:
    int Moved()
    {
        matrix = vlx::BuildWorldMatrix(rotation, position, scale);
        if (onMoved) onMoved();
        return 0;
    }
    static const vlx::VLFloat3* Out(const vlx::VLVector3& v, vlx::VLFloat3* out)
    {
        vlx::Vector3ToArray(v, *out);
        return out;
    }
    int* live_;
    vlx::VLFloat3 p_, r_, s_;
};

// A constant a shader received: register, kind (1 integer, 2 float) and the four values.
struct ShaderConstant {
    int reg;
    int kind;
    std::vector<float> values;
    bool operator==(const ShaderConstant& o) const { return reg == o.reg && kind == o.kind && values == o.values; }
};

// A shader that keeps the constants it was given.
template <class Base>
class RecordingShader : public CountedTestObject<Base> {
public:
    RecordingShader(std::string path, int* live) : path(std::move(path)), live_(live) { ++*live_; }
    ~RecordingShader() override { --*live_; }
    using Constant = ShaderConstant;
    std::string path;
    std::vector<Constant> constants;

    int SetConstantB(int, const void*) override { return 0; }
    int SetConstantI(int reg, const void* value) override { return Keep(reg, 1, value); }
    int SetConstantF(int reg, const void* value) override { return Keep(reg, 2, value); }

private:
    int Keep(int reg, int kind, const void* value)
    {
        const float* v = static_cast<const float*>(value);
        constants.push_back({reg, kind, {v[0], v[1], v[2], v[3]}});
        return 0;
    }
    int* live_;
};
using RecordingPS = RecordingShader<vlx::IVLPixelShader>;
using RecordingVS = RecordingShader<vlx::IVLVertexShader>;

// The recording device with its 3D calls as text, lights and shaders (files
// ending in ".vlps" and ".vlvs" load).
class Recording3DDevice : public RecordingGraphicDevice {
public:
    std::vector<std::string> calls3D;
    std::vector<RecordingLight*> lights;
    int liveLights = 0;
    bool refuseLights = false;
    vlx::VLMatrix4 transforms[3];
    std::vector<std::pair<std::vector<float>, vlx::u32>> lines;
    std::vector<int> lineFlags;
    std::vector<vlx::s32> cullModes; // of every SetRenderStates
    RecordingPS* lastPixelShader = nullptr;
    RecordingVS* lastVertexShader = nullptr;
    int liveShaders = 0;

    int CreateLight(vlx::IVLLight** out) override
    {
        *out = nullptr;
        if (refuseLights) return 1;
        auto* light = new RecordingLight(&liveLights);
        lights.push_back(light);
        *out = light;
        return 0;
    }
    int SetTransform(int kind, const vlx::VLFloat16* m) override
    {
        calls3D.push_back("SetTransform " + std::to_string(kind));
        if (kind >= 0 && kind < 3)
            for (int i = 0; i < 16; ++i) transforms[kind].m[i] = (*m)[i];
        return 0;
    }
    const vlx::VLFloat16* GetTransform(int kind) override
    {
        return kind >= 0 && kind < 3 ? &transforms[kind].m : RecordingGraphicDevice::GetTransform(kind);
    }
    int SetViewport(const vlx::VLRect4* r) override
    {
        calls3D.push_back("SetViewport " + std::to_string((*r)[0]) + "," + std::to_string((*r)[1]) + "," +
                          std::to_string((*r)[2]) + "," + std::to_string((*r)[3]));
        return 0;
    }
    // The texture each stage holds, as the graphic manager hands them on.
    vlx::IVLResourceTexture* stageTextures[8] = {};
    int SetTexture(int stage, vlx::IVLResourceTexture* texture) override
    {
        if (stage >= 0 && stage < 8) stageTextures[stage] = texture;
        return RecordingGraphicDevice::SetTexture(stage, texture);
    }
    int SetRenderStates(const vlx::VLRenderStates* states) override
    {
        cullModes.push_back(states->cullMode);
        return 0;
    }
    int DrawLine3D(const vlx::VLFloat6* fromTo, vlx::u32 colour, int flags) override
    {
        lines.push_back({std::vector<float>(*fromTo, *fromTo + 6), colour});
        lineFlags.push_back(flags);
        return 0;
    }
    int LoadPixelShader(const std::string* path, vlx::IVLPixelShader** out) override
    {
        calls3D.push_back("LoadPixelShader " + *path);
        *out = nullptr;
        if (!EndsWith(*path, ".vlps")) return 0;
        lastPixelShader = new RecordingPS(*path, &liveShaders);
        *out = lastPixelShader;
        return 0;
    }
    int LoadVertexShader(const std::string* path, vlx::IVLVertexShader** out) override
    {
        calls3D.push_back("LoadVertexShader " + *path);
        *out = nullptr;
        if (!EndsWith(*path, ".vlvs")) return 0;
        lastVertexShader = new RecordingVS(*path, &liveShaders);
        *out = lastVertexShader;
        return 0;
    }

private:
    static bool EndsWith(const std::string& s, const std::string& end)
    {
        return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
    }
};

class Units3DFixture : public Units2DFixture {
protected:
    void SetUp() override
    {
        // Asked before the 2D fixture's device, so that it answers every face.
        core.Add(&device3D);
        core.Add(&scene);
        vlx::RegisterUnits3D();
        Units2DFixture::SetUp();
        scene.Init(0);
        scene.Init(3);
        for (const char* name : {"Unit3D", "Display3D", "Camera", "Light", "Node3D", "Shadow", "Shader", "ShadowSpot"})
            classes[name] = ClassIndex(name);
    }
    void TearDown() override
    {
        Units2DFixture::TearDown();
        scene.Release(3);
    }

    // An active unit of the named class.
    template <class T = vlx::VLUnit3D>
    T* Make3D(const std::string& className, const std::string& name = "U")
    {
        return Make<T>(classes.at(className), name);
    }
    // A camera at the position looking at the target, listed with the scene manager.
    vlx::VLUnitCamera* MakeCamera(const std::string& name, vlx::VLVector3 position, vlx::VLVector3 target)
    {
        vlx::VLUnitCamera* camera = Make3D<vlx::VLUnitCamera>("Camera", name);
        camera->SetPosition(&position);
        camera->SetTarget(&target);
        if (camera) Set(camera, "Active", "true");
        return camera;
    }

    // A camera at the origin looking along +z that clips to what the visible
    // units of each frame take up; itself it takes no part.
    vlx::VLUnitCamera* MakeAutoClipCamera()
    {
        vlx::VLUnitCamera* camera = MakeCamera("AutoClip", {0, 0, 0}, {0, 0, 1});
        Set(camera, "AutoClip", "true");
        Set(camera, "AutoClipped", "false");
        return camera;
    }
    // The auto clip of such a camera after one frame around a single sphere
    // at (0, 0, z): its box's depth, widened by a tenth.
    void ExpectAutoClipAround(vlx::VLUnitCamera* camera, float z, float radius)
    {
        ASSERT_EQ(scene.Render(), 0);
        const vlx::VLMatrix4 expected =
            vlx::PerspectiveMatrix(camera->GetFov(), 800.0f / 600.0f, (z - radius) * 0.9090909f, (z + radius) * 1.1f);
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(camera->GetProjectionMatrix()->m[i], expected.m[i], 1e-3f) << i;
    }

    // Sets the elements of a multi-value attribute one after the other, as an editor does.
    void SetValues(vlx::VLUnit* unit, const std::string& attribute, const std::vector<std::string>& values)
    {
        for (std::size_t i = 0; i < values.size(); ++i)
            factory->SetAttributeFromText(unit->GetIndex(), Attr(unit, attribute), int(i), values[i], false);
    }

    Recording3DDevice device3D;
    vlx::VLSceneManager scene;
    std::map<std::string, int> classes;
};

} // namespace vlxtest
