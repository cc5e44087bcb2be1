#pragma once
// The GLSL around every program of the stand-in: the preludes that give our
// shader container its registers, inputs and outputs, the epilogues that make
// OpenGL draw with Direct3D 9's conventions, and the fixed-function programs.
#include <cstdint>
#include <string>

namespace d9 {

enum class ShaderStage { VERTEX, PIXEL };

// Turns a container text ("//!vlshader 1 vs" or "... ps" on line 1, then the
// GLSL body) into a complete GLSL source. False with a reason in *error when
// the text is not a container of that stage.
bool WrapShaderContainer(const std::string& text, ShaderStage stage, std::string* source, std::string* error);

// What the fixed-function fragment program is built for: texture stage 0
// and the alpha test's function and fog switch of the render states. Each
// field is reduced to the cases the program tells apart, so that Key() names
// one program.
struct FixedPixelSetting {
    int textured = 0;           // 1 when stage 0 has a texture
    int colourOp = 0;           // TOP_DISABLE, SELECTARG1, SELECTARG2, MODULATE, else 0
    int colourArgs[2] = {0, 0}; // TA_TEXTURE, else 0 (the diffuse colour)
    int alphaOp = 0;
    int alphaArgs[2] = {0, 0};
    bool alphaTest = false;
    int alphaFunc = 0;          // CMP_NEVER .. CMP_GREATEREQUAL, else 0 (always)
    bool fog = false;

    std::uint32_t Key() const
    {
        return std::uint32_t(textured) | std::uint32_t(colourOp) << 1 | std::uint32_t(alphaOp) << 4 |
               std::uint32_t(colourArgs[0] != 0) << 7 | std::uint32_t(colourArgs[1] != 0) << 8 |
               std::uint32_t(alphaArgs[0] != 0) << 9 | std::uint32_t(alphaArgs[1] != 0) << 10 |
               std::uint32_t(alphaTest) << 11 | std::uint32_t(alphaFunc) << 12 | std::uint32_t(fog) << 16;
    }
};

// The fixed-function vertex program and the fragment program for one setting, complete.
const std::string& FixedFunctionVertexSource();
std::string FixedFunctionPixelSource(const FixedPixelSetting& setting);

} // namespace d9
