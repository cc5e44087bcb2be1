#pragma once
// A full-screen rectangle whose colour runs from Color to ColorEnd (or back
// with FadeOut) over Period seconds (class "Fader"). Enabling it raises
// "OnFaderStart"; one update after the end it raises "OnFaderEnd" on its
// UnitNotify unit, or on itself.
#include "VLUnitRect.h"
#include "vlx/IVLUnitFader.h"

struct lua_State;

namespace vlx {

class VLUnitFader : public VLUnitRect, public virtual IVLUnitFader {
public:
    static constexpr u64 kClassUid = 0x004BC756E394F170ull;
    static constexpr u64 kFadeOutUid = 0x00367FC8C50E2F1Cull;
    static constexpr u64 kPeriodUid = 0x00504500ADD84E68ull;
    static constexpr u64 kAutoplayUid = 0x005EA4AF9EE16A64ull;
    static constexpr u64 kColorEndUid = 0x0052C39DAC581438ull;
    static constexpr u64 kUnitNotifyUid = 0x004649AB007478C4ull;

    VLUnitFader() = default;

    static int DeclareClass(VLUnitFactory* factory);
    static VLUnit* Create();

    // IVLUnknown: IVLUnitFader, IVLUnitRect, IVLUnitDisplay2D, IVLUnit2D, then the unit chain.
    int QueryInterface(const u64* id, void** out) override;

    // IVLUnitFader
    bool IsFadeOut() override { return fadeOut_; }
    int SetFadeOut(bool fadeOut) override;
    float GetPeriod() override { return period_; }
    int SetPeriod(float seconds) override;
    bool IsFinished() override { return finished_; }

    // IVLUnit: a fader is never picked.
    bool Pick(const int*, float*, IVLUnit*) override { return false; }

    // VLUnit
    int EndSwitch(bool becameActive, int result) override;
    int Init() override;
    int Close() override;
    int Reset() override;
    int Update(float dt) override;

    // Hook of "FadeOut": a changed direction restarts the fade.
    virtual int OnFadeOutChanged();

    // Script "Start"([unit]): a finished fade starts again; the unit index,
    // when given, becomes the UnitNotify target (-1 clears it).
    void Start(const int* notifyIndex = nullptr);
    bool IsStarted() const { return started_; }
    float Elapsed() const { return elapsed_; }

private:
    static int StartMethod(lua_State* L, IVLUnit* unit, int* results);
    // "OnFaderEnd" on the UnitNotify unit, or on the fader without one.
    void RaiseEnd();

    bool fadeOut_ = false;
    bool lastFadeOut_ = false;
    bool finished_ = false;
    bool endPending_ = false;
    float period_ = 0.5f;
    float elapsed_ = 0;
    bool autoplay_ = false;
    bool started_ = false;
    u32 colorEnd_ = 0;
    IVLUnitRef* unitNotify_ = nullptr;
};

} // namespace vlx
