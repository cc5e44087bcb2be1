#pragma once
// A script's write of a number that lies in its unit as a plain array of
// 4-byte elements, writable, with no getter and no value callback: the most
// common write, done inline where the script's metamethod runs.
#include <cstddef>
#include <vector>
#include <lua.hpp>
#include "VLAttributeLuaValue.h"
#include "VLMemoryOwnerScope.h"
#include "VLUnit.h"
#include "VLUnitChangeTarget.h"
#include "VLUnitFactory.h"
#include "VLUnitWatch.h"
#include "core/HostEventFilter.h"
#include "vlx/IVLLua.h"
#include "vlx/VLScriptNumber.h"

namespace vlx {

class VLPlainNumberWrite {
public:
    // Whether Write takes the element of the entry.
    static bool Takes(const SAttributeEntry* entry, int element)
    {
        if (entry->readOnly || entry->getter || entry->kind != ATTRIBUTE_IN_UNIT || entry->onChangedValue ||
            element < 0 || static_cast<u32>(element) >= entry->count)
            return false;
        switch (entry->type) {
        case ATTRIBUTE_U32:
        case ATTRIBUTE_ENUM:
        case ATTRIBUTE_S32:
        case ATTRIBUTE_F32:
        case ATTRIBUTE_F32_ROTATION: return true;
        default: return false;
        }
    }

    // Whether the element of an entry Write takes holds a float, rather than a 32-bit integer.
    static bool StoresFloat(const SAttributeEntry* entry)
    {
        return entry->type == ATTRIBUTE_F32 || entry->type == ATTRIBUTE_F32_ROTATION;
    }

    // VLUnitFactory::WriteAttributeEntry for an entry and element it Takes,
    // with a script binding of the units, asFloat StoresFloat(entry): the
    // same reports, the same change callback and the same notice to the
    // host, in the same order.
    static void Write(VLUnitFactory* factory, lua_State* L, VLUnit* unit, const SAttributeEntry* entry, int element,
                      const char* label, bool asFloat)
    {
        factory->NoteCurrentElement(element);
        // Lua reads 0 from all that is neither a number nor a text it takes
        // as one, the only values reported: the type is looked at only then.
        const double number = lua_tonumber(L, 3);
        if (number == 0) {
            if (IVLLua* lua = VLUnitFactory::ScriptBinding()) VLAttributeLuaValue::ReportNotNumber(lua, L, entry, label);
        }
        VLMemoryOwnerScope owner(unit->GetIndexValue());
        const VLUnitWatch watch(unit);
        u8* at = reinterpret_cast<u8*>(unit) + entry->offset + std::size_t{4} * static_cast<std::size_t>(element);
        if (asFloat) {
            *reinterpret_cast<float*>(at) = static_cast<float>(number);
        } else {
            *reinterpret_cast<s32*>(at) = TruncateToInt(number);
        }
        Notify(unit, entry, factory->SkipsUnchanged());
        // The change may have closed the unit (Enabled or Parent of a unit
        // that closes on its deactivation).
        if (HostEventFilter::Hears(VL_HOST_UNIT_STATE) && watch.IsOpen()) unit->NotifyHostChanged();
    }

private:
    // The change callback of an attribute lying in the unit, without a value
    // callback.
    static void Notify(VLUnit* unit, const SAttributeEntry* entry, bool skipUnchanged)
    {
        if (!entry->onChanged) return;
        if (skipUnchanged) {
            const std::vector<bool>& changed = unit->ChangedAttributes();
            const std::size_t bit = static_cast<std::size_t>(entry->index);
            if (bit < changed.size() && !changed[bit]) return;
        }
        VLUnit* previous = VLUnitChangeTarget::Set(unit);
        entry->onChanged(unit->UnknownFace());
        VLUnitChangeTarget::Set(previous);
    }
};

} // namespace vlx
