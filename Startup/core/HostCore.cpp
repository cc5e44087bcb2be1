#include "HostCore.h"
#include "HostEventFilter.h"

namespace vlx {

namespace {
IVLCore* g_core = nullptr;
}

IVLCore* HostCore() { return g_core; }

// A new core hears every event until it says which it passes on.
void SetHostCore(IVLCore* core)
{
    g_core = core;
    HostEventFilter::SetIgnored(0);
}

} // namespace vlx
