/*
 * Registers the "Video" unit class with the core's unit factory, together with its four attributes
 * and, when the core offers Lua, its Play, Pause and Stop script functions. The two exported
 * functions create and delete the module. The core calls Init with stages 0 to 3 in turn: stage 0
 * clears the playing count that Update reads, stage 1 hands the quit flag to the demuxer, and
 * stage 3 finds the factory and registers the class. Script calls reach a unit's VLVideo by
 * casting the unit's external object.
 */
#include "VLVideoInterface.h"
#include <chrono>
#include <thread>
#include "VLVideo.h"
#include "platform/media/MediaDemuxer.h"
#include "vlx/IVLLua.h"
#include "vlx/IVLQuitState.h"
#include "vlx/IVLUnit.h"
#include "vlx/IVLUnitFactory.h"
#include "vlx/SAttributeInfos.h"
#include "vlx/SUnitClassInfos.h"
#include "vlx/VLExternalAttributeRow.h"
#include "vlx/VLModuleExport.h"
#include "vlx/VLOwnership.h"

namespace vlx {

namespace {

// The factory calls this for each new Video unit; the object starts with one reference.
IVLExternal* CreateVideo() { return new VLVideo(); }

// Returns null for a null unit or for a unit whose external object is not a VLVideo, so the script
// functions below then do nothing.
IVLVideo* Of(IVLUnit* unit) { return unit ? dynamic_cast<VLVideo*>(unit->GetExternal()) : nullptr; }

} // namespace

// The module answers no interface id, and out is cleared either way.
int VLVideoInterface::QueryInterface(const u64*, void** out)
{
    *out = nullptr;
    return VL_NOINTERFACE;
}

u64 VLVideoInterface::GetModuleKey() { return kModuleKey; }

int VLVideoInterface::Init(int stage)
{
    if (stage == 0) playing_ = 0;
    if (stage == 1) {
        // A movie read that searches a damaged file ends when the program quits.
        if (IVLQuitState* quit = QueryInterfaceT<IVLQuitState>(core_))
            vlmedia::MediaDemuxer::SetProgramQuitFlag(quit->GetQuitFlag());
    }
    // The class can only be registered once the factory is found; without a factory Init still
    // returns 0 and no Video class exists.
    if (stage == 3) {
        factory_ = QueryInterfaceT<IVLUnitFactory>(core_);
        if (factory_) RegisterClass();
    }
    return 0;
}

int VLVideoInterface::Update(float)
{
    if (playing_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return 0;
}

void VLVideoInterface::RegisterClass()
{
    SUnitClassInfos infos;
    infos.name = "Video";
    infos.createExternal = &CreateVideo;
    infos.parentIndex = factory_->FindClassByName("Embeddable");
    infos.uid = kClassUid;
    int classIndex = -1;
    // If registration fails or yields a negative index, the class gets no attributes and no script
    // functions.
    if (factory_->RegisterClass(&infos, &classIndex) != VL_OK || classIndex < 0) return;

    // Offsets from the start of the whole module object, as the factory
    // finds its values (not offsetof: the object has virtual bases).
    VLVideo* probe = new VLVideo();
    // The probe object is used only for its field addresses. dynamic_cast<void*> yields the start
    // of the most derived object, so each field's address minus base is its offset from that
    // start.
    const u8* base = static_cast<const u8*>(dynamic_cast<void*>(static_cast<IVLExternal*>(probe)));
    const VLExternalAttributeRow rows[] = {
        {"Video file@Video file|*.avi;*.mpg;*.wmv", ATTRIBUTE_PATH, &probe->fileName_, &VLVideo::OnFileChanged,
         0x004AE0FA1D58FDB8ull},
        {"Loop", ATTRIBUTE_BOOLEAN, &probe->loop_, nullptr, 0x006B535A53E34648ull},
        {"Autoplay", ATTRIBUTE_BOOLEAN, &probe->autoplay_, nullptr, 0x002A264D91F603D4ull},
        {"UnitNotify", ATTRIBUTE_UNIT, &probe->unitNotify_, nullptr, kUnitNotifyUid},
    };
    // Each row becomes one attribute of the new class; only the file row carries a change
    // callback.
    for (const VLExternalAttributeRow& row : rows) {
        const SAttributeInfos attribute = ExternalAttributeInfos(classIndex, base, row);
        factory_->RegisterAttribute(&attribute);
    }
    // Gives up the probe's single starting reference once every row is registered.
    probe->Release();

    // Without Lua the class is still registered; only the script functions are left out.
    if (IVLLua* lua = QueryInterfaceT<IVLLua>(core_)) {
        lua->RegisterClassFunction(classIndex, "Play", &VLVideoInterface::PlayMethod,
                                   "(): plays the movie; after Pause it resumes");
        lua->RegisterClassFunction(classIndex, "Pause", &VLVideoInterface::PauseMethod,
                                   "(): pauses the movie where it is");
        lua->RegisterClassFunction(classIndex, "Stop", &VLVideoInterface::StopMethod,
                                   "(): stops the movie and rewinds it (OnVideoEnd follows)");
    }
}

int VLVideoInterface::PlayMethod(lua_State*, IVLUnit* unit, int* resultCount)
{
    // On a non-video unit the call does nothing, and every method reports zero results.
    if (IVLVideo* video = Of(unit)) video->Play();
    *resultCount = 0;
    return 0;
}

int VLVideoInterface::PauseMethod(lua_State*, IVLUnit* unit, int* resultCount)
{
    if (IVLVideo* video = Of(unit)) video->Pause();
    *resultCount = 0;
    return 0;
}

int VLVideoInterface::StopMethod(lua_State*, IVLUnit* unit, int* resultCount)
{
    if (IVLVideo* video = Of(unit)) video->Stop();
    *resultCount = 0;
    return 0;
}

} // namespace vlx

VL_MODULE_EXPORT vlx::IVLModuleExt* DllCreateModule(const vlx::VLModuleCreateInfo* info)
{
    // Without info there is no core or allocator, so no module is made.
    if (!info) return nullptr;
    vlx::InstallAllocator(info->allocator);
    vlx::VLVideoInterface* module = vlx::VLVideoInterface::Instance();
    // A second call keeps the one instance and only points it at the new core and allocator.
    if (!module)
        module = new vlx::VLVideoInterface(info->core, info->allocator);
    else
        module->SetCore(info->core, info->allocator);
    return module;
}

VL_MODULE_EXPORT int DllCloseModule()
{
    delete vlx::VLVideoInterface::Instance();
    return 0;
}
