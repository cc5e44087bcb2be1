/*
 * Registers the VideoSprite class with the core's unit factory and forwards its script methods to
 * each unit's VLVSPR. DllCreateModule creates the singleton module object, or reuses it with a new
 * core. Init at stage 3 picks up the factory and file services, which units later reach through
 * Instance(). The attributes are tied to VLVSPR fields by byte offsets taken from a throwaway
 * probe object.
 */
#include "VLVSPRInterface.h"
#include "VLVSPR.h"
#include "VLVsprReader.h"
#include "vlx/IVLFile.h"
#include "vlx/IVLLua.h"
#include "vlx/IVLSerialize.h"
#include "vlx/IVLTextureLimits.h"
#include "vlx/IVLUnit.h"
#include "vlx/IVLUnitFactory.h"
#include "vlx/SAttributeInfos.h"
#include "vlx/SUnitClassInfos.h"
#include "vlx/VLExternalAttributeRow.h"
#include "vlx/VLModuleExport.h"
#include "vlx/VLOwnership.h"

namespace vlx {

namespace {

// Attribute uids, handed to the factory in the rows below; kFrameUid also picks out the row that
// updates an existing attribute instead of adding a new one.
constexpr u64 kFileUid = 0x005989B45204E440ull;
constexpr u64 kLoopUid = 0x005AA8EBD0405E1Cull;
constexpr u64 kAutoplayUid = 0x00188F3DDE06C893ull;
constexpr u64 kAutoOffsetUid = 0x001F89488715A3EBull;
constexpr u64 kFrameUid = 0x00140A258BF2B9A9ull;

// The factory's creation callback; each new object starts with one reference.
IVLExternal* CreateVideoSprite() { return new VLVSPR(); }

// A null unit, or one whose external is not a VLVSPR, gives null, so the script methods then do
// nothing.
VLVSPR* Of(IVLUnit* unit) { return unit ? dynamic_cast<VLVSPR*>(unit->GetExternal()) : nullptr; }

} // namespace

int VLVSPRInterface::QueryInterface(const u64*, void** out)
{
    *out = nullptr;
    return VL_NOINTERFACE;
}

u64 VLVSPRInterface::GetModuleKey() { return kModuleKey; }

IVLSerialize* VLVSPRInterface::Serialize() const { return QueryInterfaceT<IVLSerialize>(core_); }

// A device answer of 0 or less falls back to the reader's safe side.
u32 VLVSPRInterface::MaxTextureSide() const
{
    const int side = QueryMaxTextureSide(core_);
    return side > 0 ? static_cast<u32>(side) : VLVsprReader::kSafeSide;
}

// Only stage 3 does anything; the services are looked up again each time it runs.
int VLVSPRInterface::Init(int stage)
{
    if (stage != 3) return 0;
    factory_ = QueryInterfaceT<IVLUnitFactory>(core_);
    files_ = QueryInterfaceT<IVLFile>(core_);
    // Without a factory neither the class nor its script methods exist.
    if (factory_) RegisterClass();
    return 0;
}

void VLVSPRInterface::RegisterClass()
{
    SUnitClassInfos infos;
    infos.name = "VideoSprite";
    infos.createExternal = &CreateVideoSprite;
    infos.parentIndex = factory_->FindClassByName("Embeddable");
    infos.uid = kClassUid;
    int classIndex = -1;
    // A failed registration stops here, so no attributes and no methods are added.
    if (factory_->RegisterClass(&infos, &classIndex) != VL_OK || classIndex < 0) return;

    // Offsets from the start of the whole module object, as the factory
    // finds its values (not offsetof: the object has virtual bases).
    VLVSPR* probe = new VLVSPR();
    // dynamic_cast to void* gives the start of the whole object, from which each field's offset is
    // measured.
    const u8* base = static_cast<const u8*>(dynamic_cast<void*>(static_cast<IVLExternal*>(probe)));
    const VLExternalAttributeRow rows[] = {
        {"File@VideoSprite file|*.VSPR", ATTRIBUTE_PATH, &probe->fileName_, &VLVSPR::OnFileChanged, kFileUid},
        {"Loop", ATTRIBUTE_BOOLEAN, &probe->loop_, nullptr, kLoopUid},
        {"Autoplay", ATTRIBUTE_BOOLEAN, &probe->autoplay_, nullptr, kAutoplayUid},
        {"AutoOffset", ATTRIBUTE_BOOLEAN, &probe->autoOffset_, nullptr, kAutoOffsetUid},
        {"Frame", ATTRIBUTE_U32, &probe->frame_, &VLVSPR::OnFrameChanged, kFrameUid},
        {"UnitNotify", ATTRIBUTE_UNIT, &probe->unitNotify_, nullptr, kUnitNotifyUid},
    };
    for (const VLExternalAttributeRow& row : rows) {
        SAttributeInfos attribute = ExternalAttributeInfos(classIndex, base, row);
        // Frame already exists on the class, so its row updates only the offset, change callback
        // and kind, and marks it unsaved.
        if (row.uid == kFrameUid) {
            // The sprite's own Frame, moved into the module object; never saved.
            attribute.updateMask = ATTRIBUTE_UPDATE_OFFSET | ATTRIBUTE_UPDATE_ONCHANGED | ATTRIBUTE_UPDATE_KIND;
            attribute.saved = 0;
            factory_->UpdateAttribute(&attribute);
            continue;
        }
        factory_->RegisterAttribute(&attribute);
    }
    probe->Release();

    // Script methods are registered only when the core offers a Lua service.
    if (IVLLua* lua = QueryInterfaceT<IVLLua>(core_)) {
        lua->RegisterClassFunction(classIndex, "Play", &VLVSPRInterface::PlayMethod,
                                   "(): plays the video sprite; after Pause it resumes");
        lua->RegisterClassFunction(classIndex, "Pause", &VLVSPRInterface::PauseMethod, "(): holds the frame shown");
        lua->RegisterClassFunction(classIndex, "Stop", &VLVSPRInterface::StopMethod,
                                   "(): stops and shows the first frame (OnVideoSpriteEnd when it was playing)");
    }
}

// The methods take no Lua arguments and leave no results.
int VLVSPRInterface::PlayMethod(lua_State*, IVLUnit* unit, int* resultCount)
{
    if (VLVSPR* sprite = Of(unit)) sprite->Play();
    *resultCount = 0;
    return 0;
}

int VLVSPRInterface::PauseMethod(lua_State*, IVLUnit* unit, int* resultCount)
{
    if (VLVSPR* sprite = Of(unit)) sprite->Pause();
    *resultCount = 0;
    return 0;
}

int VLVSPRInterface::StopMethod(lua_State*, IVLUnit* unit, int* resultCount)
{
    if (VLVSPR* sprite = Of(unit)) sprite->Stop();
    *resultCount = 0;
    return 0;
}

} // namespace vlx

// A null info gives null. The allocator is installed before the module object is created; a
// repeated call keeps the same object and swaps in the new core and allocator.
VL_MODULE_EXPORT vlx::IVLModuleExt* DllCreateModule(const vlx::VLModuleCreateInfo* info)
{
    if (!info) return nullptr;
    vlx::InstallAllocator(info->allocator);
    vlx::VLVSPRInterface* module = vlx::VLVSPRInterface::Instance();
    if (!module)
        module = new vlx::VLVSPRInterface(info->core, info->allocator);
    else
        module->SetCore(info->core, info->allocator);
    return module;
}

// Deletes the singleton module object that DllCreateModule created or reused.
VL_MODULE_EXPORT int DllCloseModule()
{
    delete vlx::VLVSPRInterface::Instance();
    return 0;
}
