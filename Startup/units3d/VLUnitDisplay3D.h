#pragma once
// A drawn 3D unit (class "Display3D"): a Shader unit that supplies its
// material and a render-target unit into which it is drawn.
#include "VLUnit3D.h"
#include "vlx/IVLUnitDisplay3D.h"

namespace vlx {

class VLUnitDisplay3D : public VLUnit3D, public virtual IVLUnitDisplay3D {
public:
    static constexpr u64 kClassUid = 0x00440A9C1D3082F8ull;
    static constexpr u64 kShaderUid = 0x004643776AE9C288ull;
    static constexpr u64 kRenderTargetUid = 0x000F56CEB34902EBull;

    VLUnitDisplay3D() = default;

    static int DeclareClass(VLUnitFactory* factory);
    static VLUnit* Create();

    // IVLUnknown: IVLUnitDisplay3D, then the 3D unit's.
    int QueryInterface(const u64* id, void** out) override;
    int AddRef() override { return VLUnit::AddRef(); }
    int Release() override { return VLUnit::Release(); }

    // IVLUnitDisplay3D
    IVLUnitRef* GetShader() override { return shader_; }

    // IVLUnit: the base draw, then the unit's render target (or the back buffer) is made current.
    int Draw() override;

    // VLUnit
    int Init() override;
    int Close() override;

    virtual int OnShaderChanged() { return 0; }

    IVLUnitRef* RenderTargetRef() const { return renderTarget_; }

private:

    IVLUnitRef* shader_ = nullptr;
    IVLUnitRef* renderTarget_ = nullptr;
};

} // namespace vlx
