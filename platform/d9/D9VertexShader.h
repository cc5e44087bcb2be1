#pragma once
#include "D9Unknown.h"

namespace d9 {

class VertexShader : public Unknown {};

} // namespace d9
