/*
 * Adds the typed parameters of a script-registered class after LuaEvent's Event and Wait
 * parameters. SetClass builds them from the manager's class descriptors, giving unit parameters
 * references and coordinate groups a helper node (integer X,Y as 2D, float X,Y,Z as 3D). Setting a
 * coordinate moves its node, and ReadHelper copies a node's position back into the coordinates.
 * Load reads a class name and stored parameters matched by name; under an unknown class they are
 * kept aside in kept_ and written back unchanged by Save. Unit targets are stored as UIDs and come
 * back as pending references.
 */
#include "VLCutsceneEventLuaEventCustom.h"
#include "VLCutscene.h"
#include "VLCutsceneEventManager.h"
#include "VLCutsceneInterface.h"
#include "VLCutsceneNode.h"
#include "VLCutsceneReader.h"
#include "VLCutsceneWriter.h"
#include "vlx/IVLLog.h"
#include "vlx/IVLUnit.h"
#include "vlx/IVLUnitRef.h"

namespace vlx {

namespace {

constexpr u32 kCustomVersion = 0x10001;
// Own parameters start at this index, after Event and Wait.
constexpr int kLuaEventParamCount = VLCutsceneEvent::kBaseParamCount + 2;

void LogWarning(const std::string& text)
{
    if (IVLLog* log = CutsceneLog()) log->Write(text.c_str(), 1, 0);
}

bool IsFloatType(VLCutsceneParamType type) { return type == CUTSCENE_PARAM_FLOAT || type == CUTSCENE_PARAM_TIME; }

bool IsTextType(VLCutsceneParamType type)
{
    return type == CUTSCENE_PARAM_STRING || type == CUTSCENE_PARAM_TEXT || type == CUTSCENE_PARAM_PATH;
}

// Zero stands for no target in the stored form; TakeStored leaves a reference empty when it meets
// 0.
u64 UidOf(IVLUnitRef* ref) { return ref && ref->GetTargetIndex() != -1 ? *ref->GetTargetUid() : 0; }

} // namespace

VLCutsceneEventLuaEventCustom::~VLCutsceneEventLuaEventCustom() { ClearParams(); }

void VLCutsceneEventLuaEventCustom::ClearParams()
{
    // Each reference is released before the vectors are cleared; nodes_ goes too, since its
    // entries hold indices into params_.
    for (VLCutsceneCustomParam& param : params_) {
        if (param.reference) param.reference->Release();
        for (IVLUnitRef* ref : param.units) ref->Release();
    }
    params_.clear();
    nodes_.clear();
}

int VLCutsceneEventLuaEventCustom::GetParamCount() { return kLuaEventParamCount + static_cast<int>(params_.size()); }

VLCutsceneCustomParam* VLCutsceneEventLuaEventCustom::Own(int index)
{
    // Example: index kLuaEventParamCount + 1 maps to params_[1]; anything outside params_ gives
    // null.
    const int own = index - kLuaEventParamCount;
    return own >= 0 && own < static_cast<int>(params_.size()) ? &params_[own] : nullptr;
}

const VLCutsceneEventParam* VLCutsceneEventLuaEventCustom::GetParamInfo(int index)
{
    if (index < kLuaEventParamCount) return VLCutsceneEventLuaEvent::GetParamInfo(index);
    VLCutsceneCustomParam* param = Own(index);
    return param ? &param->info : nullptr;
}

int VLCutsceneEventLuaEventCustom::GetParam(int index, VLCutsceneParamValue* out)
{
    if (index < kLuaEventParamCount) return VLCutsceneEventLuaEvent::GetParam(index, out);
    VLCutsceneCustomParam* param = Own(index);
    if (!param) return 1;
    // A unit parameter is reported as its target index, or -1 when it has no reference.
    if (param->info.type == CUTSCENE_PARAM_UNIT) {
        out->type = CUTSCENE_PARAM_INTEGER;
        out->integer = param->reference ? param->reference->GetTargetIndex() : -1;
        return 0;
    }
    if (param->info.type == CUTSCENE_PARAM_UNIT_LIST) {
        // scratch_ keeps the index array alive after return; out->units stays valid until the next
        // unit-list read.
        scratch_.clear();
        for (IVLUnitRef* ref : param->units) scratch_.push_back(ref->GetTargetIndex());
        out->type = CUTSCENE_PARAM_UNIT_LIST;
        out->integer = static_cast<s32>(scratch_.size());
        out->units = scratch_.data();
        return 0;
    }
    // Other parameters report by the kind of value they hold, so a colour comes out as an integer
    // and a path as a string.
    switch (param->value.Kind()) {
    case CUTSCENE_VALUE_FLOAT:
        out->type = CUTSCENE_PARAM_FLOAT;
        out->number = param->value.Float();
        break;
    case CUTSCENE_VALUE_STRING:
        out->type = CUTSCENE_PARAM_STRING;
        out->text = param->value.Text().c_str();
        break;
    default:
        out->type = CUTSCENE_PARAM_INTEGER;
        out->integer = param->value.Integer();
        break;
    }
    return 0;
}

int VLCutsceneEventLuaEventCustom::SetParam(int index, const VLCutsceneParamValue* value)
{
    if (index < kLuaEventParamCount) return VLCutsceneEventLuaEvent::SetParam(index, value);
    VLCutsceneCustomParam* param = Own(index);
    // An unknown index is ignored and reports 0, unlike GetParam.
    if (!param) return 0;
    switch (param->info.type) {
    case CUTSCENE_PARAM_UNIT:
        if (param->reference) param->reference->SetTargetIndex(value->integer);
        return 0;
    case CUTSCENE_PARAM_UNIT_LIST:
        // A null array clears the list whatever count is given.
        SetUnits(*param, value->units, value->units ? value->integer : 0);
        return 0;
    case CUTSCENE_PARAM_PATH: {
        std::string path = value->text ? value->text : "";
        IVLSerialize* s = CutsceneSerialize();
        std::string relative = path;
        // With a serializer and a timeline unit the path is stored as GetRelativePath returns it
        // for that unit's index; otherwise as given.
        if (s && timelineUnit_) s->GetRelativePath(timelineUnit_->GetIndex(), path, &relative);
        param->value.SetString(relative);
        return 0;
    }
    default:
        break;
    }
    if (param->value.IsInteger()) {
        param->value.SetInteger(value->integer);
        // Only a member whose type matches its node moves it: integers move 2D nodes, floats move
        // 3D ones, so setting Y or Z also moves the point.
        if (param->node != -1 && !nodes_[param->node]->is3D) MoveNode(param->node);
    } else if (param->value.IsFloat()) {
        param->value.SetFloat(value->number);
        if (param->node != -1 && nodes_[param->node]->is3D) MoveNode(param->node);
    } else if (param->value.IsString()) {
        param->value.SetString(value->text ? value->text : "");
    }
    return 0;
}

void VLCutsceneEventLuaEventCustom::SetUnits(VLCutsceneCustomParam& param, const s32* indices, int count)
{
    for (IVLUnitRef* ref : param.units) ref->Release();
    param.units.clear();
    for (int i = 0; i < count; ++i) {
        // A failed NewUnitRef is skipped, so the list can end shorter than count.
        IVLUnitRef* ref = NewUnitRef();
        if (!ref) continue;
        ref->SetTargetIndex(indices[i]);
        param.units.push_back(ref);
    }
}

void VLCutsceneEventLuaEventCustom::SetClass(int luaIndex)
{
    VLCutsceneEventManager* manager = VLCutsceneEventManager::Instance();
    const VLCutsceneLuaClass* luaClass = manager ? manager->LuaClass(luaIndex) : nullptr;
    // An index the manager does not know leaves the event unchanged.
    if (!luaClass) return;
    colour_ = luaClass->colour;
    className_ = luaClass->name;
    luaClassIndex_ = luaIndex;
    // Matches the class index CreateEvent maps back to this Lua class.
    classIndex_ = VLCutsceneEventManager::kBuiltInCount + luaIndex;
    // Rebuilding resets every value to the class defaults and drops old references and nodes.
    ClearParams();
    for (const VLCutsceneLuaParam& descriptor : luaClass->params) {
        VLCutsceneCustomParam param;
        param.info.name = descriptor.name;
        param.info.type = descriptor.type;
        // RegisterParameter makes coordinate groups only of integers (X,Y) or floats (X,Y,Z), so a
        // float start means a 3D node.
        const bool isFloat = descriptor.type == CUTSCENE_PARAM_FLOAT;
        switch (descriptor.type) {
        case CUTSCENE_PARAM_INTEGER:
        case CUTSCENE_PARAM_COLOR:
            param.value.SetInteger(descriptor.defaultValue.Integer());
            break;
        case CUTSCENE_PARAM_FLOAT:
            param.value.SetFloat(descriptor.defaultValue.Float());
            break;
        case CUTSCENE_PARAM_UNIT:
            param.reference = NewUnitRef();
            break;
        case CUTSCENE_PARAM_UNIT_LIST:
            break;
        default:
            param.value.SetString(descriptor.defaultValue.IsString() ? descriptor.defaultValue.Text() : std::string());
            break;
        }
        if (descriptor.pointStart) {
            auto helper = std::make_unique<HelperNode>();
            if (helper->node.Create(isFloat)) {
                // The index this parameter will get, since it is pushed after the node.
                helper->param = static_cast<int>(params_.size());
                helper->is3D = isFloat;
                helper->node.SetOwner(timelineUnit_ ? timelineUnit_->GetIndex() : -1);
                if (VLCutsceneNode* node = helper->node.Node()) node->SetParamIndex(helper->param);
                nodes_.push_back(std::move(helper));
                param.node = static_cast<int>(nodes_.size()) - 1;
            }
        } else if (descriptor.pointMember && !nodes_.empty()) {
            // Later members of a group join the most recently created node.
            param.node = static_cast<int>(nodes_.size()) - 1;
        }
        params_.push_back(std::move(param));
    }
    // Outside loading, the new nodes' positions are read into the coordinates; while loading, Load
    // pushes the stored coordinates into the nodes instead.
    if (timeline_ && !timeline_->IsLoading())
        for (std::size_t n = 0; n < nodes_.size(); ++n) ReadHelper(static_cast<int>(n));
}

// The first helper node's index, or -1 with none.
int VLCutsceneEventLuaEventCustom::GetHelperUnit() { return nodes_.empty() ? -1 : nodes_[0]->node.Index(); }

int VLCutsceneEventLuaEventCustom::GetHelperUnits(std::vector<int>* out)
{
    out->clear();
    for (const auto& helper : nodes_) out->push_back(helper->node.Index());
    return 0;
}

int VLCutsceneEventLuaEventCustom::ReadHelper(int n)
{
    if (n < 0 || n >= static_cast<int>(nodes_.size())) return 0;
    const HelperNode& helper = *nodes_[n];
    const std::size_t p = static_cast<std::size_t>(helper.param);
    if (!helper.is3D) {
        s32 x = 0, y = 0;
        // The bound check needs both X and Y; example: a 2D point starting at params_[2] writes
        // params_[2] and params_[3].
        if (!helper.node.Position2D(&x, &y) || p + 1 >= params_.size()) return 0;
        params_[p].value.SetInteger(x);
        params_[p + 1].value.SetInteger(y);
        return 0;
    }
    VLVector3 position;
    if (!helper.node.Position3D(&position) || p + 2 >= params_.size()) return 0;
    params_[p].value.SetFloat(position.x);
    params_[p + 1].value.SetFloat(position.y);
    params_[p + 2].value.SetFloat(position.z);
    return 0;
}

// The reverse of ReadHelper: pushes the coordinate values into the node.
void VLCutsceneEventLuaEventCustom::MoveNode(int n)
{
    const HelperNode& helper = *nodes_[n];
    const std::size_t p = static_cast<std::size_t>(helper.param);
    if (!helper.is3D) {
        if (p + 1 >= params_.size()) return;
        nodes_[n]->node.Move2D(params_[p].value.Integer(), params_[p + 1].value.Integer());
        return;
    }
    if (p + 2 >= params_.size()) return;
    nodes_[n]->node.Move3D({params_[p].value.Float(), params_[p + 1].value.Float(), params_[p + 2].value.Float()});
}

int VLCutsceneEventLuaEventCustom::CopyFrom(IVLCutsceneEvent& source)
{
    VLCutsceneEventLuaEvent::CopyFrom(source);
    auto& other = static_cast<VLCutsceneEventLuaEventCustom&>(source);
    // SetClass rebuilds the parameters to defaults before the source's values are copied over them
    // by position.
    if (other.luaClassIndex_ != -1) SetClass(other.luaClassIndex_);
    // Copied even for a classless source, so the kind name and the saved class name follow it.
    className_ = other.className_;
    for (std::size_t i = 0; i < params_.size() && i < other.params_.size(); ++i) {
        VLCutsceneCustomParam& param = params_[i];
        const VLCutsceneCustomParam& from = other.params_[i];
        param.value = from.value;
        std::vector<s32> targets;
        for (IVLUnitRef* ref : from.units) targets.push_back(ref->GetTargetIndex());
        // Unit lists are copied only when the source has entries; otherwise the rebuilt empty list
        // stays.
        if (!from.units.empty()) SetUnits(param, targets.data(), static_cast<int>(targets.size()));
        if (param.reference && from.reference) param.reference->SetTargetIndex(from.reference->GetTargetIndex());
    }
    kept_ = other.kept_;
    // Moves every node to the copied coordinates.
    for (std::size_t n = 0; n < nodes_.size(); ++n) MoveNode(static_cast<int>(n));
    return 0;
}

// ---------------------------------------------------------------- stored form

VLCutsceneStoredParam VLCutsceneEventLuaEventCustom::Stored(const VLCutsceneCustomParam& param) const
{
    VLCutsceneStoredParam stored;
    stored.info = param.info;
    stored.value = param.value;
    // A single unit contributes one UID, a list one per entry.
    if (param.reference) stored.uids.push_back(UidOf(param.reference));
    for (IVLUnitRef* ref : param.units) stored.uids.push_back(UidOf(ref));
    return stored;
}

std::vector<VLCutsceneStoredParam> VLCutsceneEventLuaEventCustom::AllStored() const
{
    std::vector<VLCutsceneStoredParam> all;
    for (const VLCutsceneCustomParam& param : params_) all.push_back(Stored(param));
    all.insert(all.end(), kept_.begin(), kept_.end());
    return all;
}

void VLCutsceneEventLuaEventCustom::TakeStored(VLCutsceneStoredParam stored)
{
    VLCutsceneCustomParam* param = nullptr;
    if (luaClassIndex_ == -1) {
        kept_.push_back(std::move(stored));
        return;
    }
    // Matched by name; with two parameters of one name the last one wins.
    for (VLCutsceneCustomParam& own : params_)
        if (own.info.name == stored.info.name) param = &own;
    if (!param) {
        // The class dropped the parameter: it goes with the next save, so
        // later loads no longer meet it.
        LogWarning(stored.info.name + " is an unknown cutscene custom event parameter.");
        return;
    }
    // Chosen by the stored type; a stored unit UID whose parameter has no reference is dropped.
    switch (stored.info.type) {
    case CUTSCENE_PARAM_UNIT:
        if (param->reference && !stored.uids.empty() && stored.uids[0] != 0)
            param->reference->SetPending(-1, stored.uids[0]);
        break;
    case CUTSCENE_PARAM_UNIT_LIST:
        for (IVLUnitRef* ref : param->units) ref->Release();
        param->units.clear();
        for (u64 uid : stored.uids) {
            IVLUnitRef* ref = NewUnitRef();
            if (!ref) continue;
            if (uid != 0) ref->SetPending(-1, uid);
            param->units.push_back(ref);
        }
        break;
    default:
        param->value = stored.value;
        break;
    }
}

int VLCutsceneEventLuaEventCustom::Load(VLCutsceneReader* in)
{
    VLCutsceneEventLuaEvent::Load(in);
    // Cleared so a reload does not pile up parameters kept aside by an earlier one.
    kept_.clear();
    if (in->IsXml())
        LoadCustomXml(in);
    else
        LoadCustomBinary(in);
    // Pushes the loaded coordinates into the helper nodes.
    for (std::size_t n = 0; n < nodes_.size(); ++n) MoveNode(static_cast<int>(n));
    return 0;
}

void VLCutsceneEventLuaEventCustom::TakeClass(const std::string& name)
{
    VLCutsceneEventManager* manager = VLCutsceneEventManager::Instance();
    const int luaIndex = manager ? manager->FindLuaClass(name) : -1;
    if (luaIndex != -1) {
        SetClass(luaIndex);
        return;
    }
    LogWarning(name + " is an unknown timeline custom event class.");
    // The name is kept, so GetKindName and the next save still carry the unknown class.
    ClearParams();
    luaClassIndex_ = -1;
    classIndex_ = -1;
    className_ = name;
}

void VLCutsceneEventLuaEventCustom::LoadCustomBinary(VLCutsceneReader* in)
{
    // The custom record's version is read and not used.
    in->U32();
    std::string name;
    in->String(&name);
    if (in->Failed()) return;
    TakeClass(name);
    // Layout per parameter: name, type, then a float, string, UID, count plus UIDs, or integer
    // depending on the type.
    const u32 count = in->U32();
    for (u32 i = 0; i < count && !in->Failed(); ++i) {
        VLCutsceneStoredParam stored;
        in->String(&stored.info.name);
        stored.info.type = static_cast<VLCutsceneParamType>(in->U32());
        if (IsFloatType(stored.info.type)) {
            stored.value.SetFloat(in->F32());
        } else if (IsTextType(stored.info.type)) {
            std::string text;
            in->String(&text);
            stored.value.SetString(text);
        } else if (stored.info.type == CUTSCENE_PARAM_UNIT) {
            stored.uids.push_back(in->U64());
        } else if (stored.info.type == CUTSCENE_PARAM_UNIT_LIST) {
            const u32 n = in->U32();
            for (u32 k = 0; k < n && !in->Failed(); ++k) stored.uids.push_back(in->U64());
        } else {
            stored.value.SetInteger(static_cast<s32>(in->U32()));
        }
        // A parameter whose read failed is dropped.
        if (!in->Failed()) TakeStored(std::move(stored));
    }
}

void VLCutsceneEventLuaEventCustom::LoadCustomXml(VLCutsceneReader* in)
{
    IVLSerialize* s = in->Serialize();
    VLXmlElement* custom = in->Element();
    if (!custom) return;
    std::string name;
    s->GetAttributeString(&name, custom, "Name");
    TakeClass(name);
    const s32 count = s->GetAttributeInt(custom, "NbParams");
    VLXmlElement* p = s->FirstChildElement(custom);
    // Bounded both by NbParams and by the child elements present.
    for (s32 i = 0; i < count && p; ++i, p = s->NextSiblingElement(p)) {
        VLCutsceneStoredParam stored;
        s->GetAttributeString(&stored.info.name, p, "Name");
        stored.info.type = static_cast<VLCutsceneParamType>(s->GetAttributeInt(p, "Type"));
        if (IsFloatType(stored.info.type)) {
            stored.value.SetFloat(s->GetAttributeFloat(p, "Value"));
        } else if (IsTextType(stored.info.type)) {
            std::string text;
            s->GetAttributeString(&text, p, "Value");
            stored.value.SetString(text);
        } else if (stored.info.type == CUTSCENE_PARAM_UNIT) {
            stored.uids.push_back(s->GetAttributeId(p, "Value"));
        } else if (stored.info.type == CUTSCENE_PARAM_UNIT_LIST) {
            const s32 n = s->GetAttributeInt(p, "NbValues");
            VLXmlElement* u = s->FirstChildElement(p);
            for (s32 k = 0; k < n && u; ++k, u = s->NextSiblingElement(u)) stored.uids.push_back(s->GetElementId(u));
        } else {
            stored.value.SetInteger(s->GetAttributeInt(p, "Value"));
        }
        TakeStored(std::move(stored));
    }
}

int VLCutsceneEventLuaEventCustom::Save(VLCutsceneWriter* out)
{
    VLCutsceneEventLuaEvent::Save(out);
    if (out->IsXml())
        SaveCustomXml(out);
    else
        SaveCustomBinary(out);
    return 0;
}

void VLCutsceneEventLuaEventCustom::SaveCustomBinary(VLCutsceneWriter* out)
{
    out->U32(kCustomVersion);
    out->String(className_);
    // Counts own and kept parameters, the same ones AllStored yields.
    out->U32(static_cast<u32>(params_.size() + kept_.size()));
    for (const VLCutsceneStoredParam& stored : AllStored()) {
        out->String(stored.info.name);
        out->U32(static_cast<u32>(stored.info.type));
        if (IsFloatType(stored.info.type)) {
            out->F32(stored.value.Float());
        } else if (IsTextType(stored.info.type)) {
            out->String(stored.value.Text());
        } else if (stored.info.type == CUTSCENE_PARAM_UNIT) {
            // A unit without a stored UID is written as 0.
            out->U64(stored.uids.empty() ? 0 : stored.uids[0]);
        } else if (stored.info.type == CUTSCENE_PARAM_UNIT_LIST) {
            out->U32(static_cast<u32>(stored.uids.size()));
            for (u64 uid : stored.uids) out->U64(uid);
        } else {
            out->U32(static_cast<u32>(stored.value.Integer()));
        }
    }
}

void VLCutsceneEventLuaEventCustom::SaveCustomXml(VLCutsceneWriter* out)
{
    IVLSerialize* s = out->Serialize();
    VLXmlElement* custom = out->AddKindElement("EventCustom", kCustomVersion);
    s->SetAttributeString(custom, "Name", className_);
    s->SetAttributeInt(custom, "NbParams", static_cast<s32>(params_.size() + kept_.size()));
    for (const VLCutsceneStoredParam& stored : AllStored()) {
        VLXmlElement* p = s->AddElement(custom, "p");
        s->SetAttributeString(p, "Name", stored.info.name);
        s->SetAttributeInt(p, "Type", stored.info.type);
        if (IsFloatType(stored.info.type)) {
            s->SetAttributeFloat(p, "Value", stored.value.Float());
        } else if (IsTextType(stored.info.type)) {
            s->SetAttributeString(p, "Value", stored.value.Text());
        } else if (stored.info.type == CUTSCENE_PARAM_UNIT) {
            const u64 uid = stored.uids.empty() ? 0 : stored.uids[0];
            s->SetAttributeId(p, "Value", &uid);
        } else if (stored.info.type == CUTSCENE_PARAM_UNIT_LIST) {
            s->SetAttributeInt(p, "NbValues", static_cast<s32>(stored.uids.size()));
            // Each unit becomes one child element.
            for (u64 uid : stored.uids) s->AddElementById(p, &uid);
        } else {
            s->SetAttributeInt(p, "Value", stored.value.Integer());
        }
    }
}

} // namespace vlx
