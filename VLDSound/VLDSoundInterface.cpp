/*
 * Connects the sound module to the core. DllCreateModule makes the module object and the device,
 * WAV and Ogg singletons. Init then runs by stage: it resets the buffer size at 0, creates the
 * device and registers the readers and the setting at 2, and registers the effect classes at 3.
 * Update forwards each frame's time to the manager, and DllCloseModule deletes the singletons.
 */
#include "VLDSoundInterface.h"
#include "VLDSoundFXUnit.h"
#include "VLDSoundManager.h"
#include "VLDSoundOggReader.h"
#include "VLDSoundWAVReader.h"
#include "vlx/IVLCore.h"
#include "vlx/IVLProperties.h"
#include "vlx/IVLThreadFactory.h"
#include "vlx/VLModuleExport.h"
#include "vlx/VLOwnership.h"

namespace vlx {

int VLDSoundInterface::QueryInterface(const u64* id, void** out)
{
    if (VLDSoundManager* manager = VLDSoundManager::Instance()) return manager->QueryInterface(id, out);
    *out = nullptr;
    return VL_NOINTERFACE;
}

int VLDSoundInterface::Init(int stage)
{
    // Stage 0 resets the setting before stage 2 registers it.
    if (stage == 0) bufferSize = kDefaultBufferSize;
    if (stage == 2) {
        VLDSoundManager* manager = VLDSoundManager::Instance();
        // A failed or absent device is only recorded as a startup error; the readers and the
        // setting are still registered.
        if (!manager || manager->CreateDevice() != 0) {
            if (IVLCore* core = QueryInterfaceT<IVLCore>(core_)) core->AddStartupError(VL_STARTUP_SOUND);
        }
        threadFactory_ = QueryInterfaceT<IVLThreadFactory>(core_);
        if (VLDSoundWAVReader* wav = VLDSoundWAVReader::Instance()) wav->Register(core_);
        if (VLDSoundOggReader* ogg = VLDSoundOggReader::Instance()) ogg->Register(core_);
        RegisterSetting();
    }
    if (stage == 3) VLDSoundFXUnit::RegisterClasses(core_);
    return 0;
}

void VLDSoundInterface::RegisterSetting()
{
    IVLProperties* properties = QueryInterfaceT<IVLProperties>(core_);
    if (!properties) return;
    VLPropertyDesc desc;
    desc.value = &bufferSize;
    desc.type = VL_PROP_INT;
    desc.label = "BufferSize";
    desc.key = "BufferSize";
    desc.category = "Sound";
    desc.id = kBufferSizeId;
    properties->RegisterProperty(&desc);
}

int VLDSoundInterface::Release(int stage)
{
    if (stage == 2 || stage == 3) {
        if (VLDSoundManager* manager = VLDSoundManager::Instance()) manager->ReleaseDevice();
    }
    return 0;
}

int VLDSoundInterface::Update(float dt)
{
    if (VLDSoundManager* manager = VLDSoundManager::Instance()) manager->UpdateSounds(dt);
    return 0;
}

u64 VLDSoundInterface::GetModuleKey() { return kModuleKey; }

} // namespace vlx

VL_MODULE_EXPORT vlx::IVLModuleExt* DllCreateModule(const vlx::VLModuleCreateInfo* info)
{
    if (!info) return nullptr;
    // The allocator is installed before any object here is created.
    vlx::InstallAllocator(info->allocator);
    vlx::VLDSoundInterface* module = vlx::VLDSoundInterface::Instance();
    // An existing module object is reused, but SetCore still replaces its core and allocator on
    // every call.
    if (!module) module = new vlx::VLDSoundInterface();
    module->SetCore(info->core, info->allocator);
    // The new objects are not kept here; later code reaches them only through Instance().
    if (!vlx::VLDSoundManager::Instance()) new vlx::VLDSoundManager();
    if (!vlx::VLDSoundWAVReader::Instance()) new vlx::VLDSoundWAVReader();
    if (!vlx::VLDSoundOggReader::Instance()) new vlx::VLDSoundOggReader();
    return module;
}

VL_MODULE_EXPORT int DllCloseModule()
{
    // Deletes in the reverse of the creation order; a missing instance makes its delete a no-op.
    delete vlx::VLDSoundOggReader::Instance();
    delete vlx::VLDSoundWAVReader::Instance();
    delete vlx::VLDSoundManager::Instance();
    delete vlx::VLDSoundInterface::Instance();
    return 0;
}
