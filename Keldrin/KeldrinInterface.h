/*
 * Declares the module singleton, which owns the warp services and the script context and keeps the
 * core, allocator and script interface that Init and SetCore fill in. Init and Release run by host
 * stage, RegisterClasses builds the four warp classes in stage 3, and the static movie methods
 * serve as script class functions of "WarpBink".
 */
#pragma once
// The module object of the game module Keldrin: its warp unit classes, its
// unit sorter and the "Keldrin" script library.
#include <memory>
#include "KdScriptContext.h"
#include "vlx/IVLModuleExt.h"
#include "vlx/Singleton.h"
#include "vlx/VLAllocator.h"
#include "vlx/VLLuaLibrary.h"

struct lua_State;

namespace vlx {

class IVLLua;
class IVLUnit;
class IVLUnitFactory;
class KdWarpServices;

class KeldrinInterface final : public IVLModuleExt, public VLLuaLibrary, public Singleton<KeldrinInterface> {
public:
    static constexpr u64 kModuleId = 0x00068B042A73BC5Cull;
    static constexpr u64 kWarpBackgroundUid = 0x0023AC4A6FBF127Cull;
    static constexpr u64 kWarpSpriteUid = 0x0025139E187ED7B8ull;
    static constexpr u64 kWarpBinkUid = 0x001889D8961C1FB0ull;
    static constexpr u64 kWarpAreaUid = 0x0039C82F43DC11E8ull;

    KeldrinInterface(IVLUnknown* core, const VLAllocator* allocator);
    ~KeldrinInterface() override;
    void SetCore(IVLUnknown* core, const VLAllocator* allocator);

    // IVLUnknown: no interface of its own.
    int QueryInterface(const u64* id, void** out) override;
    // IVLModuleExt
    int Init(int stage) override;
    int Release(int stage) override;
    // Per-frame updates do nothing for this module.
    int Update(float) override { return 0; }
    u64 GetModuleId() override { return kModuleId; }
    s32 GetOrder() override { return 0; }
    u64 GetModuleKey() override;

    // VLLuaLibrary: "GetSpeakingParameter" and "UpdateCursorState".
    int GetFunctions(const LuaFunctionDef** out) override;
    int GetConstants(const SLuaClassConstant** out) override;
    int GetSpeakingParameter(lua_State* L);
    int UpdateCursorState(lua_State* L);

    IVLUnknown* Core() const { return core_; }

private:
    void RegisterClasses(IVLUnitFactory* factory);
    static int PlayMethod(lua_State* L, IVLUnit* unit, int* resultCount);
    static int PauseMethod(lua_State* L, IVLUnit* unit, int* resultCount);
    static int StopMethod(lua_State* L, IVLUnit* unit, int* resultCount);

    IVLUnknown* core_;
    const VLAllocator* allocator_;
    // Created in Init stage 0 and freed in Release stage 3.
    std::unique_ptr<KdScriptContext> script_;
    std::unique_ptr<KdWarpServices> services_;
    // Null until Init stage 3; the destructor unregisters the library only when this is set.
    IVLLua* lua_ = nullptr;
};

} // namespace vlx
