#pragma once
// A planar mirror (class "Mirror"): a mirror object of the 3D module that
// the unit places, sized by Size and masked by an image. Each frame in which
// it is visible it registers with the scene manager, whose mirror pass draws
// the surface into the stencil, the reflected meshes through that stencil,
// then the surface with its own material.
#include <string>
#include "VLUnitDisplay3D.h"
#include "scene/VLSceneMirror.h"
#include "vlx/IVLUnit3DMirror.h"
#include "vlx/VLMath.h"

namespace vlx {

class IVLGraphicDevice3D;
class IVLMirror;
class IVLResourceTexture;
class IVLUnitRef;

class VLUnit3DMirror : public VLUnitDisplay3D, public virtual IVLUnit3DMirror, public VLSceneMirror {
public:
    static constexpr u64 kClassUid = VLID_IVLUnit3DMirror;
    static constexpr u64 kSizeUid = 0x00444533B71BA1ECull;
    static constexpr u64 kMaskUid = 0x0062B7B03716D590ull;
    static constexpr u64 kTransparentUid = 0x004F30E67AD9543Cull;
    static constexpr u64 kMirrorShaderUid = 0x005AEAC8EE3EEA88ull;
    // What Init returns without the 3D module.
    static constexpr int kNo3DModule = 1;

    VLUnit3DMirror() = default;

    static int DeclareClass(VLUnitFactory* factory);
    static VLUnit* Create();

    // IVLUnknown: IVLUnit3DMirror, then the Display3D faces.
    int QueryInterface(const u64* id, void** out) override;
    int AddRef() override { return VLUnit::AddRef(); }
    int Release() override { return VLUnit::Release(); }

    // IVLUnit: a hit inside the quad's rectangle on the mirror plane; no distance is written.
    bool Pick(const int* point, float* distance, IVLUnit* camera) override;

    // VLUnit
    int Init() override;
    int Close() override;
    int SubmitForRender(bool* keepGoing, int layerIndex) override;

    // VLUnit3D: the plane follows.
    int ApplyPosition() override;
    int ApplyRotation() override;

    // VLSceneMirror
    const VLPlane* MirrorPlane() override { return &plane_; }
    int MirrorNumber() override { return mirrorNumber_; }
    int DrawMirrorPass(bool withMaterial) override;

    // Attribute callbacks.
    int ApplySize();
    int ReloadMask();
    int ApplyTransparent();

    IVLMirror* Mirror() const { return mirror_; }
    // {width, height} of the quad.
    const float* Size() const { return size_; }

protected:
    // VLUnit3D: a sphere through the quad's corners.
    bool AutoClipSphere(float* sphere) override;

private:
    void UpdatePlane();

    float size_[2] = {1, 1};
    std::string maskPath_;
    bool transparent_ = true;
    IVLUnitRef* mirrorShader_ = nullptr;
    // A view of the 3D object the base holds the reference of.
    IVLMirror* mirror_ = nullptr;
    IVLResourceTexture* mask_ = nullptr;
    int mirrorNumber_ = 0;
    VLPlane plane_{0, 0, 1, 0};
    IVLGraphicDevice3D* device_ = nullptr;
};

} // namespace vlx
