#pragma once
// A point light of the graphic device placed in the scene (class "Light").
// While the unit is active it owns one device light, which receives the
// unit's parameter block and follows its position and rotation.
#include "VLUnit3D.h"
#include "vlx/IVLUnitLight.h"
#include "vlx/VLLightParameters.h"

namespace vlx {

class IVLGraphicDevice3D;
class IVLLight;

class VLUnitLight : public VLUnit3D, public virtual IVLUnitLight {
public:
    static constexpr u64 kClassUid = 0x003C1C111C8F207Cull;
    static constexpr u64 kColorUid = 0x0005365F02D42264ull;
    static constexpr u64 kAmbientUid = 0x005700B35E5811F0ull;
    static constexpr u64 kSpecularUid = 0x00575BF12E08F6A8ull;
    static constexpr u64 kRangeUid = 0x00593F4AB2FEADF4ull;
    static constexpr u64 kShadowCasterUid = 0x0034257F50527A0Eull;
    static constexpr u64 kAttenuationConstantUid = 0x002C6087B0F2B278ull;
    static constexpr u64 kAttenuationDistanceUid = 0x004BC23AB7E7D8B0ull;
    static constexpr u64 kAttenuationDistanceSquareUid = 0x0029C77D7F483130ull;
    static constexpr u64 kNormalmapCasterUid = 0x00290CDE1DAEFAF8ull;
    // What ApplyActiveState returns when no device light could be made.
    static constexpr int kNoLight = 0x90000;

    VLUnitLight() = default;

    static int DeclareClass(VLUnitFactory* factory);
    static VLUnit* Create();

    int AddRef() override { return VLUnit::AddRef(); }
    int Release() override { return VLUnit::Release(); }

    // IVLUnit: a cross at the position and a box pick, in the editor only.
    int Draw() override;
    bool Pick(const int* point, float* distance, IVLUnit* camera) override;

    // VLUnit: the device light is made when the unit becomes active and
    // released when it becomes inactive.
    int EndSwitch(bool becameActive, int result) override;
    int Init() override;
    int Close() override;

    // Sends the whole parameter block to the device light, when there is one.
    virtual int ApplyParameters();

    const VLLightParameters& Parameters() const { return parameters_; }
    IVLLight* DeviceLight() const { return light_; }

private:
    void ReleaseLight();

    VLLightParameters parameters_;
    IVLGraphicDevice3D* device_ = nullptr;
    // A view of the 3D object the base holds the reference of.
    IVLLight* light_ = nullptr;
};

} // namespace vlx
