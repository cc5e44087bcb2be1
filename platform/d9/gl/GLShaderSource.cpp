/*
 * Builds complete GLSL sources. A user shader is a text container whose first line names its
 * stage. WrapShaderContainer checks that header, prepends the stage's prelude (registers, inputs,
 * outputs and a main that calls the body's vl_main) and keeps error line numbers matching the
 * container. The fixed-function programs reuse the same preludes with built-in bodies. The pixel
 * program is specialised by #defines placed between the version line and the prelude; the
 * prelude's #ifndef VL_ALPHA_TEST block then leaves those defines alone instead of reading the
 * alpha-test and fog uniforms.
 */
#include "GLShaderSource.h"
#include <cstring>
#include <string>

namespace d9 {

namespace {

// Upper bound on container size in bytes (256 KiB), checked before any parsing.
constexpr std::size_t kMaxContainer = 256 * 1024;

// Registers, inputs and outputs of a vertex program. vl_Epilogue: x = 1/W,
// y = 1/H of the viewport, z = depth bias, w = 1 when clip z must be mapped
// from [0, w] to [-w, w] (no clip control).
const char* const kVertexPrelude = R"(#version 330 core
layout(std140) uniform VLVSConstants { vec4 vl_c[256]; ivec4 vl_i[16]; ivec4 vl_b[16]; };
#define C(n) vl_c[n]
#define I(n) vl_i[n]
#define B(n) (vl_b[n].x != 0)
layout(location = 0) in vec4 vl_Position;
layout(location = 1) in vec3 vl_Normal;
layout(location = 2) in vec4 vl_Color;
layout(location = 3) in vec4 vl_BlendWeight;
layout(location = 4) in vec4 vl_BlendIndices;
layout(location = 5) in vec3 vl_Tangent;
layout(location = 6) in vec4 vl_TexCoord0;
layout(location = 7) in vec4 vl_TexCoord1;
layout(location = 8) in vec4 vl_TexCoord2;
layout(location = 9) in vec4 vl_TexCoord3;
layout(location = 10) in vec4 vl_TexCoord4;
layout(location = 11) in vec4 vl_TexCoord5;
layout(location = 12) in vec4 vl_TexCoord6;
layout(location = 13) in vec4 vl_TexCoord7;
out vec4 vl_D0;
out vec4 vl_D1;
out vec4 vl_T0;
out vec4 vl_T1;
out vec4 vl_T2;
out vec4 vl_T3;
out vec4 vl_T4;
out vec4 vl_T5;
out vec4 vl_T6;
out vec4 vl_T7;
out float vl_Fog;
vec4 vl_OutPosition;
uniform vec4 vl_Epilogue;
// Row vector v times the matrix held in registers r..r+3.
vec4 vl_mulrow(vec4 v, int r) { return mat4(C(r), C(r + 1), C(r + 2), C(r + 3)) * v; }
// Point p times the 3-column bone held in registers r..r+2.
vec3 vl_bone(vec4 p, int r) { return vec3(dot(p, C(r)), dot(p, C(r + 1)), dot(p, C(r + 2))); }
void vl_main();
void main()
{
    vl_D0 = vec4(1.0);
    vl_D1 = vec4(0.0);
    vl_T0 = vec4(0.0, 0.0, 0.0, 1.0);
    vl_T1 = vl_T0; vl_T2 = vl_T0; vl_T3 = vl_T0; vl_T4 = vl_T0; vl_T5 = vl_T0; vl_T6 = vl_T0; vl_T7 = vl_T0;
    vl_Fog = 1.0;
    vl_OutPosition = vec4(0.0, 0.0, 0.0, 1.0);
    vl_main();
    vec4 p = vl_OutPosition;
    float z = p.z + vl_Epilogue.z * p.w;
    if (vl_Epilogue.w != 0.0) z = 2.0 * z - p.w;
    gl_Position = vec4(p.x + p.w * vl_Epilogue.x, -p.y + p.w * vl_Epilogue.y, z, p.w);
}
)";

// Pixel programs get their version line separately because the pixel prelude has none. This lets
// FixedFunctionPixelSource insert its #defines after #version, which must come first, and before
// the prelude tests them.
const char* const kVersion = "#version 330 core\n";

// Registers, samplers and inputs of a pixel program. The wrapper runs the
// alpha test (8-bit compare, as Direct3D) and the fog blend, from uniforms
// unless the program is built for one setting of them (VL_ALPHA_TEST).
const char* const kPixelPrelude = R"(
layout(std140) uniform VLPSConstants { vec4 vl_pc[224]; ivec4 vl_pi[16]; ivec4 vl_pb[16]; };
#define C(n) vl_pc[n]
#define I(n) vl_pi[n]
#define B(n) (vl_pb[n].x != 0)
uniform sampler2D vl_S0;
uniform sampler2D vl_S1;
uniform sampler2D vl_S2;
uniform sampler2D vl_S3;
uniform sampler2D vl_S4;
uniform sampler2D vl_S5;
uniform sampler2D vl_S6;
uniform sampler2D vl_S7;
in vec4 vl_D0;
in vec4 vl_D1;
in vec4 vl_T0;
in vec4 vl_T1;
in vec4 vl_T2;
in vec4 vl_T3;
in vec4 vl_T4;
in vec4 vl_T5;
in vec4 vl_T6;
in vec4 vl_T7;
in float vl_Fog;
vec4 vl_OutColor;
uniform ivec3 vl_AlphaTest;
uniform vec4 vl_FogColour;
uniform int vl_FogOn;
layout(location = 0) out vec4 vl_FragColor;
#ifndef VL_ALPHA_TEST
#define VL_ALPHA_TEST (vl_AlphaTest.x != 0)
#define VL_ALPHA_FUNC vl_AlphaTest.y
#define VL_FOG (vl_FogOn != 0)
#endif
bool vl_compare(int func, int a, int ref)
{
    if (func == 1) return false;
    if (func == 2) return a < ref;
    if (func == 3) return a == ref;
    if (func == 4) return a <= ref;
    if (func == 5) return a > ref;
    if (func == 6) return a != ref;
    if (func == 7) return a >= ref;
    return true;
}
void vl_main();
void main()
{
    vl_OutColor = vl_D0;
    vl_main();
    vec4 c = clamp(vl_OutColor, 0.0, 1.0);
    if (VL_ALPHA_TEST && !vl_compare(VL_ALPHA_FUNC, int(c.a * 255.0 + 0.5), vl_AlphaTest.z)) discard;
    if (VL_FOG) c.rgb = mix(vl_FogColour.rgb, c.rgb, clamp(vl_Fog, 0.0, 1.0));
    vl_FragColor = c;
}
)";

