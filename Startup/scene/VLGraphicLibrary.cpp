// The script library "VLGraphic": screen modes, the default viewport, video
// memory, the 2D offset and scale, and the device's features. It is
// registered before the device is known, so every function that needs the
// device does nothing without one.
#include <string>
#include "VLGraphic.h"
#include "core/HostCore.h"
#include "vlx/IVLGraphicDevice3D.h"
#include "vlx/IVLLua.h"
#include "vlx/StructureMember.h"

namespace vlx {

namespace {

// Every function of the table receives the VLGraphic that Init stage 1 registered as this library.
VLGraphic* Graphic(VLLuaLibrary* library) { return static_cast<VLGraphic*>(library); }

// Sets key to value in the table on top of the stack; the two overloads differ only in pushing an
// integer or a boolean.
void SetField(IVLLua* lua, lua_State* L, const char* key, int value)
{
    lua->PushString(L, key);
    lua->PushInteger(L, value);
    lua->SetTable(L);
}

void SetField(IVLLua* lua, lua_State* L, const char* key, bool value)
{
    lua->PushString(L, key);
    lua->PushBoolean(L, value);
    lua->SetTable(L);
}

int ScriptSetScreenMode(VLLuaLibrary* library, lua_State* L)
{
    IVLLua* lua = HostQuery<IVLLua>();
    IVLGraphicDevice2D* device = Graphic(library)->Device2D();
    if (!lua || lua->CheckArgCount(L, 1, false) != 0 || !device || !device->GetScreenMode()) return 0;
    // Starts from the current mode, so fullscreen and any field the script leaves out keep their
    // value, while the buffer size is zeroed on each request.
    VLScreenMode mode = *device->GetScreenMode();
    mode.bufferWidth = 0;
    mode.bufferHeight = 0;
    lua->GetFieldInteger(L, 1, "width", &mode.width);
    lua->GetFieldInteger(L, 1, "height", &mode.height);
    lua->GetFieldInteger(L, 1, "antialiasing", &mode.antialiasing);
    bool vsync = mode.vsync != 0;
    // vsync changes only when the field was read as a boolean.
    if (lua->GetFieldBoolean(L, 1, "vsync", &vsync)) mode.vsync = vsync ? 1 : 0;
    Graphic(library)->ApplyScreenMode(mode);
    return 0;
}

int ScriptGetScreenMode(VLLuaLibrary* library, lua_State* L)
{
    IVLLua* lua = HostQuery<IVLLua>();
    IVLGraphicDevice2D* device = Graphic(library)->Device2D();
    const VLScreenMode* mode = device ? device->GetScreenMode() : nullptr;
    // Returns nothing when there is no device or no mode.
    if (!lua || !mode) return 0;
    lua->NewTable(L);
    SetField(lua, L, "width", mode->width);
    SetField(lua, L, "height", mode->height);
    SetField(lua, L, "antialiasing", mode->antialiasing);
    SetField(lua, L, "vsync", mode->vsync != 0);
    return 1;
}

int ScriptGetAvailableScreenModes(VLLuaLibrary* library, lua_State* L)
{
    IVLLua* lua = HostQuery<IVLLua>();
    IVLGraphicDevice2D* device = Graphic(library)->Device2D();
    const std::vector<VLScreenMode>* modes = device ? device->GetScreenModes() : nullptr;
    if (!lua || !modes) return 0;
    lua->NewTable(L);
    // Builds a 1-based list of texts: 1024 by 768 becomes "1024x768", and modes that differ only
    // in other fields give equal entries.
    int index = 1;
    for (const VLScreenMode& mode : *modes) {
        lua->PushInteger(L, index++);
        lua->PushString(L, (std::to_string(mode.width) + "x" + std::to_string(mode.height)).c_str());
        lua->SetTable(L);
    }
    return 1;
}

int ScriptGetDefaultViewport(VLLuaLibrary* library, lua_State* L)
{
    IVLLua* lua = HostQuery<IVLLua>();
    if (!lua) return 0;
    const VLRect4& viewport = *Graphic(library)->GetDefaultViewport();
    // Pushes left, top, right and bottom as four results, needing no device.
    for (int value : viewport) lua->PushInteger(L, value);
    return 4;
}

int ScriptSetDefaultViewport(VLLuaLibrary* library, lua_State* L)
{
    IVLLua* lua = HostQuery<IVLLua>();
    if (!lua || lua->CheckArgCount(L, 4, false) != 0) return 0;
    VLRect4 viewport;
    // Each argument is read as an integer in order: left, top, right, bottom.
    for (int i = 0; i < 4; ++i) viewport[i] = lua->ToInteger(L, i + 1);
    Graphic(library)->SetDefaultViewport(viewport);
    return 0;
}

int ScriptResetViewport(VLLuaLibrary* library, lua_State*)
{
    // Without a device this only makes the viewport follow the screen again.
    Graphic(library)->ResetViewport();
    return 0;
}

int ScriptGetVideoMemoryStatistics(VLLuaLibrary* library, lua_State* L)
{
    IVLLua* lua = HostQuery<IVLLua>();
    IVLGraphicDevice2D* device = Graphic(library)->Device2D();
    if (!lua || !device) return 0;
    VLVideoMemory memory;
    device->GetVideoMemory(&memory);
    lua->NewTable(L);
    // Each size is shifted right by 20 bits to give megabytes: 268435456 becomes 256.
    SetField(lua, L, "total", static_cast<int>(memory.localTotal >> 20));
    SetField(lua, L, "available", static_cast<int>(memory.localFree >> 20));
    SetField(lua, L, "agp_total", static_cast<int>(memory.nonLocalTotal >> 20));
    SetField(lua, L, "agp_available", static_cast<int>(memory.nonLocalFree >> 20));
    return 1;
}

int ScriptGetOffset2D(VLLuaLibrary* library, lua_State* L)
{
    IVLLua* lua = HostQuery<IVLLua>();
    if (!lua) return 0;
    const int* offset = Graphic(library)->GetOffset2D();
    StructureMember members[2] = {};
    const char* names[2] = {"x", "y"};
    for (int i = 0; i < 2; ++i) {
        members[i].name = names[i];
        members[i].type = STRUCT_MEMBER_INT;
        // The sign is reversed in unsigned arithmetic, so an offset of 30 is reported as -30.
        members[i].integer = static_cast<s32>(0u - static_cast<u32>(offset[i]));
    }
    lua->PushStructure(L, members, 2, nullptr, 0);
    return 1;
}

int ScriptSetScale2D(VLLuaLibrary* library, lua_State* L)
{
    IVLLua* lua = HostQuery<IVLLua>();
    if (!lua || lua->CheckArgCount(L, 2, false) != 0) return 0;
    // Lua numbers are narrowed to float; passing 1 and 1 turns scaling off.
    const float scale[2] = {static_cast<float>(lua->ToNumber(L, 1)), static_cast<float>(lua->ToNumber(L, 2))};
    Graphic(library)->SetScale2D(scale);
    return 0;
}

int ScriptIsFeatureAvailable(VLLuaLibrary* library, lua_State* L)
{
    IVLLua* lua = HostQuery<IVLLua>();
    if (!lua || lua->CheckArgCount(L, 1, false) != 0) return 0;
    static const struct {
        const char* name;
        int bit;
    } kFeatures[] = {
        {"VolumetricShadow", VL_CAPS_STENCIL_SHADOWS}, {"Mirror", VL_CAPS_DEPTH_COPIES},
        {"NormalMap", VL_CAPS_NORMAL_MAPS},            {"PixelShader", VL_CAPS_PIXEL_SHADERS},
        {"VertexShader", VL_CAPS_VERTEX_SHADERS},
    };
    // A non-string argument and an unknown name both fall through to the error.
    LuaValueType type = LUA_VALUE_NIL;
    lua->GetType(L, 1, &type);
    const char* name = type == LUA_VALUE_STRING ? lua->ToString(L, 1) : nullptr;
    if (name) {
        IVLGraphicDevice3D* device = Graphic(library)->Device3D();
        // Without a 3D device the capabilities are 0, so every known feature reads false.
        const int caps = device ? device->GetCapabilities() : 0;
        for (const auto& feature : kFeatures) {
            if (std::string(name) != feature.name) continue;
            lua->PushBoolean(L, (caps & feature.bit) != 0);
            return 1;
        }
    }
    lua->ReportError(L, "Unknown asked feature");
    return 0;
}

// The null entry at the end marks where the table stops.
const LuaFunctionDef kFunctions[] = {
    {"SetScreenMode", ScriptSetScreenMode,
     "({width, height, antialiasing, vsync}): changes the screen mode; fields left out keep "
     "their value"},
    {"GetScreenMode", ScriptGetScreenMode,
     "() -> {width, height, antialiasing, vsync}: the screen mode"},
    {"GetAvailableScreenModes", ScriptGetAvailableScreenModes,
     "() -> {\"640x480\", ...}: the device's modes as width x height texts"},
    {"GetDefaultViewport", ScriptGetDefaultViewport,
     "() -> left, top, right, bottom: where a frame is drawn without a camera viewport"},
    {"SetDefaultViewport", ScriptSetDefaultViewport,
     "(left, top, right, bottom): sets that viewport; it stops following the screen size"},
    {"ResetViewport", ScriptResetViewport,
     "(): the default viewport is the whole screen again and follows its size"},
    {"GetVideoMemoryStatistics", ScriptGetVideoMemoryStatistics,
     "() -> {total, available, agp_total, agp_available}: video memory in megabytes"},
    {"GetOffset2D", ScriptGetOffset2D,
     "() -> {x, y}: the 2D offset with its sign reversed"},
    {"SetScale2D", ScriptSetScale2D,
     "(x, y): scales the whole 2D scene by these factors (1, 1 for none)"},
    {"IsFeatureAvailable", ScriptIsFeatureAvailable,
     "(name) -> boolean: whether the device has VolumetricShadow, Mirror, NormalMap, "
     "PixelShader or VertexShader; another name is an error"},
    {nullptr, nullptr},
};
// Holds only the terminating entry: the library has no constants.
const SLuaClassConstant kNoConstants[] = {{nullptr, 0, nullptr}};

} // namespace

int VLGraphic::GetFunctions(const LuaFunctionDef** out)
{
    *out = kFunctions;
    return 0;
}

int VLGraphic::GetConstants(const SLuaClassConstant** out)
{
    *out = kNoConstants;
    return 0;
}

} // namespace vlx
