// The factory's side of scripts: attributes reached by name from unit
// tables, and the script states units and classes run their events in.
#include <cctype>
#include <cstring>
#include <memory>
#include "VLAttributeLuaValue.h"
#include "VLAttributeManipulator.h"
#include "VLLocalManipulator.h"
#include "VLUnit.h"
#include "VLUnitFactory.h"
#include "VLUnitFactoryLibrary.h"
#include "VLUnitScriptBinding.h"
#include "VLUnitWatch.h"
#include "core/HostCore.h"
#include "core/VLCore.h"
#include "files/VLSerialize.h"
#include "vlx/IVLLog.h"
#include "vlx/IVLLua.h"
#include "vlx/IVLSerialize.h"
#include "vlx/ScriptCall.h"

namespace vlx {

namespace {

// Whether the script name reaches the registered name; its element number.
bool MatchScriptName(const std::string& registered, bool isEnum, const char* name, int* element)
{
    size_t i = 0;
    while (name[i] && name[i] != '_' && i < registered.size() && name[i] == registered[i]) ++i;
    const char next = i < registered.size() ? registered[i] : '\0';
    if (!name[i] && (next == '\0' || next == '@')) {
        *element = 0;
        return true;
    }
    // An enum's sub-names name its values, not elements: the base name and
    // every sub-name reach the one value.
    if (next == '~' && isEnum) {
        *element = 0;
        return true;
    }
    if (name[i] != '_' || next != '~') return false;
    const char* wanted = name + i + 1;
    int position = 0;
    size_t start = i + 1;
    while (start <= registered.size()) {
        size_t end = registered.find_first_of("~@", start);
        if (end == std::string::npos) end = registered.size();
        if (registered.compare(start, end - start, wanted) == 0) {
            *element = position;
            return true;
        }
        if (end >= registered.size() || registered[end] != '~') break;
        start = end + 1;
        ++position;
    }
    return false;
}

} // namespace

int VLUnitFactory::GetFunctions(const LuaFunctionDef** out)
{
    *out = VLUnitFactoryLibrary::kFunctions;
    return 0;
}

int VLUnitFactory::GetConstants(const SLuaClassConstant** out)
{
    *out = VLUnitFactoryLibrary::kConstants;
    return 0;
}

void VLUnitFactory::ForgetUnitName(VLUnit* unit) { NameMapRemove(*unit->GetName(), unit->GetIndex()); }

int VLUnitFactory::FindAttributeForScript(VLUnit* unit, const char* name, int* attributeIndex, int* element)
{
    SUnitClassEntry* cls = unit && name ? GetClass(unit->GetClassIndex()) : nullptr;
    if (!cls) return 1;
    for (size_t i = 0; i < cls->attributes.size(); ++i) {
        const SAttributeEntry& entry = cls->attributes[i];
        if (!entry.scriptVisible) continue;
        int found = 0;
        if (!MatchScriptName(entry.name, entry.type == ATTRIBUTE_ENUM, name, &found)) continue;
        currentElement_ = found;
        *attributeIndex = static_cast<int>(i);
        *element = found;
        return 0;
    }
    return 1;
}

// An attribute object reads its attribute's first element, as it writes it:
// of a flags attribute, bit 0, whatever bit a script last named.
int VLUnitFactory::PushAttributeValue(lua_State* L, VLUnit* unit, int attributeIndex)
{
    return PushAttributeElement(L, unit, attributeIndex, 0);
}

SAttributeEntry* VLUnitFactory::AttributeEntryOf(VLUnit* unit, int attributeIndex)
{
    SUnitClassEntry* cls = unit ? GetClass(unit->GetClassIndex()) : nullptr;
    if (!cls || attributeIndex < 0 || attributeIndex >= static_cast<s32>(cls->attributes.size())) return nullptr;
    return &cls->attributes[static_cast<std::size_t>(attributeIndex)];
}

int VLUnitFactory::PushAttributeElement(lua_State* L, VLUnit* unit, int attributeIndex, int element)
{
    SAttributeEntry* entry = AttributeEntryOf(unit, attributeIndex);
    return entry ? PushAttributeEntry(L, unit, entry, element) : 1;
}

int VLUnitFactory::PushAttributeEntry(lua_State* L, VLUnit* unit, SAttributeEntry* entry, int element)
{
    IVLLua* lua = ScriptBinding();
    if (!lua) return 1;
    currentElement_ = element;
    if (entry->getter) {
        std::string text;
        entry->getter(ChangeTarget(unit, entry), &text);
        lua->PushString(L, text.c_str());
        return 0;
    }
    if (entry->beforeSave) entry->beforeSave(ChangeTarget(unit, entry));
    void* value = nullptr;
    if (GetValuePointer(entry, unit, &value) != 0 || !value) {
        lua->PushNil(L);
        return 0;
    }
    void* target = nullptr;
    if (!PlainElement(entry, value, element, &target)) {
        VLLocalManipulator m(unit->GetIndexValue(), entry);
        if (m) target = m->GetElement(value, element);
    }
    if (!target) {
        lua->PushNil(L);
        return 0;
    }
    return VLAttributeLuaValue::Push(lua, L, entry, target, element, unit->GetIndexValue());
}

int VLUnitFactory::SetAttributeFromLuaByIndex(lua_State* L, VLUnit* unit, int attributeIndex)
{
    SUnitClassEntry* cls = unit ? GetClass(unit->GetClassIndex()) : nullptr;
    if (!cls || attributeIndex < 0 || attributeIndex >= static_cast<s32>(cls->attributes.size())) return 1;
    return WriteAttributeElement(L, unit, attributeIndex, 0, cls->attributes[attributeIndex].name.c_str());
}

// ---------------------------------------------------------------- states

int VLUnitFactory::BuildClassScriptState(int classIndex, lua_State** out, VLUnit* owner)
{
    *out = nullptr;
    VLUnitScriptBinding* lua = VLUnitScriptBinding::Instance();
    if (!lua) return 0;
    std::vector<const SUnitClassEntry*> chain;
    for (const SUnitClassEntry* cls = GetClass(classIndex); cls && chain.size() < classes_.size();
         cls = GetClass(cls->parentIndex)) {
        if (!cls->script.empty()) chain.push_back(cls);
    }
    // A class's shared state has no unit to follow.
    const std::unique_ptr<VLUnitWatch> watch = owner ? std::make_unique<VLUnitWatch>(owner) : nullptr;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (watch && !watch->IsOpen()) break;
        if (!*out) {
            std::string path = (*it)->script;
            if (IVLSerialize* serialize = HostQuery<IVLSerialize>()) serialize->GetAbsolutePath(-1, (*it)->script, &path);
            lua->LoadScript(path, out, owner, nullptr, false);
        } else {
            lua->ExecuteFileFor(*out, (*it)->script.c_str(), -1, owner);
        }
    }
    return 0;
}

