#include "VLThreadEvent.h"

namespace vlx {

// Owns one OS event under a reference count. The last Release deletes the object, and its
// destructor closes the handle only when creation succeeded.
VLThreadEvent::VLThreadEvent()
    : handle_(vlos::CreateEvent())
{
}

VLThreadEvent::~VLThreadEvent()
{
    if (handle_) vlos::CloseEvent(handle_);
}

int VLThreadEvent::QueryInterface(const u64*, void** out)
{
    *out = nullptr;
    // No interface is answered, so an event is reached only through its direct pointer.
    return VL_NOINTERFACE;
}

int VLThreadEvent::AddRef()
{
    return ++refCount_;
}

int VLThreadEvent::Release()
{
    if (--refCount_ > 0) return refCount_;
    delete this;
    return 0;
}

} // namespace vlx
