#pragma once
// The small script library "VLUtils".
#include <cstddef>
#include "vlx/Singleton.h"
#include "vlx/VLLuaLibrary.h"
#include "vlx/VLTypes.h"

namespace vlx {

class VLLuaUtils : public VLLuaLibrary, public Singleton<VLLuaUtils> {
public:
    VLLuaUtils() = default;
    virtual ~VLLuaUtils() = default;

    int GetFunctions(const LuaFunctionDef** out) override;
    int GetConstants(const SLuaClassConstant** out) override;

    // Hexadecimal digits read from the right up to the first other
    // character; the k-th digit lands at bit 4k modulo 32.
    static s32 HexaToNumber(const char* text, size_t length);
};

} // namespace vlx
