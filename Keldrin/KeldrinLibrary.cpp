// The "Keldrin" script library: the lip-sync level of a sound unit and the
// hover refresh of every warp area.
#include <vector>
#include "KdSpeakingLevel.h"
#include "KdWarpArea.h"
#include "KeldrinInterface.h"
#include "vlx/IVLLua.h"
#include "vlx/IVLSound.h"
#include "vlx/IVLUnit.h"
#include "vlx/IVLUnitFactory.h"
#include "vlx/IVLUnitIterator.h"
#include "vlx/IVLUnitSound.h"

namespace vlx {

namespace {

// Casts the library to KeldrinInterface unchecked, so both entries expect the KeldrinInterface
// whose GetFunctions gave out this table.
int ScriptGetSpeakingParameter(VLLuaLibrary* library, lua_State* L)
{
    return static_cast<KeldrinInterface*>(library)->GetSpeakingParameter(L);
}

int ScriptUpdateCursorState(VLLuaLibrary* library, lua_State* L)
{
    return static_cast<KeldrinInterface*>(library)->UpdateCursorState(L);
}

// Name, handler and help text for each script function; the all-null entry closes the table.
const LuaFunctionDef kFunctions[] = {
    {"GetSpeakingParameter", ScriptGetSpeakingParameter,
     "(sound) -> number: the loudness, 0 to 1, of what the Sound unit is playing now, for lip "
     "sync (8-bit sound reads about 0.5 in silence)"},
    {"UpdateCursorState", ScriptUpdateCursorState,
     "(): every warp area raises OnMouseOn for its shapes under the mouse"},
    {nullptr, nullptr},
};

} // namespace

int KeldrinInterface::GetFunctions(const LuaFunctionDef** out)
{
    *out = kFunctions;
    return 0;
}

int KeldrinInterface::GetConstants(const SLuaClassConstant** out)
{
    *out = nullptr;
    return 0;
}

// Takes one unit argument, which must expose IVLUnitSound, and answers with one number; on a wrong
// argument it reports the error and returns no value. A unit with no IVLSound, no format, an empty
// window or a failed read yields 0 rather than an error.
int KeldrinInterface::GetSpeakingParameter(lua_State* L)
{
    IVLLua* lua = script_ ? script_->lua : nullptr;
    IVLUnitFactory* factory = script_ ? script_->factory : nullptr;
    if (!lua || !factory) return 0;
    if (lua->CheckArgCount(L, 1, false) != 0) return 0;
    const int index = lua->GetUnitIndex(L, 1);
    // -1 means the argument is no unit; GetUnit may still give null, and both cases share one
    // error.
    IVLUnit* unit = index == -1 ? nullptr : factory->GetUnit(index);
    if (!unit) {
        lua->ReportError(L, "First parameter is not an unit or is a closed unit");
        return 0;
    }
    IVLUnitSound* soundUnit = QueryInterfaceT<IVLUnitSound>(unit);
    if (!soundUnit) {
        lua->ReportError(L, "First parameter is not a sound unit");
        return 0;
    }
    soundUnit->SetAllowReading(true);
    float level = 0.0f;
    if (IVLSound* sound = QueryInterfaceT<IVLSound>(unit)) {
        if (const VLSoundBufferFormat* format = sound->GetFormat()) {
            const u32 bytes = KdSpeakingLevel::WindowBytes(*format, sound->GetDuration());
            std::vector<u8> window(bytes);
            u32 count = 0;
            // count may fall short of bytes, so only the bytes actually read are measured, never
            // more than the window.
            if (bytes > 0 && sound->ReadPlayingData(window.data(), bytes, &count) == 0)
                level = KdSpeakingLevel::Level(*format, window.data(), count < bytes ? count : bytes);
        }
    }
    lua->PushNumber(L, level);
    return 1;
}

// Walks every unit of the factory, keeps those whose class uid equals kWarpAreaUid and whose
// external object is a KdWarpArea, and runs HoverPass(true) on each; it pushes no value to Lua.
int KeldrinInterface::UpdateCursorState(lua_State*)
{
    IVLUnitFactory* factory = script_ ? script_->factory : nullptr;
    if (!factory) return 0;
    IVLUnitIterator* units = factory->CreateUnitIterator();
    if (!units) return 0;
    for (; !units->IsEnd(); units->Next()) {
        IVLUnit* unit = factory->GetUnit(units->GetIndex());
        const u64* uid = unit ? unit->GetClassUid() : nullptr;
        if (!uid || *uid != kWarpAreaUid) continue;
        if (KdWarpArea* area = dynamic_cast<KdWarpArea*>(unit->GetExternal())) area->HoverPass(true);
    }
    // Reached on every path where the iterator was made; the early returns come before it exists.
    units->Release();
    return 0;
}

} // namespace vlx
