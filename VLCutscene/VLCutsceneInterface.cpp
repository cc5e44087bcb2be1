/*
 * Builds the module object when the host loads the library and, at init stage 3, registers the
 * Timeline class with its Time attribute and script methods, plus the two helper node classes.
 * Host services are queried from the core on first request and cached, and the free functions hand
 * them to the module's objects, giving null while no module object exists. DllCreateModule reuses
 * an existing module object and event manager, only pointing them at the new core; DllCloseModule
 * unregisters the Lua library before deleting both.
 */
#include "VLCutsceneInterface.h"
#include "VLCutscene.h"
#include "VLCutsceneEventManager.h"
#include "VLCutsceneNode2D.h"
#include "VLCutsceneNode3D.h"
#include "VLCutsceneTimelineMethods.h"
#include "vlx/IVLCore.h"
#include "vlx/IVLGraphicDevice.h"
#include "vlx/IVLLog.h"
#include "vlx/IVLLua.h"
#include "vlx/IVLSerialize.h"
#include "vlx/IVLUnitFactory.h"
#include "vlx/SAttributeInfos.h"
#include "vlx/SUnitClassInfos.h"
#include "vlx/VLExternalAttributeRow.h"
#include "vlx/VLModuleExport.h"
#include "vlx/VLOwnership.h"

namespace vlx {

namespace {

IVLExternal* CreateTimeline() { return new VLCutscene(); }
IVLExternal* CreateNode2D() { return new VLCutsceneNode2D(); }
IVLExternal* CreateNode3D() { return new VLCutsceneNode3D(); }

template <class Face>
Face* LookUp(IVLUnknown* core, Face** kept)
{
    // Queries only while nothing is kept, so a failed lookup is tried again on the next call.
    if (!*kept) *kept = QueryInterfaceT<Face>(core);
    return *kept;
}

} // namespace

int VLCutsceneInterface::QueryInterface(const u64*, void** out)
{
    *out = nullptr;
    // No interface is answered, whatever id is asked.
    return VL_NOINTERFACE;
}

u64 VLCutsceneInterface::GetModuleKey() { return kModuleKey; }

IVLUnitFactory* VLCutsceneInterface::Factory() { return LookUp(core_, &factory_); }
IVLLua* VLCutsceneInterface::Lua() { return LookUp(core_, &lua_); }
IVLCore* VLCutsceneInterface::HostCore() { return LookUp(core_, &hostCore_); }
IVLLog* VLCutsceneInterface::Log() { return LookUp(core_, &log_); }
IVLGraphicDevice* VLCutsceneInterface::Device() { return LookUp(core_, &device_); }

int VLCutsceneInterface::Init(int stage)
{
    // Every other stage returns at once.
    if (stage != 3) return 0;
    // The manager drops the script-defined event classes it knew before the classes are registered
    // again.
    if (VLCutsceneEventManager* manager = VLCutsceneEventManager::Instance()) manager->ForgetLuaClasses();
    // Without the factory nothing is registered and the class indices keep their values (-1 on a
    // first run).
    if (!Factory()) return 0;
    // Looked up now so the pointers are kept; RegisterTimeline and RegisterNode then use factory_
    // directly, relying on the lookup just made.
    Lua();
    HostCore();
    RegisterTimeline();
    node2DClass_ = RegisterNode("CutsceneNode2D", "Node2D", kNode2DClassUid, &CreateNode2D);
    node3DClass_ = RegisterNode("CutsceneNode3D", "Node3D", kNode3DClassUid, &CreateNode3D);
    return 0;
}

void VLCutsceneInterface::RegisterTimeline()
{
    SUnitClassInfos infos;
    infos.name = "Timeline";
    infos.createExternal = &CreateTimeline;
    infos.parentIndex = factory_->FindClassByName("Unit");
    infos.uid = kTimelineClassUid;
    // Reset so a failed registration leaves TimelineClass() at -1.
    timelineClass_ = -1;
    if (factory_->RegisterClass(&infos, &timelineClass_) != VL_OK || timelineClass_ < 0) return;

    // The offset counts from the start of the whole module object, as the
    // factory finds its values (not offsetof: the object has virtual bases).
    VLCutscene* probe = new VLCutscene();
    // dynamic_cast to void* gives the start of the most-derived object, which the attribute offset
    // is measured from.
    const u8* base = static_cast<const u8*>(dynamic_cast<void*>(static_cast<IVLExternal*>(probe)));
    // The row points at the probe's own field, so its distance from base is the field's place in
    // any Timeline.
    const VLExternalAttributeRow row{"Time", ATTRIBUTE_U32, &probe->time_, nullptr, kTimeAttributeUid};
    const SAttributeInfos attribute = ExternalAttributeInfos(timelineClass_, base, row);
    factory_->RegisterAttribute(&attribute);
    // The probe only serves to measure the field; it is released once the attribute is registered.
    probe->Release();
    // Reached only when the class registered, so the methods never go to a class index of -1.
    VLCutsceneTimelineMethods::Register(timelineClass_);
}

int VLCutsceneInterface::RegisterNode(const char* name, const char* parent, u64 uid, IVLExternal* (*create)())
{
    SUnitClassInfos infos;
    infos.name = name;
    infos.createExternal = create;
    infos.parentIndex = factory_->FindClassByName(parent);
    infos.uid = uid;
    infos.uidNotSaved = 1; // the second class flag
    int classIndex = -1;
    // -1 on failure, which Init stores as the class index.
    if (factory_->RegisterClass(&infos, &classIndex) != VL_OK) return -1;
    return classIndex;
}

IVLUnitFactory* CutsceneFactory()
{
    VLCutsceneInterface* module = VLCutsceneInterface::Instance();
    return module ? module->Factory() : nullptr;
}

IVLLua* CutsceneLua()
{
    VLCutsceneInterface* module = VLCutsceneInterface::Instance();
    return module ? module->Lua() : nullptr;
}

IVLCore* CutsceneCore()
{
    VLCutsceneInterface* module = VLCutsceneInterface::Instance();
    return module ? module->HostCore() : nullptr;
}

IVLLog* CutsceneLog()
{
    VLCutsceneInterface* module = VLCutsceneInterface::Instance();
    return module ? module->Log() : nullptr;
}

// The serialiser is asked each time: the host makes the one of each file anew.
IVLSerialize* CutsceneSerialize()
{
    VLCutsceneInterface* module = VLCutsceneInterface::Instance();
    return module ? QueryInterfaceT<IVLSerialize>(module->Core()) : nullptr;
}

} // namespace vlx

