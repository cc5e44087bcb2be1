#pragma once
#include "D9Unknown.h"

namespace d9 {

class PixelShader : public Unknown {};

} // namespace d9
