/*
 * Builds the Caps record that both devices report: fixed feature bits, eight lights, vertex and
 * pixel shader version 3.0, and a square texture limit taken from the argument.
 */
#include "StandInCaps.h"

namespace d9 {

Caps StandInCaps(unsigned maxTextureSize)
{
    Caps caps;
    caps.devCaps = DEVCAPS_HWTRANSFORMANDLIGHT;
    caps.devCaps2 = DEVCAPS2_CAN_STRETCHRECT_FROM_TEXTURES;
    caps.caps2 = CAPS2_DYNAMICTEXTURES | CAPS2_CANAUTOGENMIPMAP;
    caps.primitiveMiscCaps = PMISCCAPS_COLORWRITEENABLE;
    caps.rasterCaps = PRASTERCAPS_FOGRANGE;
    caps.declTypes = DTCAPS_UBYTE4;
    caps.maxTextureWidth = caps.maxTextureHeight = maxTextureSize;
    caps.maxActiveLights = 8;
    caps.vertexShaderVersion = VsVersion(3, 0);
    caps.pixelShaderVersion = PsVersion(3, 0);
    return caps;
}

} // namespace d9
