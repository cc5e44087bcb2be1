/*
 * Turns the names scripts use on unit tables into an attribute entry, an element and a form that
 * says whether the element is read or written as a plain number or plain text. FindKept runs when
 * the header's Find finds nothing in its quick check of the recent sets. It grows the per-class
 * vector on demand and drops a class's names when the factory revision has moved. It then checks
 * the two-slot recent set, then the class's map, and only then asks the factory. A result goes
 * into the map only when Keep pins the Lua string in the registry, because the map is keyed by the
 * string's address.
 */
#include "VLLuaAttributeNames.h"
#include "units/VLPlainNumberWrite.h"
#include "units/VLUnit.h"
#include "units/VLUnitFactory.h"

namespace vlx {

namespace {

// The registry key of the table of kept names.
char kKeptNames = 0;

// The name's attribute and element on the unit, found by the factory.
VLLuaAttributeNames::Resolved Resolve(VLUnitFactory* factory, VLUnit* unit, const char* name)
{
    // The element is left to whatever FindAttributeForScript writes; entry and form stay null and
    // FORM_OTHER unless an entry is found below.
    VLLuaAttributeNames::Resolved resolved{nullptr, 0, VLLuaAttributeNames::FORM_OTHER};
    int attribute = -1;
    factory->FindAttributeForScript(unit, name, &attribute, &resolved.element);
    resolved.entry = factory->AttributeEntryOf(unit, attribute);
    if (!resolved.entry) return resolved;
    if (VLPlainNumberWrite::Takes(resolved.entry, resolved.element)) {
        // The integer or float form is chosen by what the entry stores, so a later plain write
        // knows which type to put.
        resolved.form = VLPlainNumberWrite::StoresFloat(resolved.entry) ? VLLuaAttributeNames::FORM_PLAIN_FLOAT
                                                                          : VLLuaAttributeNames::FORM_PLAIN_INTEGER;
    } else if (VLUnitFactory::LiesAsPlainText(resolved.entry, resolved.element)) {
        resolved.form = VLLuaAttributeNames::FORM_PLAIN_TEXT;
    }
    return resolved;
}

} // namespace

VLLuaAttributeNames::Resolved VLLuaAttributeNames::FindKept(lua_State* L, int keyPosition, const char* name,
                                                             VLUnit* unit, int classIndex, u64 revision, bool cached)
{
    VLUnitFactory* factory = VLUnitFactory::Instance();
    // A missing factory, unit or name gives the empty result without touching any class's names.
    if (!factory || !unit || !name) return Resolved{nullptr, 0, FORM_OTHER};
    // Names from an uncached state, or for a negative class index, go to the factory every time
    // and are never stored, as their strings are not pinned by Keep.
    if (!cached || classIndex < 0) return Resolve(factory, unit, name);
    if (static_cast<std::size_t>(classIndex) >= classes_.size()) {
        // Growing to classIndex + 1 (class 5 with 3 classes gives 6) and updating classCount_
        // keeps Find's bounds check in step with the vector.
        classes_.resize(classIndex + 1);
        classCount_ = static_cast<u32>(classes_.size());
    }
    ClassNames& names = classes_[classIndex];
    // A new ClassNames starts at revision ~0, so its first use also lands here; clearing both the
    // map and the recent sets keeps entries from an older revision from being returned.
    if (names.revision != revision) {
        names.names.clear();
        names.recent.fill(Recent{});
        names.revision = revision;
    }
    // RecentSet gives an even index, so set[0] and set[1] are the two ways of this name's set.
    Recent* set = &names.recent[RecentSet(name)];
    // Checked again here because Find skips the recent sets when the revision has moved or
    // classIndex was past classCount_.
    if (set[0].name == name) return set[0].resolved;
    if (set[1].name == name) return set[1].resolved;
    const auto found = names.names.find(name);
    if (found != names.names.end()) {
        // The name seen last goes first; the one before it stays second.
        set[1] = set[0];
        set[0] = {name, found->second};
        return found->second;
    }
    // A freshly resolved name goes only into the map; it enters the recent set on its next lookup,
    // through the map hit above.
    const Resolved resolved = Resolve(factory, unit, name);
    // When Keep fails because the table is full, the name is not stored and is resolved by the
    // factory on every later call.
    if (Keep(L, keyPosition)) names.names.emplace(name, resolved);
    return resolved;
}

bool VLLuaAttributeNames::Keep(lua_State* L, int keyPosition)
{
    // The address of kKeptNames, pushed as light userdata, is a registry key that no other code
    // can produce.
    lua_pushlightuserdata(L, &kKeptNames);
    lua_rawget(L, LUA_REGISTRYINDEX);
    // The table is created on first use, stored in the registry and left on the stack in the same
    // place as a found one.
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushlightuserdata(L, &kKeptNames);
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    lua_pushvalue(L, keyPosition);
    lua_rawget(L, -2);
    // A string already in the table counts as kept without using up any of kMaxKept.
    bool kept = !lua_isnil(L, -1);
    lua_pop(L, 1);
    // Once kMaxKept strings are pinned, new ones are refused and the caller does not cache them.
    if (!kept && kept_ < kMaxKept) {
        lua_pushvalue(L, keyPosition);
        lua_pushboolean(L, 1);
        lua_rawset(L, -3);
        ++kept_;
        kept = true;
    }
    // Pops the kept-names table, so the stack is left as it was on entry.
    lua_pop(L, 1);
    return kept;
}

void VLLuaAttributeNames::Clear()
{
    // With classCount_ at zero, Find sends every lookup to FindKept, and resetting kept_ lets the
    // next state's table fill to kMaxKept again.
    classes_.clear();
    classCount_ = 0;
    kept_ = 0;
}

} // namespace vlx
