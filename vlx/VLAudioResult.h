#pragma once
#include <cstdio>
#include <string>
#include "VLTypes.h"

namespace vlx {

// Result codes of the audio device and its buffers, with the values and the
// names that sound error lines print.
constexpr int VL_AUDIO_OK = 0;
constexpr int VL_AUDIO_E_GENERIC = static_cast<int>(0x80004005u);
constexpr int VL_AUDIO_E_OUTOFMEMORY = static_cast<int>(0x8007000Eu);
constexpr int VL_AUDIO_E_INVALIDPARAM = static_cast<int>(0x80070057u);
constexpr int VL_AUDIO_E_INVALIDCALL = static_cast<int>(0x88780032u);
constexpr int VL_AUDIO_E_BADFORMAT = static_cast<int>(0x88780064u);
constexpr int VL_AUDIO_E_NODRIVER = static_cast<int>(0x88780078u);
constexpr int VL_AUDIO_E_FXUNAVAILABLE = static_cast<int>(0x887800B4u);

// The symbolic name of a result code, or "0x%08X".
inline std::string AudioResultName(int code)
{
    switch (code) {
    case VL_AUDIO_OK: return "DS_OK";
    case VL_AUDIO_E_GENERIC: return "DSERR_GENERIC";
    case VL_AUDIO_E_OUTOFMEMORY: return "DSERR_OUTOFMEMORY";
    case VL_AUDIO_E_INVALIDPARAM: return "DSERR_INVALIDPARAM";
    case VL_AUDIO_E_INVALIDCALL: return "DSERR_INVALIDCALL";
    case VL_AUDIO_E_BADFORMAT: return "DSERR_BADFORMAT";
    case VL_AUDIO_E_NODRIVER: return "DSERR_NODRIVER";
    case VL_AUDIO_E_FXUNAVAILABLE: return "DSERR_FXUNAVAILABLE";
    default: break;
    }
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(code));
    return text;
}

} // namespace vlx
