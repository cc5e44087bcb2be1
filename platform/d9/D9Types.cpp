/*
 * Turns result codes into readable names and answers two format questions that texture sizing
 * relies on: whether a format is block-compressed, and how many bytes one block or pixel takes.
 */
#include "D9Types.h"
#include <cstdio>

namespace d9 {

std::string ErrorName(HRESULT hr)
{
    switch (hr) {
    case D3D_OK: return "S_OK";
    case S_FALSE: return "S_FALSE";
    case E_FAIL: return "E_FAIL";
    case E_OUTOFMEMORY: return "E_OUTOFMEMORY";
    case D3DERR_OUTOFVIDEOMEMORY: return "D3DERR_OUTOFVIDEOMEMORY";
    case D3DERR_DRIVERINTERNALERROR: return "D3DERR_DRIVERINTERNALERROR";
    case D3DERR_NOTFOUND: return "D3DERR_NOTFOUND";
    case D3DERR_DEVICELOST: return "D3DERR_DEVICELOST";
    case D3DERR_DEVICENOTRESET: return "D3DERR_DEVICENOTRESET";
    case D3DERR_NOTAVAILABLE: return "D3DERR_NOTAVAILABLE";
    case D3DERR_INVALIDCALL: return "D3DERR_INVALIDCALL";
    default: break;
    }
    // Codes without a name print as their bit pattern: the cast to unsigned makes a negative code
    // print as eight hex digits, and "0x" plus eight digits plus the terminator fits in 16 bytes.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    return text;
}

// The five DXT values ascend in steps of one in their top byte, and every other Format value is
// far below them, so this range test accepts exactly those five.
bool IsCompressed(Format f) { return f >= FMT_DXT1 && f <= FMT_DXT5; }

unsigned BlockBytes(Format f)
{
    if (f == FMT_DXT1) return 8;
    if (IsCompressed(f)) return 16;
    // DXT1 blocks take 8 bytes and DXT2 to DXT5 blocks take 16. Of the uncompressed formats only
    // D16 counts 2 bytes; every other format, including FMT_UNKNOWN and FMT_INDEX16, counts 4.
    return f == FMT_D16 ? 2 : 4;
}

} // namespace d9
