#pragma once
#include "IVLUnknown.h"
#include "VLIds.h"
#include "VLTypes.h"

struct lua_State;

namespace vlx {

class IVLUnit;
class IVLUnitFactoryListener;
class IVLUnitIterator;
class IVLUnitRef;
struct SAttributeInfos;
struct SFindUnit;
struct SUnitClassInfos;

// The unit factory: classes, attributes and units.
class IVLUnitFactory : public virtual IVLUnknown {
public:
    static constexpr u64 IID = VLID_IVLUnitFactory;

    // Class index, -1 when none.
    virtual int FindClassByUid(const u64* uid) = 0;
    virtual int FindClassByName(const char* name) = 0;
    // 3 when the class UID is 0.
    virtual int RegisterClass(const SUnitClassInfos* infos, int* classIndex) = 0;
    virtual int RegisterAttribute(const SAttributeInfos* infos) = 0;
    virtual int UpdateAttribute(const SAttributeInfos* infos) = 0;
    // Null when the index names no unit.
    virtual IVLUnit* GetUnit(int unitIndex) = 0;
    // 4 when no unit bears the name (and is of the class, when given).
    virtual int FindUnit(const char* name, const char* className, IVLUnit** out) = 0;
    virtual IVLUnit* GetUnitFromUID(const u64* uid) = 0;
    virtual int FindFirstUnit(SFindUnit* search, IVLUnit** out) = 0;
    virtual int FindNextUnit(SFindUnit* search, IVLUnit** out) = 0;
    virtual int FindClose(SFindUnit* search) = 0;
    // 0x50000 for a bad class index.
    virtual int CreateUnit(int classIndex, IVLUnit** out) = 0;
    virtual int CreateHiddenUnit(int classIndex, IVLUnit** out) = 0;
    virtual int GetScriptState(IVLUnknown* unit, lua_State** state, bool* shared) = 0;
    virtual int GetClassData(int classIndex, lua_State** state) = 0;
    virtual IVLUnitRef* CreateUnitRef(int ownerIndex, const u64* attributeUid) = 0;
    virtual int AddListener(IVLUnitFactoryListener* listener) = 0;
    virtual int RemoveListener(IVLUnitFactoryListener* listener) = 0;
    virtual IVLUnit* DuplicateUnit(IVLUnknown* unit) = 0;
    virtual int GetSelectedUnitIndex() = 0;
    virtual int SelectUnit(int unitIndex) = 0;
    virtual bool IsUnitIndexValid(int unitIndex) = 0;
    virtual IVLUnitIterator* CreateUnitIterator() = 0;
    virtual IVLUnitIterator* CreateRootIterator() = 0;
    virtual bool IsLoading() = 0;

protected:
    virtual ~IVLUnitFactory() = default;
};

} // namespace vlx
