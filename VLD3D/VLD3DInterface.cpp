/*
 * Holds the module entry points. The exported create and close functions build or tear down the
 * VLD3DInterface singleton. That singleton creates the VLD3D device singleton at Init stage 0,
 * then registers its settings and creates the Direct3D device at stage 2. Release stage 2 releases
 * that device, and stage 3 also deletes the object. QueryInterface hands out the device's four
 * interfaces, which are null while no device exists, plus the module's own block decompressor.
 */
#include "VLD3DInterface.h"
#include "VLD3D.h"
#include "vlx/IVLCore.h"
#include "vlx/VLModuleExport.h"
#include "vlx/VLOwnership.h"

namespace vlx {

int VLD3DInterface::QueryInterface(const u64* id, void** out)
{
    if (!id || !out) return VL_BADARGUMENT;
    VLD3D* device = VLD3D::Instance();
    // Each device interface answers VL_OK even when there is no device, leaving *out null, so the
    // pointer must be checked rather than the status.
    if (*id == IVLGraphicDevice::IID) {
        *out = device ? static_cast<IVLGraphicDevice*>(device) : nullptr;
        return VL_OK;
    }
    if (*id == IVLGraphicDevice2D::IID) {
        *out = device ? static_cast<IVLGraphicDevice2D*>(device) : nullptr;
        return VL_OK;
    }
    if (*id == IVLGraphicDevice3D::IID) {
        *out = device ? static_cast<IVLGraphicDevice3D*>(device) : nullptr;
        return VL_OK;
    }
    if (*id == IVLTextureLimits::IID) {
        *out = device ? static_cast<IVLTextureLimits*>(device) : nullptr;
        return VL_OK;
    }
    if (AnswerInterface<IVLDxtDecompressor>(id, out, &decompressor_)) return VL_OK;
    *out = nullptr;
    return VL_NOINTERFACE;
}

int VLD3DInterface::Init(int stage)
{
    if (stage == 0) {
        // A repeated stage 0 keeps the existing device.
        if (!VLD3D::Instance()) new VLD3D(core_);
        return 0;
    }
    if (stage != 2 || !VLD3D::Instance()) return 0;
    VLD3D* device = VLD3D::Instance();
    device->RegisterSettings();
    const int result = device->CreateDevice();
    if (result != 0) {
        // A failed device creation is recorded as a graphic startup error, and its status is still
        // returned to the loader.
        if (IVLCore* core = QueryInterfaceT<IVLCore>(core_)) core->AddStartupError(VL_STARTUP_GRAPHIC);
    }
    return result;
}

int VLD3DInterface::Release(int stage)
{
    VLD3D* device = VLD3D::Instance();
    if (!device) return 0;
    // Stage 2 releases the Direct3D device but keeps the object. Stage 3 releases it again and
    // deletes the object.
    if (stage == 2) device->ReleaseDevice();
    if (stage == 3) {
        device->ReleaseDevice();
        delete device;
    }
    return 0;
}

u64 VLD3DInterface::GetModuleKey() { return kModuleKey; }

} // namespace vlx

VL_MODULE_EXPORT vlx::IVLModuleExt* DllCreateModule(const vlx::VLModuleCreateInfo* info)
{
    if (!info) return nullptr;
    vlx::InstallAllocator(info->allocator);
    vlx::VLD3DInterface* module = vlx::VLD3DInterface::Instance();
    // A repeated create reuses the existing module and only replaces its core and allocator.
    if (!module) module = new vlx::VLD3DInterface(info->core, info->allocator);
    else module->SetCore(info->core, info->allocator);
    return module;
}

VL_MODULE_EXPORT int DllCloseModule()
{
    // Closed without Release 3 (the loader closes a module that failed a
    // stage): the device object, and the property rows that point into it,
    // go with the module rather than outliving its code.
    if (vlx::VLD3D* device = vlx::VLD3D::Instance()) {
        device->ForgetSettings();
        delete device;
    }
    delete vlx::VLD3DInterface::Instance();
    return 0;
}
