#pragma once
// The module object of VLCutscene: the "Timeline" class on "Unit" and the two
// hidden helper node classes, and the host services the module's objects use.
#include "vlx/IVLModuleExt.h"
#include "vlx/Singleton.h"
#include "vlx/VLAllocator.h"

struct lua_State;

namespace vlx {

class IVLCore;
class IVLExternal;
class IVLGraphicDevice;
class IVLLog;
class IVLLua;
class IVLSerialize;
class IVLUnit;
class IVLUnitFactory;

class VLCutsceneInterface final : public IVLModuleExt, public Singleton<VLCutsceneInterface> {
public:
    static constexpr u64 kModuleId = 0x006A40329D41CBD4ull;
    static constexpr u64 kTimelineClassUid = 0x00478FFC654B1F58ull;
    static constexpr u64 kNode2DClassUid = 0x003EC6BFDBF26402ull;
    static constexpr u64 kNode3DClassUid = 0x004CDF16587C0F60ull;
    static constexpr u64 kTimeAttributeUid = 0x0010A8A4516A964Eull;

    VLCutsceneInterface(IVLUnknown* core, const VLAllocator* allocator) : core_(core), allocator_(allocator) {}
    ~VLCutsceneInterface() override = default;

    void SetCore(IVLUnknown* core, const VLAllocator* allocator)
    {
        core_ = core;
        allocator_ = allocator;
    }

    int QueryInterface(const u64* id, void** out) override;
    int Init(int stage) override;
    int Release(int) override { return 0; }
    int Update(float) override { return 0; }
    u64 GetModuleId() override { return kModuleId; }
    s32 GetOrder() override { return 0; }
    u64 GetModuleKey() override;

    // Host services, looked up on first use and kept.
    IVLUnknown* Core() const { return core_; }
    IVLUnitFactory* Factory();
    IVLLua* Lua();
    IVLCore* HostCore();
    IVLLog* Log();
    IVLGraphicDevice* Device();

    int TimelineClass() const { return timelineClass_; }
    int Node2DClass() const { return node2DClass_; }
    int Node3DClass() const { return node3DClass_; }

private:
    void RegisterTimeline();
    int RegisterNode(const char* name, const char* parent, u64 uid, IVLExternal* (*create)());

    IVLUnknown* core_;
    const VLAllocator* allocator_;
    IVLUnitFactory* factory_ = nullptr;
    IVLLua* lua_ = nullptr;
    IVLCore* hostCore_ = nullptr;
    IVLLog* log_ = nullptr;
    IVLGraphicDevice* device_ = nullptr;
    int timelineClass_ = -1;
    int node2DClass_ = -1;
    int node3DClass_ = -1;
};

// The module object's services, for the module's objects; null before the module exists.
IVLUnitFactory* CutsceneFactory();
IVLLua* CutsceneLua();
IVLCore* CutsceneCore();
IVLLog* CutsceneLog();
IVLSerialize* CutsceneSerialize();

} // namespace vlx
