// Feeds arbitrary bytes to a Timeline as its stored "CUTS" data: the track
// and event counts, every event kind's record of every version, the parts of
// script-defined events. Damaged data must be refused, never crash, read out
// of bounds or allocate what the data does not hold. What loads is then run
// by the clock, saved, and read back from what was saved.
#include <cstddef>
#include <cstdint>
#include <string>
#include "VLCutscene.h"
#include "VLCutscene/tests/MemorySerialize.h"
#include "core/HostCore.h"
#include "tests/support/StubCore.h"
#include "units/VLUnit.h"
#include "units/VLUnitFactory.h"
#include "vlx/IVLModuleExt.h"
#include "vlx/VLModuleCreateInfo.h"

extern "C" vlx::IVLModuleExt* DllCreateModule(const vlx::VLModuleCreateInfo* info);

namespace {

struct Harness {
    vlx::VLUnitFactory* factory = new vlx::VLUnitFactory();
    vlxtest::StubCore core{factory};
    vlx::IVLModuleExt* module = nullptr;
    int timelineClass = -1;

    Harness()
    {
        vlx::SetHostCore(&core);
        factory->Init(0);
        factory->Init(2);
        const vlx::VLModuleCreateInfo info{&core, nullptr};
        module = DllCreateModule(&info);
        module->Init(3);
        timelineClass = factory->FindClassByName("Timeline");
    }
};

Harness& TheHarness()
{
    static Harness harness;
    return harness;
}

vlx::VLCutscene* MakeTimeline(Harness& h, vlx::IVLUnit** unit)
{
    h.factory->CreateUnit(h.timelineClass, unit);
    return *unit ? dynamic_cast<vlx::VLCutscene*>((*unit)->GetExternal()) : nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Harness& h = TheHarness();
    vlx::IVLUnit* unit = nullptr;
    vlx::VLCutscene* timeline = MakeTimeline(h, &unit);
    if (!timeline) return 0;
    cutscenetest::MemorySerialize in(std::string(reinterpret_cast<const char*>(data), size));
    timeline->LoadFrom(&in);
    h.factory->ResolveReferences();
    timeline->OnEnabledChanged(true);
    for (int frame = 0; frame < 8; ++frame) timeline->PostUpdate(0.5f);
    cutscenetest::MemorySerialize out;
    timeline->SaveTo(&out);

    vlx::IVLUnit* copyUnit = nullptr;
    vlx::VLCutscene* copy = MakeTimeline(h, &copyUnit);
    cutscenetest::MemorySerialize again(out.Written());
    if (copy && copy->LoadFrom(&again) != 0) __builtin_trap();
    h.factory->ResolveReferences();
    if (copyUnit) copyUnit->Release();
    unit->Release();
    return 0;
}
