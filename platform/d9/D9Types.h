/*
 * Declares the value types, enums, records and result codes that the device interfaces pass
 * around, together with a few helpers for result codes, formats and shader version tokens. Enum
 * values, flag bits and result codes carry the numbers Direct3D 9 gives them, so values can cross
 * to code written for it unchanged. The records hold defaults, so a default-constructed
 * description is all zero or unknown except where a field names another default.
 */
#pragma once
// Values, records and result codes of the Direct3D 9 stand-in. Every number is
// the one Direct3D 9 uses, so mapping tables and error names stay familiar.
#include <cstdint>
#include <string>

namespace d9 {

// Signed, so Failed can test the sign: every code built from a value with the top bit set is
// negative.
typedef std::int32_t HRESULT;
typedef std::uint32_t DWORD;
typedef std::uint32_t D3DCOLOR; // 0xAARRGGBB, bytes B, G, R, A in memory

constexpr HRESULT D3D_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = static_cast<HRESULT>(0x8876017Cu);
constexpr HRESULT D3DERR_DRIVERINTERNALERROR = static_cast<HRESULT>(0x88760827u);
constexpr HRESULT D3DERR_NOTFOUND = static_cast<HRESULT>(0x88760866u);
constexpr HRESULT D3DERR_DEVICELOST = static_cast<HRESULT>(0x88760868u);
constexpr HRESULT D3DERR_DEVICENOTRESET = static_cast<HRESULT>(0x88760869u);
constexpr HRESULT D3DERR_NOTAVAILABLE = static_cast<HRESULT>(0x8876086Au);
constexpr HRESULT D3DERR_INVALIDCALL = static_cast<HRESULT>(0x8876086Cu);

// Only negative codes fail, so S_FALSE (1) counts as success, as does D3D_OK.
inline bool Failed(HRESULT hr) { return hr < 0; }

// The symbolic name of a result code, or "0x%08X".
std::string ErrorName(HRESULT hr);

// Format values are not contiguous, so a lookup must switch on them rather than index an array.
enum Format : DWORD {
    FMT_UNKNOWN = 0,
    FMT_A8R8G8B8 = 21,
    FMT_X8R8G8B8 = 22,
    FMT_D24S8 = 75,
    FMT_D16 = 80,
    FMT_INDEX16 = 101,
    // These five values must stay consecutive and above the other formats, because IsCompressed
    // tests them as one range.
    FMT_DXT1 = 0x31545844,
    FMT_DXT2 = 0x32545844,
    FMT_DXT3 = 0x33545844,
    FMT_DXT4 = 0x34545844,
    FMT_DXT5 = 0x35545844,
};
bool IsCompressed(Format f);
// Bytes of one 4x4 block for DXT formats, of one pixel otherwise.
unsigned BlockBytes(Format f);

// System-memory resources are kept out of the fake device's video-memory budget; the other two
// pools count against it.
enum Pool : DWORD { POOL_DEFAULT = 0, POOL_MANAGED = 1, POOL_SYSTEMMEM = 2 };

// Usage values are bit flags and are tested with &, so several may be combined in one DWORD.
enum Usage : DWORD {
    USAGE_RENDERTARGET = 0x1,
    USAGE_DEPTHSTENCIL = 0x2,
    USAGE_WRITEONLY = 0x8,
    USAGE_DYNAMIC = 0x200,
    USAGE_AUTOGENMIPMAP = 0x400,
};

enum ResourceType : DWORD { RTYPE_SURFACE = 1, RTYPE_TEXTURE = 3 };

enum DevType : DWORD { DEVTYPE_HAL = 1, DEVTYPE_REF = 2, DEVTYPE_SW = 3 };

enum CreateFlags : DWORD { CREATE_SOFTWARE_VERTEXPROCESSING = 0x20, CREATE_HARDWARE_VERTEXPROCESSING = 0x40 };

enum SwapEffect : DWORD { SWAPEFFECT_DISCARD = 1 };

// Intervals for PresentParameters::presentationInterval; IMMEDIATE is the top bit alone.
constexpr DWORD PRESENT_INTERVAL_DEFAULT = 0;
constexpr DWORD PRESENT_INTERVAL_ONE = 1;
constexpr DWORD PRESENT_INTERVAL_IMMEDIATE = 0x80000000u;

// RS_COUNT is an upper bound, not a state: the fake device rejects any state at or above 256.
enum RenderState : DWORD {
    RS_ZENABLE = 7,
    RS_FILLMODE = 8,
    RS_ZWRITEENABLE = 14,
    RS_ALPHATESTENABLE = 15,
    RS_SRCBLEND = 19,
    RS_DESTBLEND = 20,
    RS_CULLMODE = 22,
    RS_ZFUNC = 23,
    RS_ALPHAREF = 24,
    RS_ALPHAFUNC = 25,
    RS_ALPHABLENDENABLE = 27,
    RS_FOGENABLE = 28,
    RS_SPECULARENABLE = 29,
    RS_FOGCOLOR = 34,
    RS_FOGTABLEMODE = 35,
    RS_FOGSTART = 36,
    RS_FOGEND = 37,
    RS_RANGEFOGENABLE = 48,
    RS_STENCILENABLE = 52,
    RS_STENCILFAIL = 53,
    RS_STENCILZFAIL = 54,
    RS_STENCILPASS = 55,
    RS_STENCILFUNC = 56,
    RS_STENCILREF = 57,
    RS_STENCILMASK = 58,
    RS_STENCILWRITEMASK = 59,
    RS_CLIPPING = 136,
    RS_LIGHTING = 137,
    RS_AMBIENT = 139,
    RS_FOGVERTEXMODE = 140,
    RS_COLORVERTEX = 141,
    RS_DIFFUSEMATERIALSOURCE = 145,
    RS_SPECULARMATERIALSOURCE = 146,
    RS_VERTEXBLEND = 151,
    RS_MULTISAMPLEANTIALIAS = 161,
    RS_INDEXEDVERTEXBLENDENABLE = 167,
    RS_COLORWRITEENABLE = 168,
    RS_DEPTHBIAS = 195,
    RS_COUNT = 256,
};

enum ZBufferType : DWORD { ZB_FALSE = 0, ZB_TRUE = 1 };
enum FillMode : DWORD { FILL_POINT = 1, FILL_WIREFRAME = 2, FILL_SOLID = 3 };
enum Blend : DWORD { BLEND_ZERO = 1, BLEND_ONE = 2, BLEND_SRCALPHA = 5, BLEND_INVSRCALPHA = 6 };
enum Cull : DWORD { CULL_NONE = 1, CULL_CW = 2, CULL_CCW = 3 };
enum Cmp : DWORD {
    CMP_NEVER = 1,
    CMP_LESS = 2,
    CMP_EQUAL = 3,
    CMP_LESSEQUAL = 4,
    CMP_GREATER = 5,
    CMP_NOTEQUAL = 6,
    CMP_GREATEREQUAL = 7,
    CMP_ALWAYS = 8,
};
enum StencilOp : DWORD {
    STENCILOP_KEEP = 1,
    STENCILOP_ZERO = 2,
    STENCILOP_REPLACE = 3,
    STENCILOP_INCRSAT = 4,
    STENCILOP_DECRSAT = 5,
    STENCILOP_INVERT = 6,
    STENCILOP_INCR = 7,
    STENCILOP_DECR = 8,
};
enum FogMode : DWORD { FOG_NONE = 0, FOG_LINEAR = 3 };
enum MaterialColorSource : DWORD { MCS_MATERIAL = 0, MCS_COLOR1 = 1 };
enum VertexBlendFlags : DWORD { VBF_DISABLE = 0 };

// TSS_COUNT bounds the stage-state types the fake device accepts (below 33).
enum TextureStageState : DWORD {
    TSS_COLOROP = 1,
    TSS_COLORARG1 = 2,
    TSS_COLORARG2 = 3,
    TSS_ALPHAOP = 4,
    TSS_ALPHAARG1 = 5,
    TSS_ALPHAARG2 = 6,
    TSS_COUNT = 33,
};
enum TextureOp : DWORD { TOP_DISABLE = 1, TOP_SELECTARG1 = 2, TOP_SELECTARG2 = 3, TOP_MODULATE = 4 };
enum TextureArg : DWORD { TA_DIFFUSE = 0, TA_CURRENT = 1, TA_TEXTURE = 2 };

// SAMP_COUNT bounds the sampler-state types the fake device accepts (below 14).
enum SamplerState : DWORD {
    SAMP_ADDRESSU = 1,
    SAMP_ADDRESSV = 2,
    SAMP_MAGFILTER = 5,
    SAMP_MINFILTER = 6,
    SAMP_MIPFILTER = 7,
    SAMP_COUNT = 14,
};
enum TextureFilter : DWORD { TEXF_NONE = 0, TEXF_POINT = 1, TEXF_LINEAR = 2 };
enum TextureAddress : DWORD { TADDRESS_WRAP = 1, TADDRESS_CLAMP = 3 };

// TS_WORLD is 256, far from VIEW and PROJECTION, so a transform table cannot be indexed directly
// by these values.
enum TransformState : DWORD { TS_VIEW = 2, TS_PROJECTION = 3, TS_WORLD = 256 };

enum ClearFlags : DWORD { CLEAR_TARGET = 1, CLEAR_ZBUFFER = 2, CLEAR_STENCIL = 4 };

enum PrimitiveType : DWORD { PT_LINELIST = 2, PT_TRIANGLELIST = 4 };

// One byte wide so that VertexElement keeps its compact record layout.
enum DeclType : std::uint8_t {
    DECLTYPE_FLOAT1 = 0,
    DECLTYPE_FLOAT2 = 1,
    DECLTYPE_FLOAT3 = 2,
    DECLTYPE_FLOAT4 = 3,
    DECLTYPE_D3DCOLOR = 4,
    DECLTYPE_UBYTE4 = 5,
    DECLTYPE_UNUSED = 17,
};
enum DeclUsage : std::uint8_t {
    DECLUSAGE_POSITION = 0,
    DECLUSAGE_BLENDWEIGHT = 1,
    DECLUSAGE_BLENDINDICES = 2,
    DECLUSAGE_NORMAL = 3,
    DECLUSAGE_TEXCOORD = 5,
    DECLUSAGE_TANGENT = 6,
    DECLUSAGE_COLOR = 10,
};

// A default element has type DECLTYPE_UNUSED and stream 0; element lists are ended by DECL_END,
// whose stream is 0xFF.
struct VertexElement {
    // Sixteen bits wide, so the end marker's 0xFF is an ordinary value that a reader compares
    // against, as the fake device's declaration loop does.
    std::uint16_t stream = 0;
    std::uint16_t offset = 0;
    std::uint8_t type = DECLTYPE_UNUSED;
    std::uint8_t method = 0;
    std::uint8_t usage = 0;
    std::uint8_t usageIndex = 0;
};
// The end marker of an element list.
constexpr VertexElement DECL_END = {0xFF, 0, DECLTYPE_UNUSED, 0, 0, 0};

enum QueryType : DWORD { QUERYTYPE_EVENT = 8 };
enum IssueFlags : DWORD { ISSUE_END = 1 };
enum GetDataFlags : DWORD { GETDATA_FLUSH = 1 };

// A no-overwrite lock promises that the range written is read by no draw
// still queued, so that the write need not wait for any.
enum LockFlags : DWORD { LOCK_READONLY = 0x10, LOCK_NOOVERWRITE = 0x1000, LOCK_DISCARD = 0x2000 };

enum LightType : DWORD { LIGHT_POINT = 1 };

// Multisample types are the level numbers 0 and 2..16.
typedef DWORD MultiSampleType;

// Only windowed, the back-buffer size and format, the multisample type and the auto depth-stencil
// fields are read by the fake device; a zero width or height makes its Reset fail.
struct PresentParameters {
    unsigned backBufferWidth = 0;
    unsigned backBufferHeight = 0;
    Format backBufferFormat = FMT_UNKNOWN;
    unsigned backBufferCount = 0;
    MultiSampleType multiSampleType = 0;
    DWORD multiSampleQuality = 0;
    DWORD swapEffect = 0;
    void* deviceWindow = nullptr; // the SDL_Window*
    bool windowed = false;
    bool enableAutoDepthStencil = false;
    Format autoDepthStencilFormat = FMT_UNKNOWN;
    DWORD flags = 0;
    unsigned fullScreenRefreshRate = 0;
    DWORD presentationInterval = 0;
};

// The record that EnumAdapterModes fills for one display mode.
struct DisplayMode {
    unsigned width = 0;
    unsigned height = 0;
    unsigned refreshRate = 0;
    Format format = FMT_UNKNOWN;
};

// The record that GetAdapterIdentifier fills for one adapter.
struct AdapterIdentifier {
    std::string description;
    DWORD vendorId = 0;
    DWORD deviceId = 0;
    DWORD subSysId = 0;
    DWORD revision = 0;
};

// Caps bits the device reads.
enum CapsBits : DWORD {
    // These bits belong to different Caps fields and some values collide
    // (DEVCAPS_HWTRANSFORMANDLIGHT and PRASTERCAPS_FOGRANGE are both 0x10000), so a bit only means
    // something when tested against its own field.
    PTEXTURECAPS_POW2 = 0x2,
    PTEXTURECAPS_SQUAREONLY = 0x20,
    PTEXTURECAPS_NONPOW2CONDITIONAL = 0x100,
    DEVCAPS_HWTRANSFORMANDLIGHT = 0x10000,
    PMISCCAPS_COLORWRITEENABLE = 0x80,
    CAPS2_DYNAMICTEXTURES = 0x20000000,
    CAPS2_CANAUTOGENMIPMAP = 0x40000000,
    DTCAPS_UBYTE4 = 0x1,
    DEVCAPS2_CAN_STRETCHRECT_FROM_TEXTURES = 0x10,
    PRASTERCAPS_FOGRANGE = 0x10000,
};

// The top half marks the shader kind and the low half holds major.minor: VsVersion(3, 0) is
// 0xFFFE0300 and PsVersion(2, 0) is 0xFFFF0200, whose VersionNumber values are 768 and 512.
constexpr DWORD VsVersion(unsigned major, unsigned minor) { return 0xFFFE0000u | (major << 8) | minor; }
constexpr DWORD PsVersion(unsigned major, unsigned minor) { return 0xFFFF0000u | (major << 8) | minor; }
// The major.minor of a version token as major * 256 + minor.
constexpr unsigned VersionNumber(DWORD token) { return token & 0xFFFFu; }

// Every field defaults to zero, so a Caps that nobody filled offers no features and no texture
// size.
struct Caps {
    DWORD devCaps = 0;
    DWORD devCaps2 = 0;
    DWORD caps2 = 0;
    DWORD primitiveMiscCaps = 0;
    DWORD rasterCaps = 0;
    DWORD textureCaps = 0;
    DWORD declTypes = 0;
    unsigned maxTextureWidth = 0;
    unsigned maxTextureHeight = 0;
    unsigned maxActiveLights = 0;
    DWORD vertexShaderVersion = 0;
    DWORD pixelShaderVersion = 0;
};

// The default depth range is the full 0 to 1; x, y, width and height must lie inside the render
// target for the fake device to accept the viewport.
struct Viewport {
    DWORD x = 0;
    DWORD y = 0;
    DWORD width = 0;
    DWORD height = 0;
    float minZ = 0;
    float maxZ = 1;
};

struct ColorValue {
    float r = 0, g = 0, b = 0, a = 0;
};

struct Material {
    ColorValue diffuse;
    ColorValue ambient;
    ColorValue specular;
    ColorValue emissive;
    float power = 0;
};

// Only point lights are declared, and that is the default type.
struct Light {
    DWORD type = LIGHT_POINT;
    ColorValue diffuse;
    ColorValue specular;
    ColorValue ambient;
    float position[3] = {0, 0, 0};
    float direction[3] = {0, 0, 0};
    float range = 0;
    float falloff = 0;
    float attenuation0 = 0;
    float attenuation1 = 0;
    float attenuation2 = 0;
    float theta = 0;
    float phi = 0;
};

// Edges are long, as in the Win32 RECT, and right and bottom are exclusive by that convention.
struct Rect {
    long left = 0, top = 0, right = 0, bottom = 0;
};

// pitch is the byte distance between rows of the locked area; bits points at its first byte.
struct LockedRect {
    int pitch = 0;
    void* bits = nullptr;
};

// The same record describes surfaces and texture levels; the fake device fills it from its
// creation arguments.
struct SurfaceDesc {
    Format format = FMT_UNKNOWN;
    DWORD usage = 0;
    Pool pool = POOL_DEFAULT;
    MultiSampleType multiSampleType = 0;
    unsigned width = 0;
    unsigned height = 0;
};

// Local and non-local video memory in bytes (the replacement of DirectDraw's figures).
struct AdapterMemory {
    // Thirty-two-bit byte counts, so each figure tops out just under 4 GiB.
    std::uint32_t localTotal = 0;
    std::uint32_t localFree = 0;
    std::uint32_t nonLocalTotal = 0;
    std::uint32_t nonLocalFree = 0;
};

} // namespace d9