VL_MODULE_EXPORT vlx::IVLModuleExt* DllCreateModule(const vlx::VLModuleCreateInfo* info)
{
    // Without create info no module is made and the host gets null.
    if (!info) return nullptr;
    // Installed before the first new below.
    vlx::InstallAllocator(info->allocator);
    vlx::VLCutsceneInterface* module = vlx::VLCutsceneInterface::Instance();
    if (!module)
        module = new vlx::VLCutsceneInterface(info->core, info->allocator);
    else
        module->SetCore(info->core, info->allocator);
    vlx::VLCutsceneEventManager* manager = vlx::VLCutsceneEventManager::Instance();
    if (!manager) manager = new vlx::VLCutsceneEventManager();
    // Built-in kinds and the Lua library are registered on every create, a reused manager
    // included.
    manager->RegisterBuiltIns();
    manager->RegisterLibrary(module->Lua());
    return module;
}

VL_MODULE_EXPORT int DllCloseModule()
{
    // The Lua binding outlives the module: it must not keep the library.
    if (vlx::VLCutsceneEventManager* manager = vlx::VLCutsceneEventManager::Instance()) manager->UnregisterLibrary();
    // Deleting a null Instance does nothing, so closing without a create is harmless.
    delete vlx::VLCutsceneEventManager::Instance();
    delete vlx::VLCutsceneInterface::Instance();
    return 0;
}
