#pragma once
#include "VLIds.h"
#include "VLTypes.h"

namespace vlx {

class IVLUnit;
class VLUnitRef;

// The events of a unit's life that its module object receives. The module
// object answers this interface to QueryInterface.
class IVLUnitExternal {
public:
    static constexpr u64 IID = VLID_IVLUnitExternal;

    virtual int OnResume() = 0;
    virtual int OnSuspend() = 0;
    virtual int OnReset() = 0;
    virtual int PreUpdate() = 0;
    virtual int PostUpdate(float dt) = 0;
    virtual int OnDraw() = 0;
    virtual int Render() = 0;
    virtual int IsHidden(bool* hidden) = 0;
    virtual int OnEnabledChanged(bool active) = 0;
    virtual int OnLoaded() = 0;
    virtual int OnSaved() = 0;
    virtual int OnSelected(bool selected, int unitIndex) = 0;
    virtual int OnOwnedUnitModified(int unitIndex) = 0;
    virtual int OnCopied(IVLUnit* source) = 0;
    virtual int OnReferenceChanged(VLUnitRef* ref) = 0;
    virtual int OnReferenceCut(VLUnitRef* ref) = 0;
    virtual bool HitTest(const int* point, float* distance, IVLUnit* camera) = 0;
    virtual int DrawOverlay() = 0;

protected:
    ~IVLUnitExternal() = default;
};

} // namespace vlx
