/*
 * Fills in the default adapter of the recording backend and provides the lookups tests use on the
 * call log. Count and Find match calls by leading text, so "Set" matches both "SetRenderState 7 1"
 * and "SetTexture 0". An empty prefix matches every call.
 */
#include "FakeScript.h"
#include "../StandInCaps.h"

namespace d9 {

FakeScript::FakeScript()
{
    identifier.description = "Fake adapter";
    const unsigned sizes[][2] = {{640, 480}, {800, 600}, {1024, 768}};
    for (const auto& s : sizes) {
        DisplayMode mode;
        mode.width = s[0];
        mode.height = s[1];
        mode.refreshRate = 60;
        mode.format = FMT_X8R8G8B8;
        modes.push_back(mode);
    }
    caps = StandInCaps(4096);
    multisampleLevels = {2, 4};
}

std::size_t FakeScript::Count(const std::string& prefix) const
{
    std::size_t n = 0;
    for (const std::string& c : calls)
        if (c.compare(0, prefix.size(), prefix) == 0) ++n;
    return n;
}

std::size_t FakeScript::Find(const std::string& prefix, std::size_t from) const
{
    for (std::size_t i = from; i < calls.size(); ++i)
        if (calls[i].compare(0, prefix.size(), prefix) == 0) return i;
    return calls.size();
}

// Fails without changing used; a request that lands exactly on the budget is allowed.
bool FakeScript::Reserve(std::uint64_t bytes)
{
    if (used + bytes > budget) return false;
    used += bytes;
    return true;
}

} // namespace d9
