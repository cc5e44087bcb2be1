/*
 * Module object that owns one VLDInput: the device is created at Init stage 0, its devices are
 * made at stage 1, and it is deleted at Release stage 3 or with the object. The exported functions
 * create or reuse the singleton and delete it.
 */
#include "VLDInputInterface.h"
#include "VLDInput.h"
#include "vlx/VLModuleExport.h"
#include "vlx/VLOwnership.h"

namespace vlx {

VLDInputInterface::~VLDInputInterface() { delete input_; }

int VLDInputInterface::QueryInterface(const u64* id, void** out)
{
    if (!id || !out) return VL_BADARGUMENT;
    // Answered only after stage 0 has made the device; before that, VL_NOINTERFACE.
    if (*id == IVLInputDevice::IID && input_) {
        *out = static_cast<IVLInputDevice*>(input_);
        return VL_OK;
    }
    *out = nullptr;
    return VL_NOINTERFACE;
}

int VLDInputInterface::Init(int stage)
{
    if (stage == 0 && !input_) input_ = new VLDInput(core_);
    // A device that cannot be made leaves the host without input from this module, nothing more.
    if (stage == 1 && input_) input_->CreateDevices();
    // Every stage reports 0, a failed CreateDevices included.
    return 0;
}

int VLDInputInterface::Release(int stage)
{
    if (stage == 3) {
        // Set to null after the delete so the destructor does not delete it again.
        delete input_;
        input_ = nullptr;
    }
    return 0;
}

u64 VLDInputInterface::GetModuleKey() { return kModuleKey; }

} // namespace vlx

VL_MODULE_EXPORT vlx::IVLModuleExt* DllCreateModule(const vlx::VLModuleCreateInfo* info)
{
    if (!info) return nullptr;
    // The host's allocator is installed before anything in the module is allocated.
    vlx::InstallAllocator(info->allocator);
    vlx::VLDInputInterface* module = vlx::VLDInputInterface::Instance();
    // A second creation reuses the singleton, taking the new core and allocator.
    if (!module) module = new vlx::VLDInputInterface(info->core, info->allocator);
    else module->SetCore(info->core, info->allocator);
    return module;
}

VL_MODULE_EXPORT int DllCloseModule()
{
    delete vlx::VLDInputInterface::Instance();
    return 0;
}
