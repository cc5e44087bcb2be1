#pragma once
#include "VLD3DDxtDecompressor.h"
#include "vlx/IVLModuleExt.h"
#include "vlx/Singleton.h"
#include "vlx/VLAllocator.h"

namespace vlx {

class VLD3D;

// The module object of VLD3D: makes the device object and answers its three
// faces, and the decompressor of block-compressed images.
class VLD3DInterface : public IVLModuleExt, public Singleton<VLD3DInterface> {
public:
    static constexpr u64 kModuleId = 0x005741860BC367B8ull;

    VLD3DInterface(IVLUnknown* core, const VLAllocator* allocator) : core_(core), allocator_(allocator) {}
    ~VLD3DInterface() override = default;

    int QueryInterface(const u64* id, void** out) override;
    int Init(int stage) override;
    int Release(int stage) override;
    int Update(float) override { return 0; }
    u64 GetModuleId() override { return kModuleId; }
    s32 GetOrder() override { return 1; }
    u64 GetModuleKey() override;

    IVLUnknown* Core() const { return core_; }
    void SetCore(IVLUnknown* core, const VLAllocator* allocator)
    {
        core_ = core;
        allocator_ = allocator;
    }

private:
    IVLUnknown* core_;
    const VLAllocator* allocator_;
    VLD3DDxtDecompressor decompressor_;
};

} // namespace vlx
