/*
 * Extends the 3D units' fixture with a recording device and a fake 3D module, so tests can read
 * back fog calls, draws from memory and mirror state. EffectsDevice adds one Fog entry per SetFog
 * call. It also keeps the last render states it was given. Each DrawIndexedUser call is stored
 * with those states and the world matrix in force at that moment. Fake3DModule hands out
 * RecordingMirrors that adjust its liveMirrors count through a pointer, so a test can see when
 * they are deleted. SetUp adds the device and module to core before the base SetUp runs, then
 * looks up the Mirror, Fog and Decal class indices.
 */
#pragma once
// The 3D units' fixture with a device that also keeps the fog it was given
// and the quads drawn from memory, and a 3D module that makes mirrors which
// keep what they were told.
#include <array>
#include <cstring>
#include "Units3DFixture.h"
#include "vlx/IVL3D.h"
#include "vlx/IVLMirror.h"

namespace vlxtest {

class EffectsDevice : public Recording3DDevice {
public:
    struct Fog {
        vlx::u32 colour;
        float start, end;
    };
    // A snapshot of one DrawIndexedUser call; states and world are copied at draw time, so later
    // state changes leave earlier records untouched.
    struct UserDraw {
        std::vector<vlx::u16> indices;
        std::vector<vlx::VLVertex> vertices;
        vlx::VLRenderStates states;
        vlx::VLMatrix4 world;
    };
    std::vector<Fog> fogs;
    std::vector<UserDraw> userDraws;

    int SetFog(vlx::u32 colour, float start, float end) override
    {
        fogs.push_back({colour, start, end});
        return 0;
    }
    int SetRenderStates(const vlx::VLRenderStates* states) override
    {
        // Only the latest block is kept; DrawIndexedUser attaches it to each draw.
        states_ = *states;
        return 0;
    }
    int DrawIndexedUser(const vlx::u16* indices, unsigned indexCount, const void* vertices, unsigned vertexCount,
                        unsigned stride) override
    {
        UserDraw d;
        d.indices.assign(indices, indices + indexCount);
        // Vertices are copied only when the stride matches VLVertex; any other layout leaves
        // vertices empty while the indices are still recorded.
        if (stride == sizeof(vlx::VLVertex)) {
            d.vertices.resize(vertexCount);
            std::memcpy(d.vertices.data(), vertices, std::size_t(vertexCount) * stride);
        }
        d.states = states_;
        d.world = transforms[vlx::VL_TRANSFORM_WORLD];
        userDraws.push_back(std::move(d));
        return 0;
    }

private:
    vlx::VLRenderStates states_;
};

// A mirror object that keeps its transform, size, texture, flag, material
// and the passes it was drawn in.
class RecordingMirror final : public vlx::IVLMirror {
public:
    // The counter goes up here and down in the destructor, so the pointed-to int counts mirrors
    // not yet deleted; it must outlive every mirror.
    explicit RecordingMirror(int* live) : live_(live) { ++*live_; }
    ~RecordingMirror() override { --*live_; }

    vlx::VLVector3 position, rotation, scale{1, 1, 1};
    vlx::VLMatrix4 matrix;
    float size[2] = {1, 1};
    vlx::IVLResourceTexture* texture = nullptr;
    bool transparent = true;
    vlx::VLMaterial material;
    std::vector<std::pair<int, bool>> renders;

    int QueryInterface(const vlx::u64*, void** out) override
    {
        *out = nullptr;
        return vlx::VL_NOINTERFACE;
    }
    int AddRef() override { return ++count_; }
    int Release() override
    {
        // count_ starts at 1, so the creator holds the first reference; the release that reaches 0
        // deletes the mirror and lowers the live count.
        if (--count_ > 0) return count_;
        delete this;
        return 0;
    }
    int SetPosition(const vlx::VLFloat3* p) override
    {
        position = vlx::Vector3FromArray(*p);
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
        // Overwrites the matrix alone; position, rotation and scale keep their last values, and
        // the next Set of any of them rebuilds the matrix from those three.
        std::memcpy(matrix.m, *m, sizeof matrix.m);
        return 0;
    }
    // Each getter fills its own member array and returns its address, which stays valid until the
    // next call of the same getter.
    const vlx::VLFloat3* GetPosition() override { return Out(position, &p_); }
    const vlx::VLFloat3* GetRotation() override { return Out(rotation, &r_); }
    const vlx::VLFloat3* GetScale() override { return Out(scale, &s_); }
    const vlx::VLFloat16* GetMatrix() override { return &matrix.m; }
    int SetUserValue(vlx::IVLUnknown*) override { return 0; }
    int SetSize(const float s[2]) override
    {
        size[0] = s[0];
        size[1] = s[1];
        return 0;
    }
    int SetTexture(vlx::IVLResourceTexture* t) override
    {
        texture = t;
        return 0;
    }
    int SetTransparent(bool t) override
    {
        transparent = t;
        return 0;
    }
    int Render(int stencilRef, bool ownMaterial) override
    {
        // One entry per Render call, in call order: the stencil reference and the own-material
        // flag.
        renders.push_back({stencilRef, ownMaterial});
        return 0;
    }
    int SetMaterial(const vlx::VLMaterial* m) override
    {
        material = *m;
        return 0;
    }

private:
    // Rebuilds the matrix from all three parts, so setting scale alone still keeps the current
    // rotation and position.
    int Moved()
    {
        matrix = vlx::BuildWorldMatrix(rotation, position, scale);
        return 0;
    }
    static const vlx::VLFloat3* Out(const vlx::VLVector3& v, vlx::VLFloat3* out)
    {
        vlx::Vector3ToArray(v, *out);
        return out;
    }
    int count_ = 1;
    int* live_;
    vlx::VLFloat3 p_, r_, s_;
};

class Fake3DModule : public vlx::IVL3D {
public:
    // Every mirror created, in creation order.
    std::vector<RecordingMirror*> mirrors;
    int liveMirrors = 0;
    // When set, CreateMirror returns 1 with a null out and creates nothing.
    bool refuse = false;

    int QueryInterface(const vlx::u64* id, void** out) override
    {
        if (vlx::AnswerInterface<vlx::IVL3D>(id, out, this)) return 0;
        *out = nullptr;
        return vlx::VL_NOINTERFACE;
    }
    // Meshes and decals are never created: out is null and the result is 1.
    int CreateMesh(const std::string&, vlx::IVLMesh** out, vlx::u32) override
    {
        *out = nullptr;
        return 1;
    }
    int CreateMirror(vlx::IVLMirror** out) override
    {
        *out = nullptr;
        if (refuse) return 1;
        mirrors.push_back(new RecordingMirror(&liveMirrors));
        *out = mirrors.back();
        return 0;
    }
    int CreateDecal(vlx::IVLDecal** out) override
    {
        *out = nullptr;
        return 1;
    }
    vlx::IVLParticleRender* GetParticleRender() override { return nullptr; }
};

class EffectUnitsFixture : public Units3DFixture {
protected:
    void SetUp() override
    {
        // Asked first, so that it answers every device face.
        effects.caps = vlx::VL_CAPS_DEPTH_COPIES;  // the scene's mirror pass
        core.Add(&effects);
        core.Add(&module3D);
        Units3DFixture::SetUp();
        // Filled only after the base SetUp has run.
        for (const char* name : {"Mirror", "Fog", "Decal"}) classes[name] = ClassIndex(name);
    }

    EffectsDevice effects;
    Fake3DModule module3D;
};

} // namespace vlxtest
