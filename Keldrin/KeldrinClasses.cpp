// The warp unit classes on "Display3D", their attributes (values of the
// module object) and the movie methods of "WarpBink".
#include <vector>
#include "KdUnitSorter.h"
#include "KdWarpArea.h"
#include "KdWarpBackground.h"
#include "KdWarpBink.h"
#include "KdWarpServices.h"
#include "KdWarpSprite.h"
#include "KeldrinInterface.h"
#include "vlx/IVLLua.h"
#include "vlx/IVLUnit.h"
#include "vlx/IVLUnitFactory.h"
#include "vlx/SAttributeInfos.h"
#include "vlx/SUnitClassInfos.h"
#include "vlx/VLExternalAttributeRow.h"

namespace vlx {

namespace {

// The creators handed to each class registration; each returns a new item with a reference count
// of 1.
IVLExternal* CreateBackground() { return new KdWarpBackground(); }
IVLExternal* CreateSprite() { return new KdWarpSprite(); }
IVLExternal* CreateBink() { return new KdWarpBink(); }
IVLExternal* CreateArea() { return new KdWarpArea(); }

// The attribute ids of one class, in the order of its table.
struct WarpIds {
    u64 pak, color, sizeFactor;
};

// Every warp class derives from "Display3D". Without that parent, or when registration fails, the
// result is -1 and the caller registers no attributes for the class.
int RegisterClass(IVLUnitFactory* factory, const char* name, u64 uid, CreateExternalFunction create)
{
    SUnitClassInfos infos;
    infos.name = name;
    infos.createExternal = create;
    infos.parentIndex = factory->FindClassByName("Display3D");
    infos.uid = uid;
    int classIndex = -1;
    if (infos.parentIndex < 0 || factory->RegisterClass(&infos, &classIndex) != VL_OK) return -1;
    return classIndex;
}

// Offsets from the start of the whole module object, as the factory finds its
// values (not offsetof: the object has virtual bases).
void RegisterRows(IVLUnitFactory* factory, int classIndex, IVLExternal* probe, const float* sizeFactor,
                  const std::vector<VLExternalAttributeRow>& rows)
{
    // The cast to void* gives the start of the most-derived object, which is where the factory
    // measures the field offsets of the rows.
    const u8* base = static_cast<const u8*>(dynamic_cast<void*>(probe));
    for (const VLExternalAttributeRow& row : rows) {
        SAttributeInfos attribute = ExternalAttributeInfos(classIndex, base, row);
        // The SizeFactor row is recognised by its field address, not by its name.
        if (row.field == sizeFactor) {
            // The flag bytes of the base class's read-only "Uid": the
            // description's "Global" element sets it.
            attribute.listed = 0;
            attribute.scriptVisible = 1;
            attribute.saved = 1;
            attribute.activationGroup = 0;
            attribute.skipUnchanged = 0;
            attribute.hierarchyLink = 1;
            attribute.reserved = 1;
            attribute.readOnly = 1;
        }
        factory->RegisterAttribute(&attribute);
    }
}

// Null for a missing unit or a unit whose external is not a WarpBink, so the script methods below
// then do nothing.
KdWarpBink* BinkOf(IVLUnit* unit) { return unit ? dynamic_cast<KdWarpBink*>(unit->GetExternal()) : nullptr; }

} // namespace

void KeldrinInterface::RegisterClasses(IVLUnitFactory* factory)
{
    std::vector<int> warpClasses;

    const int background = RegisterClass(factory, "WarpBackground", kWarpBackgroundUid, &CreateBackground);
    if (background >= 0) {
        // The probe exists only to take field addresses for the rows. Its destructor is protected,
        // so Release frees it.
        KdWarpItem* probe = new KdWarpBackground();
        RegisterRows(factory, background, probe, &probe->sizeFactor_,
                     {{"Pak@ZBP files|*.zbp", ATTRIBUTE_PATH, &probe->pak_, &KdWarpItem::OnPakChanged,
                       0x0059CD002AE87708ull},
                      {"Color", ATTRIBUTE_COLOR, &probe->color_, nullptr, 0x0042C481F5EC26A0ull},
                      {"SizeFactor", ATTRIBUTE_F32, &probe->sizeFactor_, nullptr, 0x0010B4BA4DD9FAA3ull}});
        probe->Release();
        // Only classes that registered are passed to the sorter.
        warpClasses.push_back(background);
    }

    const int sprite = RegisterClass(factory, "WarpSprite", kWarpSpriteUid, &CreateSprite);
    if (sprite >= 0) {
        KdWarpItem* probe = new KdWarpSprite();
        RegisterRows(factory, sprite, probe, &probe->sizeFactor_,
                     {{"Pak@ZSQ files|*.zsq", ATTRIBUTE_PATH, &probe->pak_, &KdWarpItem::OnPakChanged,
                       0x00589DA7DDEE53C4ull},
                      {"Frame", ATTRIBUTE_U32, &probe->frame_, &KdWarpItem::OnFrameChanged, 0x006B373DC3630ECCull},
                      {"Color", ATTRIBUTE_COLOR, &probe->color_, nullptr, 0x00196E4EA879B9A8ull},
                      {"SizeFactor", ATTRIBUTE_F32, &probe->sizeFactor_, nullptr, 0x0040E2B599BE319Cull},
                      {"LoadAllFrames", ATTRIBUTE_BOOLEAN, &probe->loadAllFrames_, nullptr, 0x0008C461CD63CD8Full}});
        probe->Release();
        warpClasses.push_back(sprite);
    }

    const int bink = RegisterClass(factory, "WarpBink", kWarpBinkUid, &CreateBink);
    if (bink >= 0) {
        KdWarpBink* probe = new KdWarpBink();
        RegisterRows(factory, bink, probe, &probe->sizeFactor_,
                     {{"Alpha", ATTRIBUTE_BOOLEAN, &probe->alphaBlend_, &KdWarpBink::AlphaChanged, 0x002AAA86B63089CAull},
                      {"Pak@ZVP files|*.zvp", ATTRIBUTE_PATH, &probe->pak_, &KdWarpItem::OnPakChanged,
                       0x00164C9B9AEBD332ull},
                      {"Autoplay", ATTRIBUTE_BOOLEAN, &probe->autoplay_, &KdWarpBink::AutoplayChanged,
                       0x0022CA08BBAD810Cull},
                      {"UnitNotify", ATTRIBUTE_UNIT, &probe->unitNotify_, &KdWarpBink::UnitNotifyChanged,
                       0x00151FD92D8EC0ADull},
                      {"Color", ATTRIBUTE_COLOR, &probe->color_, nullptr, 0x000782032C8B66CDull},
                      {"SizeFactor", ATTRIBUTE_F32, &probe->sizeFactor_, nullptr, 0x006936929CF188B8ull},
                      {"Loop", ATTRIBUTE_BOOLEAN, &probe->loop_, &KdWarpBink::LoopChanged, 0x006FEA4DC7353E34ull}});
        probe->Release();
        warpClasses.push_back(bink);
        // The movie methods are added only when the core offers a script interface.
        if (IVLLua* lua = QueryInterfaceT<IVLLua>(core_)) {
            lua->RegisterClassFunction(bink, "Play", &KeldrinInterface::PlayMethod,
                                       "(): plays the movies of the unit's warp records");
            lua->RegisterClassFunction(bink, "Pause", &KeldrinInterface::PauseMethod,
                                       "(): pauses the movies of the unit's warp records");
            lua->RegisterClassFunction(bink, "Stop", &KeldrinInterface::StopMethod,
                                       "(): stops the movies of the unit's warp records");
        }
    }

    const int area = RegisterClass(factory, "WarpArea", kWarpAreaUid, &CreateArea);
    if (area >= 0) {
        KdWarpItem* probe = new KdWarpArea();
        RegisterRows(factory, area, probe, &probe->sizeFactor_,
                     {{"Pak@ZWA files|*.zwa", ATTRIBUTE_PATH, &probe->pak_, &KdWarpItem::OnPakChanged,
                       0x00633DDAAFFB99A4ull},
                      {"Color", ATTRIBUTE_COLOR, &probe->color_, nullptr, 0x000640BC88F17F5Cull},
                      {"SizeFactor", ATTRIBUTE_F32, &probe->sizeFactor_, nullptr, 0x003FC0813CAC6E84ull}});
        probe->Release();
        // The area class has no class-specific rows, and it is not added to the sorter's list.
        // Registering it resets the shared mouse position to the "no move seen" value.
        if (KdWarpServices* services = KdWarpServices::Instance()) {
            services->mouseX = -1;
            services->mouseY = -1;
        }
    }

    // The sorter receives the background, sprite and movie classes that registered.
    if (KdUnitSorter* sorter = KdUnitSorter::Instance()) sorter->SetWarpClasses(warpClasses);
}

int KeldrinInterface::PlayMethod(lua_State*, IVLUnit* unit, int* resultCount)
{
    if (KdWarpBink* bink = BinkOf(unit)) bink->Play();
    *resultCount = 0;
    return 0;
}

int KeldrinInterface::PauseMethod(lua_State*, IVLUnit* unit, int* resultCount)
{
    if (KdWarpBink* bink = BinkOf(unit)) bink->Pause();
    *resultCount = 0;
    return 0;
}

int KeldrinInterface::StopMethod(lua_State*, IVLUnit* unit, int* resultCount)
{
    if (KdWarpBink* bink = BinkOf(unit)) bink->Stop();
    *resultCount = 0;
    return 0;
}

} // namespace vlx
