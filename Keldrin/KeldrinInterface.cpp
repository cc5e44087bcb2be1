/*
 * Implements the module's lifetime. DllCreateModule makes the singleton, or hands an existing one
 * the new core, and the host then drives Init stages 0, 2 and 3 and Release stage 3. Stage 0
 * creates the unit sorter and script context, stage 2 makes the warp services look their
 * interfaces up again and connects the sorter and script context, and stage 3 registers the warp
 * classes and the "Keldrin" library. DllCloseModule deletes the singleton, whose destructor
 * unregisters that library.
 */
#include "KeldrinInterface.h"
#include "KdUnitSorter.h"
#include "KdWarpServices.h"
#include "vlx/IVLLua.h"
#include "vlx/IVLSceneManager.h"
#include "vlx/IVLUnitFactory.h"
#include "vlx/VLModuleExport.h"
#include "vlx/VLOwnership.h"

namespace vlx {

KeldrinInterface::KeldrinInterface(IVLUnknown* core, const VLAllocator* allocator)
    : core_(core), allocator_(allocator), services_(new KdWarpServices(core))
{
}

KeldrinInterface::~KeldrinInterface()
{
    // The script binding outlives this module, however it was closed: a
    // project loaded next would open the library of an object, and code,
    // that are gone.
    if (lua_) lua_->UnregisterLibrary("Keldrin");
    delete KdUnitSorter::Instance();
}

void KeldrinInterface::SetCore(IVLUnknown* core, const VLAllocator* allocator)
{
    core_ = core;
    allocator_ = allocator;
    // Only the interface lookup is reset; the mounts stay.
    services_->SetCore(core);
}

int KeldrinInterface::QueryInterface(const u64*, void** out)
{
    *out = nullptr;
    return VL_NOINTERFACE;
}

u64 KeldrinInterface::GetModuleKey() { return kModuleKey; }

int KeldrinInterface::Init(int stage)
{
    if (stage == 0) {
        // Stage 0 creates the sorter and script context only when none exist, so repeated starts
        // reuse them.
        if (!KdUnitSorter::Instance()) new KdUnitSorter();
        if (!script_) script_.reset(new KdScriptContext());
    }
    if (stage == 2) {
        // After each device start the next attach asks the core for the interfaces again.
        services_->Forget();
        if (KdUnitSorter* sorter = KdUnitSorter::Instance()) sorter->Connect(core_);
        if (script_) {
            script_->lua = QueryInterfaceT<IVLLua>(core_);
            script_->factory = QueryInterfaceT<IVLUnitFactory>(core_);
        }
    }
    if (stage == 3) {
        // Classes and the library are registered in stage 3, after stage 2 has connected the
        // sorter they report to.
        if (IVLUnitFactory* factory = QueryInterfaceT<IVLUnitFactory>(core_)) RegisterClasses(factory);
        lua_ = QueryInterfaceT<IVLLua>(core_);
        // lua_ is kept so the destructor can unregister the library.
        if (lua_) lua_->RegisterLibrary("Keldrin", this);
    }
    return 0;
}

int KeldrinInterface::Release(int stage)
{
    // Stages other than 3 release nothing.
    if (stage != 3) return 0;
    script_.reset();
    if (KdUnitSorter* sorter = KdUnitSorter::Instance()) {
        // The scene manager outlives this stage: it must not call a deleted sorter.
        if (IVLSceneManager* scene = QueryInterfaceT<IVLSceneManager>(core_)) scene->RemoveUnitSystemizer(sorter);
        delete sorter;
    }
    return 0;
}

} // namespace vlx

VL_MODULE_EXPORT vlx::IVLModuleExt* DllCreateModule(const vlx::VLModuleCreateInfo* info)
{
    if (!info) return nullptr;
    // The allocator is installed before the module object is allocated.
    vlx::InstallAllocator(info->allocator);
    vlx::KeldrinInterface* module = vlx::KeldrinInterface::Instance();
    if (!module)
        module = new vlx::KeldrinInterface(info->core, info->allocator);
    else
        module->SetCore(info->core, info->allocator);
    return module;
}

VL_MODULE_EXPORT int DllCloseModule()
{
    delete vlx::KeldrinInterface::Instance();
    return 0;
}
