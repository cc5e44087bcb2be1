#pragma once
#include "VLD3DObject.h"
#include "platform/d9/D9Types.h"
#include "vlx/IVLLight.h"
#include "vlx/VLLightParameters.h"

namespace vlx {

class VLD3D;

// A point light of the device: its parameter block, its Direct3D light and
// its shader registers (5 vertex, 2 pixel), kept in step with its position.
class VLD3DLight : public VLD3DObject, public IVLLight {
public:
    explicit VLD3DLight(VLD3D* device);

    int QueryInterface(const u64* id, void** out) override;
    int AddRef() override { return ++refs_; }
    int Release() override;
    int SetParameters(const void* block) override;

    const VLLightParameters& Parameters() const { return parameters_; }
    const d9::Light& D3DLight() const { return light_; }
    const float* VertexRegisters() const { return vertexRegisters_; }
    const float* PixelRegisters() const { return pixelRegisters_; }
    bool Changed() const { return changed_; }
    void ClearChanged() { changed_ = false; }
    // The device is gone; the light lives on for its owner only.
    void DetachDevice() { device_ = nullptr; }

protected:
    void OnPositionChanged() override;

private:
    ~VLD3DLight() override = default;
    void Rebuild();

    VLD3D* device_;
    int refs_ = 1;
    VLLightParameters parameters_;
    d9::Light light_;
    float vertexRegisters_[20] = {};
    float pixelRegisters_[8] = {};
    bool changed_ = true;
};

} // namespace vlx
