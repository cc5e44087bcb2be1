#pragma once
#include "vlx/IVLModuleExt.h"
#include "vlx/Singleton.h"
#include "vlx/VLAllocator.h"

namespace vlx {

class IVLThreadFactory;

// The module object of the sound module: stages, the per-frame update of the
// sounds and the BufferSize setting; interface queries go to the device object.
class VLDSoundInterface : public IVLModuleExt, public Singleton<VLDSoundInterface> {
public:
    static constexpr u64 kModuleId = 0x00431D3E66792160ull;
    static constexpr u64 kBufferSizeId = 0x0037910D9274D10Aull;
    static constexpr int kDefaultBufferSize = 65536;

    VLDSoundInterface() = default;
    ~VLDSoundInterface() override = default;

    int QueryInterface(const u64* id, void** out) override;
    int Init(int stage) override;
    int Release(int stage) override;
    int Update(float dt) override;
    u64 GetModuleId() override { return kModuleId; }
    s32 GetOrder() override { return 0; }
    u64 GetModuleKey() override;

    void SetCore(IVLUnknown* core, const VLAllocator* allocator)
    {
        core_ = core;
        allocator_ = allocator;
    }
    IVLUnknown* Core() const { return core_; }
    IVLThreadFactory* ThreadFactory() const { return threadFactory_; }

    // Bytes of the ring of a streamed sound.
    int bufferSize = kDefaultBufferSize;

private:
    void RegisterSetting();

    IVLUnknown* core_ = nullptr;
    const VLAllocator* allocator_ = nullptr;
    IVLThreadFactory* threadFactory_ = nullptr;
};

} // namespace vlx
