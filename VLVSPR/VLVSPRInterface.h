#pragma once
// The module object of VLVSPR: registers the "VideoSprite" class on
// "Embeddable" and keeps the services its units use.
#include "vlx/IVLModuleExt.h"
#include "vlx/Singleton.h"
#include "vlx/VLAllocator.h"

struct lua_State;

namespace vlx {

class IVLFile;
class IVLSerialize;
class IVLUnit;
class IVLUnitFactory;

class VLVSPRInterface final : public IVLModuleExt, public Singleton<VLVSPRInterface> {
public:
    static constexpr u64 kModuleId = 0x002837B9CC08A98Aull;
    static constexpr u64 kClassUid = 0x001AD76F4FA1BF9Eull;
    static constexpr u64 kUnitNotifyUid = 0x0008888C4AE23735ull;

    VLVSPRInterface(IVLUnknown* core, const VLAllocator* allocator) : core_(core), allocator_(allocator) {}
    ~VLVSPRInterface() override = default;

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

    IVLFile* Files() const { return files_; }
    IVLUnitFactory* Factory() const { return factory_; }
    IVLSerialize* Serialize() const;
    // The graphic device's largest texture side, or a side every device
    // makes while no device answers.
    u32 MaxTextureSide() const;

private:
    void RegisterClass();
    static int PlayMethod(lua_State* L, IVLUnit* unit, int* resultCount);
    static int PauseMethod(lua_State* L, IVLUnit* unit, int* resultCount);
    static int StopMethod(lua_State* L, IVLUnit* unit, int* resultCount);

    IVLUnknown* core_;
    const VLAllocator* allocator_;
    IVLFile* files_ = nullptr;
    IVLUnitFactory* factory_ = nullptr;
};

} // namespace vlx