// A script's main chunk may close its unit (self.Enabled = false on a unit
// that closes on its deactivation): no further script runs for it, and the
// state made has no unit to go to.
int VLUnitFactory::LoadUnitScriptState(VLUnit* unit)
{
    VLUnitScriptBinding* lua = VLUnitScriptBinding::Instance();
    if (!lua || !unit->IsActive() || unit->IsHidden()) return 0;
    CloseUnitScriptState(unit);
    const VLUnitWatch watch(unit);
    lua_State* state = RunUnitScripts(lua, unit, watch);
    if (!watch.IsOpen()) {
        if (state) lua->CloseState(state);
        return 0;
    }
    unit->SetScriptState(state);
    return 0;
}

lua_State* VLUnitFactory::RunUnitScripts(VLUnitScriptBinding* lua, VLUnit* unit, const VLUnitWatch& watch)
{
    const SUnitClassEntry* cls = GetClass(unit->GetClassIndex());
    const bool classScripts = cls && !cls->shareLua && !cls->script.empty();
    lua_State* state = nullptr;
    if (unit->ScriptPath().empty()) {
        if (!classScripts) return nullptr;
        std::string path = cls->script;
        if (IVLSerialize* serialize = HostQuery<IVLSerialize>()) serialize->GetAbsolutePath(-1, cls->script, &path);
        lua->LoadScript(path, &state, unit, unit, false);
        return state;
    }
    if (classScripts) BuildClassScriptState(unit->GetClassIndex(), &state, unit);
    if (!watch.IsOpen()) return state;
    if (state) {
        lua->SetSelf(state, unit->GetIndex());
        lua->ExecuteFileFor(state, unit->ScriptPath().c_str(), unit->GetIndex(), unit);
    } else {
        lua->LoadScript(unit->ScriptPath(), &state, unit, unit, false);
    }
    return state;
}

