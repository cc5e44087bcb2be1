#pragma once
#include "VLTypes.h"

namespace vlx {

// Root of every interface. QueryInterface answers 0 with *out set to the asked
// face, or 2 with *out set to null.
class IVLUnknown {
public:
    virtual int QueryInterface(const u64* id, void** out) = 0;

protected:
    ~IVLUnknown() = default;
};

// Typed lookup: asks `from` for the interface T (which carries its id in T::IID).
template <class T>
inline T* QueryInterfaceT(IVLUnknown* from)
{
    if (!from) return nullptr;
    void* out = nullptr;
    const u64 id = T::IID;
    if (from->QueryInterface(&id, &out) != 0) return nullptr;
    return static_cast<T*>(out);
}

// Answers `out` with `face` when `id` equals `wanted`; used inside QueryInterface.
template <class Face>
inline bool AnswerInterface(const u64* id, void** out, Face* face)
{
    if (*id != Face::IID) return false;
    *out = face;
    return true;
}

} // namespace vlx
