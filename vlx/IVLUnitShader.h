#pragma once
#include "IVLUnit.h"
#include "VLIds.h"
#include "VLRenderStates.h"

namespace vlx {

// A shared material: the units that name it in their "Shader" reference merge
// its record into their own by the record's setFlags (MergeMaterial).
class IVLUnitShader : public virtual IVLUnit {
public:
    static constexpr u64 IID = VLID_IVLUnitShader;

    // The record with its flags and the loaded shader objects.
    virtual VLRenderStates* GetMaterial() = 0;

protected:
    ~IVLUnitShader() = default;
};

} // namespace vlx
