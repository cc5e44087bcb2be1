#pragma once
// The module object of VLVideo: the "Video" class on "Embeddable", and the
// count of playing videos, while which the main thread gives the streaming
// threads 10 ms of each frame.
#include <atomic>
#include "vlx/IVLModuleExt.h"
#include "vlx/Singleton.h"
#include "vlx/VLAllocator.h"

struct lua_State;

namespace vlmedia {
class MediaClock;
}

namespace vlx {

class IVLUnit;
class IVLUnitFactory;

class VLVideoInterface final : public IVLModuleExt, public Singleton<VLVideoInterface> {
public:
    static constexpr u64 kModuleId = 0x00283987D8E0CC9Cull;
    static constexpr u64 kClassUid = 0x0053D4890B68BBD8ull;
    static constexpr u64 kUnitNotifyUid = 0x00624CB8CA445090ull;

    VLVideoInterface(IVLUnknown* core, const VLAllocator* allocator) : core_(core), allocator_(allocator) {}
    ~VLVideoInterface() override = default;

    void SetCore(IVLUnknown* core, const VLAllocator* allocator)
    {
        core_ = core;
        allocator_ = allocator;
    }

    int QueryInterface(const u64* id, void** out) override;
    int Init(int stage) override;
    int Release(int) override { return 0; }
    // Sleeps 10 ms while any video plays.
    int Update(float dt) override;
    u64 GetModuleId() override { return kModuleId; }
    s32 GetOrder() override { return 0; }
    u64 GetModuleKey() override;

    IVLUnknown* Core() const { return core_; }
    IVLUnitFactory* Factory() const { return factory_; }
    void AddPlaying(int delta) { playing_ += delta; }
    int Playing() const { return playing_; }
    // The time that paces the graphs built from now on (the machine's by default).
    const vlmedia::MediaClock* Clock() const { return clock_; }
    void SetClock(const vlmedia::MediaClock* clock) { clock_ = clock; }

private:
    void RegisterClass();
    static int PlayMethod(lua_State* L, IVLUnit* unit, int* resultCount);
    static int PauseMethod(lua_State* L, IVLUnit* unit, int* resultCount);
    static int StopMethod(lua_State* L, IVLUnit* unit, int* resultCount);

    IVLUnknown* core_;
    const VLAllocator* allocator_;
    IVLUnitFactory* factory_ = nullptr;
    std::atomic<int> playing_{0};
    const vlmedia::MediaClock* clock_ = nullptr;
};

} // namespace vlx
