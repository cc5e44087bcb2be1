#pragma once
// The device's linear fog (class "Fog"): on while the unit is active, off
// when it becomes inactive. With several active Fog units the last change wins.
#include "units/VLUnit.h"
#include "vlx/IVLUnit3DFog.h"

namespace vlx {

class IVLGraphicDevice3D;
class VLUnitFactory;

class VLUnit3DFog : public VLUnit, public virtual IVLUnit3DFog {
public:
    static constexpr u64 kClassUid = VLID_IVLUnit3DFog;
    static constexpr u64 kFogColorUid = 0x0136BD8ADFE8623Dull;
    static constexpr u64 kFogStartUid = 0x00A5B7D38C3D8BACull;
    static constexpr u64 kFogEndUid = 0x00367DCB2EAD4AFAull;

    VLUnit3DFog() = default;

    static int DeclareClass(VLUnitFactory* factory);
    static VLUnit* Create();

    // IVLUnknown: IVLUnit3DFog, then the unit's.
    int QueryInterface(const u64* id, void** out) override;
    int AddRef() override { return VLUnit::AddRef(); }
    int Release() override { return VLUnit::Release(); }

    // VLUnit
    int Init() override;

    // The change callback of the three attributes, so also run at activation
    // and deactivation: fog with the unit's values, or off.
    int ApplyFog();

private:
    u32 fogColor_ = 0xFFFFFFFFu;
    float fogStart_ = 20.0f;
    float fogEnd_ = 100.0f;
    IVLGraphicDevice3D* device_ = nullptr;
};

} // namespace vlx
