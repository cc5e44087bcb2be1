#pragma once
// A timer (class "Timer"): counts seconds and raises "OnTimeOut", once or
// repeatedly, on itself or on its UnitNotify unit.
#include "units/VLUnit.h"

struct lua_State;

namespace vlx {

class VLUnitTimer : public VLUnit {
public:
    static constexpr u64 kClassUid = 0x00312FCDD16D06A8ull;
    static constexpr u64 kTimeUid = 0x0036CB7D048BF460ull;
    static constexpr u64 kLoopUid = 0x004790FF934FF28Cull;
    static constexpr u64 kUnitNotifyUid = 0x0030D791B3C89D6Cull;
    static constexpr u64 kAutoplayUid = 0x00584EC610455174ull;
    static constexpr u64 kAutodisableUid = 0x00560E5934EE01D8ull;

    VLUnitTimer() = default;

    static int DeclareClass(VLUnitFactory* factory);
    static VLUnit* Create();

    // VLUnit
    void StartSwitch() override;
    int Init() override;
    int Close() override;
    int Reset() override;
    int Update(float dt) override;

    // Script "Start": runs on from the time already counted.
    void Start() { running_ = true; }
    bool IsRunning() const { return running_; }
    float Elapsed() const { return elapsed_; }

private:
    static int StartMethod(lua_State* L, IVLUnit* unit, int* results);
    // "OnTimeOut" on the timer, or on its UnitNotify unit while that is active.
    void RaiseTimeOut();

    float elapsed_ = 0;
    float time_ = 1.0f;
    IVLUnitRef* unitNotify_ = nullptr;
    bool loop_ = false;
    bool autoplay_ = true;
    bool autodisable_ = true;
    bool running_ = false;
};

} // namespace vlx
