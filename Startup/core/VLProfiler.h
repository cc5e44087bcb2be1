#pragma once
// Timings of the engine's main activities, taken while the core's profiling
// switch is on. The script calls reach statistics.log at shutdown; the other
// timings stay in memory.
#include <string>
#include <vector>
#include "vlx/Singleton.h"
#include "vlx/VLTypes.h"

namespace vlx {

class VLProfiler : public Singleton<VLProfiler> {
public:
    // Categories of samples.
    static constexpr s32 kRender = 1;
    static constexpr s32 kUnitScriptUpdate = 2;
    static constexpr s32 kManagerUpdate = 3;
    static constexpr s32 kScriptCall = 6;
    // Ids of the render pass's own steps; a unit's drawing uses its index.
    static constexpr s32 kRenderPresent = static_cast<s32>(0x90000000u);
    static constexpr s32 kRenderSorters = static_cast<s32>(0x90000001u);
    static constexpr s32 kRenderCollect = static_cast<s32>(0x90000002u);

    struct TimingSample {
        s32 category;
        s32 id;
        double seconds;
    };

    struct NamedSample {
        s32 category;
        double seconds;
        std::string functionName;
        std::string unitName;
        u32 frame;
    };

    typedef u32 (*FrameSource)();
    typedef std::string (*UnitNameSource)(s32 unitIndex);

    VLProfiler() = default;
    ~VLProfiler() = default;

    int AddSample(s32 category, s32 id, double seconds);
    // Records the current frame number and the name of the unit with that
    // index (empty for -1 or no unit).
    int AddNamedSample(s32 category, const char* functionName, s32 unitIndex, double seconds);
    // Writes statistics.log in the start directory when there are named
    // samples; called once at shutdown.
    void WriteStatistics();

    const std::vector<TimingSample>& Samples() const { return samples_; }
    const std::vector<NamedSample>& NamedSamples() const { return namedSamples_; }

    // Where frame numbers and unit names come from; by default the core's
    // frame count and the unit table.
    void SetFrameSource(FrameSource source) { frameSource_ = source; }
    void SetUnitNameSource(UnitNameSource source) { unitNameSource_ = source; }

private:
    std::string FormatStatistics() const;
    static u32 CoreFrameCount();
    static std::string UnitTableName(s32 unitIndex);

    std::vector<TimingSample> samples_;
    std::vector<NamedSample> namedSamples_;
    FrameSource frameSource_ = CoreFrameCount;
    UnitNameSource unitNameSource_ = UnitTableName;
};

} // namespace vlx
