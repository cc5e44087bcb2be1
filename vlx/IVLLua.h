#pragma once
#include "IVLUnknown.h"
#include "VLIds.h"
#include "VLLuaLibrary.h"

namespace vlx {

// The Lua binding: libraries of script functions and the view of the Lua stack.
class IVLLua : public virtual IVLUnknown {
public:
    static constexpr u64 IID = VLID_IVLLua;

    virtual int RegisterLibrary(const char* name, VLLuaLibrary* library) = 0;
    virtual int UnregisterLibrary(const char* name) = 0;

protected:
    ~IVLLua() = default;
};

} // namespace vlx
