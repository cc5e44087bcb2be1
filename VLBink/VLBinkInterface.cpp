/*
 * The Bink module's own object: DllCreateModule makes or reuses its one instance, the host runs
 * Init through stages 0 to 3, and stage 3 registers the "Bink" unit class, whose external object
 * is a VLBink, with its attributes and four script methods. Stage 0 turns MultiThreading on before
 * stage 2 binds that same bool to a property, so a value the host sets later is what VLBink::Open
 * reads through MultiThreading(). Each script method finds its VLBink through the unit's external
 * object and does nothing for a unit without one.
 */
#include "VLBinkInterface.h"
#include "VLBink.h"
#include "platform/media/MediaDemuxer.h"
#include "vlx/IVLLua.h"
#include "vlx/IVLQuitState.h"
#include "vlx/IVLProperties.h"
#include "vlx/IVLThreadFactory.h"
#include "vlx/IVLUnit.h"
#include "vlx/IVLUnitFactory.h"
#include "vlx/SAttributeInfos.h"
#include "vlx/SUnitClassInfos.h"
#include "vlx/VLExternalAttributeRow.h"
#include "vlx/VLModuleExport.h"
#include "vlx/VLOwnership.h"
#include "vlx/VLPropertyDesc.h"

namespace vlx {

namespace {

IVLExternal* CreateBink() { return new VLBink(); }

// A null unit, or one whose external object is no VLBink, gives null, so callers can skip it with
// one test.
VLBink* Of(IVLUnit* unit) { return unit ? dynamic_cast<VLBink*>(unit->GetExternal()) : nullptr; }

} // namespace

// The module hands out no interface of its own; out is cleared so a caller never reads a stale
// pointer.
int VLBinkInterface::QueryInterface(const u64*, void** out)
{
    *out = nullptr;
    return VL_NOINTERFACE;
}

u64 VLBinkInterface::GetModuleKey() { return kModuleKey; }

int VLBinkInterface::Init(int stage)
{
    // Stage 0 runs before stage 2, so the property starts out bound to true.
    if (stage == 0) multiThreading_ = true;
    if (stage == 1) {
        // A movie read that searches a damaged file ends when the program quits.
        if (IVLQuitState* quit = QueryInterfaceT<IVLQuitState>(core_))
            vlmedia::MediaDemuxer::SetProgramQuitFlag(quit->GetQuitFlag());
    }
    if (stage == 2) {
        if (IVLProperties* properties = QueryInterfaceT<IVLProperties>(core_)) {
            VLPropertyDesc desc;
            desc.value = &multiThreading_;
            desc.type = VL_PROP_BOOL;
            desc.label = "MultiThreading";
            desc.key = "MultiThreading";
            desc.category = "Bink";
            desc.id = kMultiThreadingId;
            properties->RegisterProperty(&desc);
        }
    }
    if (stage == 3) {
        factory_ = QueryInterfaceT<IVLUnitFactory>(core_);
        // The class is registered only when both the unit factory and the thread factory are
        // there.
        if (factory_ && QueryInterfaceT<IVLThreadFactory>(core_)) RegisterClass();
    }
    return 0;
}

void VLBinkInterface::RegisterClass()
{
    SUnitClassInfos infos;
    infos.name = "Bink";
    infos.createExternal = &CreateBink;
    infos.parentIndex = factory_->FindClassByName("Embeddable");
    infos.uid = kClassUid;
    int classIndex = -1;
    // On failure or a negative index nothing else is registered, the script methods included.
    if (factory_->RegisterClass(&infos, &classIndex) != VL_OK || classIndex < 0) return;

    // Offsets from the start of the whole module object, as the factory
    // finds its values (not offsetof: the object has virtual bases).
    VLBink* probe = new VLBink();
    // dynamic_cast to void* gives the start of the whole object; each attribute's offset is its
    // field's address minus this, which holds for every VLBink whatever its virtual bases add.
    const u8* base = static_cast<const u8*>(dynamic_cast<void*>(static_cast<IVLExternal*>(probe)));
    const VLExternalAttributeRow rows[] = {
        {"Alpha", ATTRIBUTE_BOOLEAN, &probe->alpha_, &VLBink::OnAlphaChanged, 0x0064F83FCD6AB3C0ull, 1},
        {"File@Bink file|*.BIK", ATTRIBUTE_PATH, &probe->fileName_, &VLBink::OnFileChanged, 0x0041CE4C7EDF6B3Cull, 1},
        {"Loop", ATTRIBUTE_BOOLEAN, &probe->loop_, nullptr, 0x003E723E26DFCADCull, 1},
        {"Autoplay", ATTRIBUTE_BOOLEAN, &probe->autoplay_, nullptr, 0x006A54B1A21EEF48ull, 1},
        {"SoundTrack", ATTRIBUTE_U32, &probe->soundTrack_, nullptr, 0x0022A461BAE05E32ull, 1},
        {"UnitNotify", ATTRIBUTE_UNIT, &probe->unitNotify_, nullptr, kUnitNotifyUid, 1},
        {"Volume", ATTRIBUTE_F32, &probe->volume_, &VLBink::OnVolumeChanged, 0x00216F120119E9AEull, 1},
        {"Frame", ATTRIBUTE_U32, &probe->frame_, &VLBink::OnFrameChanged, 0x00127C5D33E1A561ull, 0},
    };
    // Each row becomes one attribute of the new class; the change callback in a row, where there
    // is one, is handed the unit's VLBink when that value changes.
    for (const VLExternalAttributeRow& row : rows) {
        const SAttributeInfos attribute = ExternalAttributeInfos(classIndex, base, row);
        factory_->RegisterAttribute(&attribute);
    }
    // refs_ starts at 1, so this one Release deletes the probe; the offsets already taken no
    // longer need it.
    probe->Release();

    // Without the Lua interface the class is still usable, only without script methods.
    if (IVLLua* lua = QueryInterfaceT<IVLLua>(core_)) {
        lua->RegisterClassFunction(classIndex, "Play", &VLBinkInterface::PlayMethod,
                                   "(): plays the movie with its sound; after Pause it resumes");
        lua->RegisterClassFunction(classIndex, "Pause", &VLBinkInterface::PauseMethod,
                                   "(): pauses the movie where it is");
        lua->RegisterClassFunction(classIndex, "Stop", &VLBinkInterface::StopMethod,
                                   "(): stops the movie and rewinds it to its first frame");
        lua->RegisterClassFunction(classIndex, "Seek", &VLBinkInterface::SeekMethod,
                                   "(frame): moves the movie to that frame, counted from 1 (0 or a negative "
                                   "number gives the first frame, a number past the end the last)");
    }
}

// Each method sets no results and returns 0 whether or not the unit has a VLBink.
int VLBinkInterface::PlayMethod(lua_State*, IVLUnit* unit, int* resultCount)
{
    if (VLBink* bink = Of(unit)) bink->Play();
    *resultCount = 0;
    return 0;
}

int VLBinkInterface::PauseMethod(lua_State*, IVLUnit* unit, int* resultCount)
{
    if (VLBink* bink = Of(unit)) bink->Pause();
    *resultCount = 0;
    return 0;
}

int VLBinkInterface::StopMethod(lua_State*, IVLUnit* unit, int* resultCount)
{
    if (VLBink* bink = Of(unit)) bink->Stop();
    *resultCount = 0;
    return 0;
}

int VLBinkInterface::SeekMethod(lua_State* L, IVLUnit* unit, int* resultCount)
{
    *resultCount = 0;
    // With no module instance or no Lua interface the call returns 1 before reading any argument.
    IVLLua* lua = Instance() ? QueryInterfaceT<IVLLua>(Instance()->core_) : nullptr;
    if (!lua || lua->CheckArgCount(L, 1, false) != 0) return 1;
    // VLBink::Seek takes a negative frame as 0.
    if (VLBink* bink = Of(unit)) bink->Seek(lua->ToInteger(L, 1));
    return 0;
}

} // namespace vlx

// A null info gives no module; the allocator is installed before the module object is made, and a
// second call keeps the existing instance and only gives it the new core and allocator.
VL_MODULE_EXPORT vlx::IVLModuleExt* DllCreateModule(const vlx::VLModuleCreateInfo* info)
{
    if (!info) return nullptr;
    vlx::InstallAllocator(info->allocator);
    vlx::VLBinkInterface* module = vlx::VLBinkInterface::Instance();
    if (!module)
        module = new vlx::VLBinkInterface(info->core, info->allocator);
    else
        module->SetCore(info->core, info->allocator);
    return module;
}

VL_MODULE_EXPORT int DllCloseModule()
{
    // Deletes the single instance; with none, deleting null does nothing.
    delete vlx::VLBinkInterface::Instance();
    return 0;
}
