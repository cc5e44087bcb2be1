#pragma once
#include "IVLUnitRect.h"
#include "VLIds.h"

namespace vlx {

// A rectangle whose colour runs from one colour to another over a period.
class IVLUnitFader : public virtual IVLUnitRect {
public:
    static constexpr u64 IID = VLID_IVLUnitFader;

    virtual bool IsFadeOut() = 0;
    // Stores the direction only; a running fade is not restarted.
    virtual int SetFadeOut(bool fadeOut) = 0;
    // Seconds.
    virtual float GetPeriod() = 0;
    virtual int SetPeriod(float seconds) = 0;
    virtual bool IsFinished() = 0;

protected:
    ~IVLUnitFader() = default;
};

} // namespace vlx
