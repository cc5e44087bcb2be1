/*
 * Wraps one OS critical section in a reference-counted object. It starts with one reference, and
 * the Release that takes the count to zero deletes it. Enter and Leave pass straight to the OS
 * calls and always return 0.
 */
#include "VLCriticalSection.h"

namespace vlx {

VLCriticalSection::VLCriticalSection()
    : section_(vlos::CreateCriticalSection())
{
}

VLCriticalSection::~VLCriticalSection()
{
    if (section_) vlos::DeleteCriticalSection(section_);
}

int VLCriticalSection::QueryInterface(const u64*, void** out)
{
    *out = nullptr;
    return VL_NOINTERFACE;
}

int VLCriticalSection::AddRef()
{
    return ++refCount_;
}

int VLCriticalSection::Release()
{
    // The count is decremented before the test, so a count of 1 reaches 0 here and the object
    // frees itself; the caller must not touch it afterwards.
    if (--refCount_ > 0) return refCount_;
    delete this;
    return 0;
}

int VLCriticalSection::Enter()
{
    vlos::EnterCriticalSection(section_);
    return 0;
}

int VLCriticalSection::Leave()
{
    vlos::LeaveCriticalSection(section_);
    return 0;
}

} // namespace vlx
