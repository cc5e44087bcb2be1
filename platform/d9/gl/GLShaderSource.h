#pragma once
// The GLSL around every program of the stand-in: the preludes that give our
// shader container its registers, inputs and outputs, the epilogues that make
// OpenGL draw with Direct3D 9's conventions, and the fixed-function programs.
#include <string>

namespace d9 {

enum class ShaderStage { VERTEX, PIXEL };

// Turns a container text ("//!vlshader 1 vs" or "... ps" on line 1, then the
// GLSL body) into a complete GLSL source. False with a reason in *error when
// the text is not a container of that stage.
bool WrapShaderContainer(const std::string& text, ShaderStage stage, std::string* source, std::string* error);

// The fixed-function vertex and fragment programs, complete.
const std::string& FixedFunctionVertexSource();
const std::string& FixedFunctionPixelSource();

} // namespace d9
