#pragma once
// What the recording backend answers, which faults it injects and what it
// saw. A test fills one, hands it to CreateFakeFactory and reads it back.
#include <cstdint>
#include <set>
#include <string>
#include <vector>
#include "../D9Types.h"

namespace d9 {

struct FakeScript {
    FakeScript();

    // The adapter.
    unsigned adapterCount = 1;
    AdapterIdentifier identifier;
    std::vector<DisplayMode> modes;
    Caps caps;
    bool capsFail = false;
    bool argbBackBuffer = true;
    bool xrgbBackBuffer = true;
    bool argbTexture = true;
    bool dxt = true;
    bool d24s8 = true;
    std::set<unsigned> multisampleLevels;
    std::string displayMemoryText = "256 MB";
    unsigned osMajor = 6;

    // Video memory: every default- and managed-pool object is counted; an
    // allocation past the budget fails with D3DERR_OUTOFVIDEOMEMORY.
    std::uint64_t budget = 256ull << 20;
    std::uint64_t used = 0;
    AdapterMemory reportedMemory; // used as is when reportMemory is set
    bool reportMemory = false;

    // Faults, consumed one per call.
    std::vector<HRESULT> createDeviceResults; // then D3D_OK
    unsigned lostCalls = 0;                   // TestCooperativeLevel says LOST this many times, then NOTRESET until Reset
    bool needsReset = false;
    std::vector<HRESULT> resetResults;        // then D3D_OK
    unsigned outOfMemoryTextures = 0;         // CreateTexture refusals before the budget is asked
    unsigned outOfMemoryDepthSurfaces = 0;
    unsigned queryPolls = 0;                  // GetData says S_FALSE this many times after each Issue

    // What the device did.
    std::vector<std::string> calls;
    std::vector<DWORD> createDeviceFlags;
    int liveObjects = 0;

    void Log(const std::string& call) { calls.push_back(call); }
    // Calls whose text starts with prefix.
    std::size_t Count(const std::string& prefix) const;
    // Index of the first call at or after from that starts with prefix; calls.size() when none.
    std::size_t Find(const std::string& prefix, std::size_t from = 0) const;
    bool Reserve(std::uint64_t bytes);
    void Free(std::uint64_t bytes) { used = bytes > used ? 0 : used - bytes; }
};

} // namespace d9
