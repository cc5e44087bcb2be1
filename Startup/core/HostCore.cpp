#include "HostCore.h"

namespace vlx {

namespace {
IVLCore* g_core = nullptr;
}

IVLCore* HostCore() { return g_core; }

void SetHostCore(IVLCore* core) { g_core = core; }

} // namespace vlx