int VLUnitFactory::CloseUnitScriptState(VLUnit* unit)
{
    lua_State* state = unit->ScriptState();
    if (!state) return 0;
    unit->SetScriptState(nullptr);
    if (VLUnitScriptBinding* lua = VLUnitScriptBinding::Instance()) lua->CloseState(state);
    return 0;
}

void VLUnitFactory::CreateAllClassSharedStates()
{
    for (size_t i = 0; i < classes_.size(); ++i) {
        if (classes_[i].sharedScriptState) {
            if (VLUnitScriptBinding* lua = VLUnitScriptBinding::Instance()) lua->CloseState(classes_[i].sharedScriptState);
            classes_[i].sharedScriptState = nullptr;
        }
        lua_State* state = nullptr;
        BuildClassScriptState(static_cast<int>(i), &state, nullptr);
        classes_[i].sharedScriptState = state;
    }
}

void VLUnitFactory::FreeAllClassSharedStates()
{
    VLUnitScriptBinding* lua = VLUnitScriptBinding::Instance();
    for (std::size_t i = 0; i < classes_.size(); ++i) {
        lua_State* state = classes_[i].sharedScriptState;
        classes_[i].sharedScriptState = nullptr;
        if (state && lua) lua->CloseState(state);
    }
}

void VLUnitFactory::CallClassEvent(const char* name)
{
    IVLLua* lua = ScriptBinding();
    if (!lua) return;
    for (size_t i = 0; i < classes_.size(); ++i) {
        lua_State* state = nullptr;
        if (GetClassData(static_cast<int>(i), &state) != 0) continue;
        ScriptCall call(state, nullptr, name, true);
        call.classIndex = static_cast<int>(i);
        lua->CallUnitFunction(&call);
    }
}

// ---------------------------------------------------------------- includes

int VLUnitFactory::ProcessIncludes()
{
    ParentIncludes(LoadIncludes());
    return 0;
}

// The pending includes are taken first: a file queued while these load (or
// while the load that follows starts its units) waits for the next AfterLoad,
// which a main load runs at once.
std::vector<VLUnitFactory::IncludedFile> VLUnitFactory::LoadIncludes()
{
    std::vector<PendingInclude> pending;
    pending.swap(pendingIncludes_);
    std::vector<IncludedFile> loaded;
    VLSerialize* serialize = VLSerialize::Instance();
    VLCore* core = VLCore::Instance();
    VLUnitScriptBinding* lua = VLUnitScriptBinding::Instance();
    if (!serialize || !core) return loaded;
    for (PendingInclude& include : pending) {
        std::string path = include.path;
        if (serialize->IsXML()) {
            const size_t dot = path.rfind('.');
            const size_t slash = path.find_last_of("\\/");
            if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path = path.substr(0, dot + 1) + "xvlx";
        }
        if (!EnterInclusion(include.includer, path)) continue;
        includeLoading_ = true;
        serialize->PushState();
        const s32 last = units_.Tail();
        const int result = core->LoadProject(path, 1);
        serialize->PopState();
        includeLoading_ = false;
        if (result != 0) {
            if (lua) lua->ReportScriptError(include.scriptFile.c_str(), include.scriptLine, ("Can't open " + path).c_str());
            continue;
        }
        IncludedFile file;
        file.include = include;
        for (s32 slot = last == -1 ? units_.Head() : units_.NextOf(last); slot != -1; slot = units_.NextOf(slot))
            file.units.push_back(slot);
        loaded.push_back(std::move(file));
    }
    return loaded;
}