// The fixed-function vertex pipeline: row-vector transforms, point lights in
// camera space with Direct3D's attenuation and range cut, linear range fog.
const char* const kFixedVertexBody = R"(
uniform mat4 ff_World;
uniform mat4 ff_View;
uniform mat4 ff_Proj;
uniform mat3 ff_NormalMatrix;
uniform int ff_Lighting;
uniform int ff_DiffuseFromVertex;
uniform vec4 ff_MatDiffuse;
uniform vec4 ff_MatAmbient;
uniform vec4 ff_MatEmissive;
uniform int ff_LightCount;
uniform vec4 ff_LightPos[8];
uniform vec4 ff_LightDiffuse[8];
uniform vec4 ff_LightAmbient[8];
uniform vec4 ff_LightAtt[8];
uniform vec3 ff_Fog;
void vl_main()
{
    vec4 eye = ff_View * (ff_World * vec4(vl_Position.xyz, 1.0));
    vl_OutPosition = ff_Proj * eye;
    vec4 diffuse = ff_DiffuseFromVertex != 0 ? vl_Color : ff_MatDiffuse;
    if (ff_Lighting != 0) {
        vec3 n = ff_NormalMatrix * vl_Normal;
        vec3 lit = ff_MatEmissive.rgb;
        for (int i = 0; i < ff_LightCount; ++i) {
            vec3 l = ff_LightPos[i].xyz - eye.xyz;
            float d = length(l);
            if (d > ff_LightAtt[i].w) continue;
            float att = 1.0 / (ff_LightAtt[i].x + ff_LightAtt[i].y * d + ff_LightAtt[i].z * d * d);
            float ndotl = d > 0.0 ? max(dot(n, l / d), 0.0) : 0.0;
            lit += att * (ff_MatAmbient.rgb * ff_LightAmbient[i].rgb + diffuse.rgb * ff_LightDiffuse[i].rgb * ndotl);
        }
        vl_D0 = clamp(vec4(lit, diffuse.a), 0.0, 1.0);
    } else {
        vl_D0 = vl_Color;
    }
    vl_T0 = vl_TexCoord0;
    vl_T1 = vl_TexCoord1;
    if (ff_Fog.x != 0.0) vl_Fog = clamp((ff_Fog.z - length(eye.xyz)) / (ff_Fog.z - ff_Fog.y), 0.0, 1.0);
}
)";

