/*
 * Declares the input module object: a singleton implementing IVLModuleExt that holds the core and
 * allocator given at creation and owns the input device pointer, which is null until Init stage 0
 * and again after Release stage 3.
 */
#pragma once
#include "vlx/IVLModuleExt.h"
#include "vlx/Singleton.h"
#include "vlx/VLAllocator.h"

namespace vlx {

class VLDInput;

// The module object of VLDInput: makes the input device and answers its face.
class VLDInputInterface : public IVLModuleExt, public Singleton<VLDInputInterface> {
public:
    static constexpr u64 kModuleId = 0x0009F3107ADE3694ull;

    VLDInputInterface(IVLUnknown* core, const VLAllocator* allocator) : core_(core), allocator_(allocator) {}
    ~VLDInputInterface() override;

    int QueryInterface(const u64* id, void** out) override;
    int Init(int stage) override;
    int Release(int stage) override;
    int Update(float) override { return 0; }
    u64 GetModuleId() override { return kModuleId; }
    s32 GetOrder() override { return 0; }
    u64 GetModuleKey() override;

    // Null before Init stage 0 and after Release stage 3.
    VLDInput* Device() const { return input_; }
    // Used by DllCreateModule when the singleton already exists.
    void SetCore(IVLUnknown* core, const VLAllocator* allocator)
    {
        core_ = core;
        allocator_ = allocator;
    }

private:
    IVLUnknown* core_;
    const VLAllocator* allocator_;
    VLDInput* input_ = nullptr;
};

} // namespace vlx
