/*
 * A singleton module object that keeps the core and allocator it is given, and also the unit
 * factory, the MultiThreading flag and a clock pointer, and hands them out through read-only
 * accessors. SetCore replaces the core and the allocator together, so both always come from the
 * same call. Release and Update do nothing and return 0, and GetOrder always returns 0.
 */
#pragma once
// The module object of VLBink: the MultiThreading setting, the "Bink" class
// on "Embeddable", and what its units share.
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

class VLBinkInterface final : public IVLModuleExt, public Singleton<VLBinkInterface> {
public:
    static constexpr u64 kModuleId = 0x002835BF101A381Aull;
    static constexpr u64 kClassUid = 0x00357AE655C05754ull;
    static constexpr u64 kUnitNotifyUid = 0x00089C52C5768A9Bull;
    static constexpr u64 kMultiThreadingId = 0x0037B3ADFE5590C0ull;

    VLBinkInterface(IVLUnknown* core, const VLAllocator* allocator) : core_(core), allocator_(allocator) {}
    ~VLBinkInterface() override = default;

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

    IVLUnknown* Core() const { return core_; }
    IVLUnitFactory* Factory() const { return factory_; }
    bool MultiThreading() const { return multiThreading_; }
    // The time that paces the movies opened from now on (the machine's by default).
    const vlmedia::MediaClock* Clock() const { return clock_; }
    // The pointer is only stored and is never deleted, so the clock must outlive every movie that
    // reads it. Null is the default.
    void SetClock(const vlmedia::MediaClock* clock) { clock_ = clock; }

private:
    void RegisterClass();
    // All four script methods share one signature: the Lua state, the unit the method is called
    // on, and an out count of values returned to the script.
    static int PlayMethod(lua_State* L, IVLUnit* unit, int* resultCount);
    static int PauseMethod(lua_State* L, IVLUnit* unit, int* resultCount);
    static int StopMethod(lua_State* L, IVLUnit* unit, int* resultCount);
    static int SeekMethod(lua_State* L, IVLUnit* unit, int* resultCount);

    IVLUnknown* core_;
    const VLAllocator* allocator_;
    // Null until it is assigned, so a caller of Factory() must allow for null.
    IVLUnitFactory* factory_ = nullptr;
    // True unless it is changed. Movie units read it through MultiThreading().
    bool multiThreading_ = true;
    const vlmedia::MediaClock* clock_ = nullptr;
};

} // namespace vlx
