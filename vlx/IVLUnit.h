#pragma once
#include <string>
#include "IVLUnknownRef.h"
#include "SScriptArg.h"
#include "VLIds.h"

namespace vlx {

class IVLExternal;
class IVLLinker;
class VLUnitRefArray;

// Bits of a unit's Flags word: the attribute bits, then the state bits the
// system sets.
enum UnitFlags : u32 {
    UNIT_CLOSE_ON_DISABLE = 0x1,
    UNIT_VISIBLE = 0x2,
    UNIT_EDITOR_VISIBLE = 0x4,
    UNIT_INVISIBLE_WHEN_STOPPED = 0x8,
    UNIT_ACCEPT_ALL_INPUT = 0x10,
    UNIT_UPDATE = 0x20,
    UNIT_RUNTIME = 0x10000,
    UNIT_KEPT = 0x20000,
    UNIT_HIDDEN = 0x40000,
    UNIT_3D = 0x80000,
    UNIT_UNPICKABLE = 0x100000,
    UNIT_SURVIVES_UNLOAD = 0x200000,
    UNIT_DRAWN_ELSEWHERE = 0x400000,
};

// A unit, as the rest of the system sees it. QueryInterface (of IVLUnknown)
// answers IVLUnit, then whatever the unit's module object answers.
class IVLUnit : public IVLUnknownRef {
public:
    static constexpr u64 IID = VLID_IVLUnit;

    virtual int GetClassIndex() = 0;
    virtual const u64* GetClassUid() = 0;
    virtual int SetEnabled(bool enabled) = 0;
    virtual bool IsParentEnabled() = 0;
    virtual bool IsVisible() = 0;
    virtual bool IsDrawn() = 0;
    virtual int GetIndex() = 0;
    virtual IVLExternal* GetExternal() = 0;
    virtual int GetParent() = 0;
    // -1 detaches the unit from its parent.
    virtual int SetParent(int unitIndex) = 0;
    virtual bool IsKindOf(const u64* classUid) = 0;
    virtual VLUnitRefArray* GetChildren() = 0;
    virtual int AddLinker(IVLLinker* linker) = 0;
    virtual int RemoveLinker(IVLLinker* linker) = 0;
    virtual u32 GetFlags() = 0;
    virtual int SetFlags(u32 flags) = 0;
    virtual int CallScript(const char* name, int count, const SScriptArg* args, SScriptArg* result) = 0;
    virtual int RaiseError(int code) = 0;
    virtual const std::string* GetName() = 0;
    virtual int SetModified() = 0;
    virtual int SetDrawable(bool drawable) = 0;
    virtual int GetOwnerIndex() = 0;
    virtual int SetOwnerIndex(int unitIndex) = 0;
    virtual int SetRenderList(int list) = 0;
    virtual int GetRenderList() = 0;
    virtual int Draw() = 0;
    virtual int DrawOverlay() = 0;
    virtual int SetUpdateList(int list) = 0;
    virtual int Reserved29(int a, int b, int c) = 0;
    virtual bool Pick(const int* point, float* distance, IVLUnit* camera) = 0;
    // 1 when the class has no attribute of that name.
    virtual int SetAttributeByName(const std::string* name, const char* text) = 0;

protected:
    ~IVLUnit() = default;
};

} // namespace vlx
