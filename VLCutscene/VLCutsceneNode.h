#pragma once
// The module object of a hidden helper node unit: an editor handle that
// stands for the point of an event parameter.
#include "vlx/IVLExternal.h"
#include "vlx/VLUnitExternalDefaults.h"

namespace vlx {

class IVLUnit;

class VLCutsceneNode : public IVLExternal, public VLUnitExternalDefaults {
public:
    int QueryInterface(const u64* id, void** out) override;
    int AddRef() override { return ++refCount_; }
    int Release() override;
    // Hides the unit: not drawn in the editor's lists, never saved, not found by name.
    int Attach(IVLUnknown* unit) override;
    int Detach() override { return 0; }

    IVLUnit* Unit() const { return unit_; }
    int ParamIndex() const { return paramIndex_; }
    void SetParamIndex(int index) { paramIndex_ = index; }

protected:
    virtual ~VLCutsceneNode() = default;

private:
    int refCount_ = 1;
    IVLUnit* unit_ = nullptr;
    int paramIndex_ = 0;
};

} // namespace vlx
