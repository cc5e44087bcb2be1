/*
 * Interface queries always fail. Release returns the references left, or 0 once the last one goes
 * and the resource is deleted.
 */
#include "VL3DResource.h"
#include "vlx/IVLResourceManager.h"

namespace vlx {

int VL3DResource::QueryInterface(const u64*, void** out)
{
    *out = nullptr;
    return VL_NOINTERFACE;
}

int VL3DResource::Release()
{
    if (--references_ > 0) return references_;
    if (manager_) manager_->ReleaseResource(this);
    delete this;
    return 0;
}

} // namespace vlx
