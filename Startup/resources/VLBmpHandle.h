#pragma once
#include "VLImageFileHandle.h"

namespace vlx {

// One open BMP file.
struct VLBmpHandle : VLImageFileHandle {};

} // namespace vlx
