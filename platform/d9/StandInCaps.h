#pragma once
#include "D9Types.h"

namespace d9 {

// What both devices of the stand-in offer, the OpenGL one and the recording
// fake alike, so that code tested on the fake meets the same device on OpenGL.
Caps StandInCaps(unsigned maxTextureSize);

} // namespace d9
