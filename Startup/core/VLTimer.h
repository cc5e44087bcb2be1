#pragma once
// The engine's clock: seconds since start-up from the performance counter, the
// time between frames, and the local date and time.
#include "VLLocalTime.h"
#include "platform/os/OsClock.h"
#include "vlx/IVLModule.h"
#include "vlx/Singleton.h"
#include "vlx/VLLuaLibrary.h"

namespace vlx {

class VLTimer : public IVLModule, public VLLuaLibrary, public Singleton<VLTimer> {
public:
    VLTimer() = default;
    ~VLTimer() override = default;

    // IVLUnknown: the timer answers no interface.
    int QueryInterface(const u64* id, void** out) override;

    // IVLModule
    int Init(int stage) override;
    int Release(int stage) override { return 0; }
    int Update(float dt) override { return 0; }

    // VLLuaLibrary ("VLTime")
    int GetFunctions(const LuaFunctionDef** out) override;
    int GetConstants(const SLuaClassConstant** out) override;

    // Seconds since Init stage 0; 0 before it.
    double GetTime() const;
    // Seconds since *stamp, then *stamp = now.
    float GetElapsed(float* stamp) const;
    // The same with a double stamp: a float stamp loses milliseconds after a
    // few hours of running, which makes frame times jump.
    double GetElapsed(double* stamp) const;
    int GetLocalTime(VLLocalTime* out) const;

    // Days before `day` of `month` in `year`, 0 for 1 January.
    static u32 DayOfYear(u32 year, u32 month, u32 day);
    static void FromSystemTime(const vlos::OsSystemTime& system, VLLocalTime* out);

private:
    s64 frequency_ = 0;
    s64 start_ = 0;
};

} // namespace vlx