// Texture stage 0 of the fixed-function pipeline: arguments 1 and 2 are the
// texture (white when none is bound) or the diffuse colour. The stage's
// setting is compiled in (FF_*), so that the program does only its work.
const char* const kFixedPixelBody = R"(
vec4 ff_arg(int a, vec4 tex) { return a == 2 ? tex : vl_D0; }
vec4 ff_op(int op, vec4 a1, vec4 a2)
{
    if (op == 2) return a1;
    if (op == 3) return a2;
    if (op == 4) return a1 * a2;
    return vl_D0;
}
void vl_main()
{
    vec4 tex = FF_TEXTURED != 0 ? texture(vl_S0, vl_T0.xy) : vec4(1.0);
    if (FF_COLOROP == 1) {
        vl_OutColor = vl_D0;
        return;
    }
    vec4 colour = ff_op(FF_COLOROP, ff_arg(FF_COLORARG1, tex), ff_arg(FF_COLORARG2, tex));
    vec4 alpha = ff_op(FF_ALPHAOP, ff_arg(FF_ALPHAARG1, tex), ff_arg(FF_ALPHAARG2, tex));
    vl_OutColor = vec4(colour.rgb, alpha.a);
}
)";

// True when text begins with prefix. A text shorter than the prefix compares unequal and so gives
// false.
bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

} // namespace

// Checks run in this order: size, then the compiled byte-code signature, then the header line,
// then a stray #version. *source is written only when every check passes, so on failure the
// caller's string is untouched.
bool WrapShaderContainer(const std::string& text, ShaderStage stage, std::string* source, std::string* error)
{
    if (text.size() > kMaxContainer) {
        *error = "shader file larger than 256 KiB";
        return false;
    }
    // Reads bytes 2 and 3 as a little-endian 16-bit value. The two values tested identify compiled
    // byte code, according to the error text. Inputs shorter than 4 bytes skip this test and fail
    // on the header instead.
    if (text.size() >= 4) {
        const unsigned char* b = reinterpret_cast<const unsigned char*>(text.data());
        const unsigned high = unsigned(b[2]) | (unsigned(b[3]) << 8);
        if (high == 0xFFFE || high == 0xFFFF) {
            *error = "compiled Direct3D shader byte code is not supported; write the shader as a vlshader container";
            return false;
        }
    }
    // The header must match exactly, so a vertex container is refused for the pixel stage and the
    // reverse.
    const char* header = stage == ShaderStage::VERTEX ? "//!vlshader 1 vs" : "//!vlshader 1 ps";
    // With no newline, end is npos and substr takes the whole text as the header line.
    std::size_t end = text.find('\n');
    std::string first = text.substr(0, end);
    // Strips a trailing carriage return so files with CRLF line endings still match the header.
    if (!first.empty() && first.back() == '\r') first.pop_back();
    if (first != header) {
        *error = std::string("first line is not \"") + header + "\"";
        return false;
    }
    // A file that is only the header line gets an empty body. The body then has no vl_main, and
    // that would fail later, at link time.
    const std::string body = end == std::string::npos ? std::string() : text.substr(end + 1);
    // The prelude already supplies #version, and GLSL accepts only one as the first line. Only the
    // very start of the body is checked.
    if (StartsWith(body, "#version")) {
        *error = "the container body must not declare #version";
        return false;
    }
    *source = stage == ShaderStage::VERTEX ? std::string(kVertexPrelude) : std::string(kVersion) + kPixelPrelude;
    *source += "#line 2\n";
    *source += body;
    return true;
}

const std::string& FixedFunctionVertexSource()
{
    // Built once on first call and kept for the life of the program, so the returned reference
    // always stays valid. The initialisation of a function-local static is thread-safe in C++11.
    static const std::string source = std::string(kVertexPrelude) + kFixedVertexBody;
    return source;
}

// Each call builds a new string. The caller can cache the result under setting.Key(), since equal
// keys give identical sources.
std::string FixedFunctionPixelSource(const FixedPixelSetting& s)
{
    // The version line comes first, then the #defines, then the prelude and the body. The
    // prelude's #ifndef VL_ALPHA_TEST sees the definitions below and skips its uniform-driven
    // fallbacks.
    std::string source = kVersion;
    // Emits one line of the form "#define NAME value". For example, colourOp 4 gives "#define
    // FF_COLOROP 4".
    auto define = [&source](const char* name, int value) {
        source += std::string("#define ") + name + " " + std::to_string(value) + "\n";
    };
    define("FF_TEXTURED", s.textured);
    define("FF_COLOROP", s.colourOp);
    define("FF_COLORARG1", s.colourArgs[0]);
    define("FF_COLORARG2", s.colourArgs[1]);
    define("FF_ALPHAOP", s.alphaOp);
    define("FF_ALPHAARG1", s.alphaArgs[0]);
    define("FF_ALPHAARG2", s.alphaArgs[1]);
    // The alpha-test and fog switches become the constants true or false, so the compiler can drop
    // a branch that is turned off.
    source += s.alphaTest ? "#define VL_ALPHA_TEST true\n" : "#define VL_ALPHA_TEST false\n";
    define("VL_ALPHA_FUNC", s.alphaFunc);
    source += s.fog ? "#define VL_FOG true\n" : "#define VL_FOG false\n";
    return source + kPixelPrelude + kFixedPixelBody;
}

} // namespace d9