// A file that includes itself, directly or through others, would load again
// at every round of the load's includes, without end. A file that never took
// part in an inclusion cannot have led to this one: a chain of new files is
// checked in a step for each.
bool VLUnitFactory::EnterInclusion(const std::string& includer, const std::string& path)
{
    const auto key = [](std::string file) {
        VLSerialize::NormalisePath(&file);
        for (char& c : file) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return file;
    };
    const std::string target = key(path);
    if (includer.empty()) {
        InclusionFile(target);
        return true;
    }
    const int from = InclusionFile(key(includer));
    const auto known = inclusionFiles_.find(target);
    if (known != inclusionFiles_.end() && LedToInclusion(known->second, from)) {
        Log("Units: " + path + " includes itself; the inclusion is refused", VL_LOG_ERROR);
        return false;
    }
    const int to = InclusionFile(target);
    includedBy_[static_cast<std::size_t>(to)].emplace_back(from, ++inclusionCount_);
    includer_[static_cast<std::size_t>(from)] = true;
    return true;
}

int VLUnitFactory::InclusionFile(const std::string& key)
{
    const auto entry = inclusionFiles_.emplace(key, static_cast<int>(includedBy_.size()));
    if (entry.second) {
        includedBy_.emplace_back();
        includer_.push_back(false);
    }
    return entry.first->second;
}

// Walks up from the includer through the inclusions that came before the one
// walked last; a file met again is walked again only when reached through a
// later inclusion than before, which lets it reach more. A file that never
// included another is met only as the includer itself: a file that many files
// of a long chain include is checked in a step each time.
bool VLUnitFactory::LedToInclusion(int file, int includer) const
{
    if (!includer_[static_cast<std::size_t>(file)]) return file == includer;
    std::unordered_map<int, u64> reached;
    std::vector<std::pair<int, u64>> stack{{includer, ~u64(0)}};
    while (!stack.empty()) {
        const auto [at, before] = stack.back();
        stack.pop_back();
        if (at == file) return true;
        for (const auto& [by, number] : includedBy_[static_cast<std::size_t>(at)]) {
            if (number >= before) break;
            u64& best = reached[by];
            if (best >= number) continue;
            best = number;
            stack.emplace_back(by, number);
        }
    }
    return false;
}

void VLUnitFactory::ParentIncludes(const std::vector<IncludedFile>& loaded)
{
    VLUnitScriptBinding* lua = VLUnitScriptBinding::Instance();
    for (const IncludedFile& file : loaded) {
        const PendingInclude& include = file.include;
        if (include.parentName.empty()) continue;
        IVLUnit* parent = nullptr;
        if (FindUnit(include.parentName.c_str(), nullptr, &parent) != 0 || !parent) {
            if (lua)
                lua->ReportScriptError(include.scriptFile.c_str(), include.scriptLine,
                                       ("VLUnitFactory.include: " + include.parentName + " : unknown unit").c_str());
            continue;
        }
        VLUnit* held = GetUnitObject(parent->GetIndex());
        if (!held) continue;
        const VLUnitWatch watch(held);
        for (s32 slot : file.units) {
            // A unit's start under the parent runs scripts, which may close that parent.
            if (!watch.IsOpen() || held->IsClosing()) break;
            VLUnit* unit = units_.At(slot);
            if (unit && unit != held && unit->GetParent() == -1) unit->SetParent(held->GetIndex());
        }
    }
}

} // namespace vlx
