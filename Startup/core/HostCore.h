#pragma once
// How the host's managers reach the core: the core registers itself here when
// it is made; tests install a fake core.
#include "vlx/IVLCore.h"

namespace vlx {

IVLCore* HostCore();
void SetHostCore(IVLCore* core);

// Asks the core for interface T; null when there is no core or no answer.
template <class T>
inline T* HostQuery()
{
    return QueryInterfaceT<T>(HostCore());
}

} // namespace vlx
