/*
 * Runs the "CollisionGroup" unit, which updates every frame. Each Update snapshots the target
 * indexes of Collisioners and Collisionables, pairs them up, and for every colliding pair calls
 * OnCollision in the collisioner's script with the other unit. Both the MirrorUnits hook and the
 * Collisioners hook go through ApplyMirror.
 */
#include "VLUnitCollisionGroup.h"
#include "units/VLAttributeRow.h"
#include "VLUnit2D.h"
#include "VLUnitPasses.h"
#include "units/VLUnitScriptBinding.h"
#include "vlx/IVLUnitRef.h"
#include "vlx/ScriptCall.h"
#include "vlx/SUnitClassInfos.h"

namespace vlx {

namespace {

void CollisionersChanged(IVLUnknown* target)
{
    // Hooks find the group by cast, and a target of another class is ignored.
    if (VLUnitCollisionGroup* unit = dynamic_cast<VLUnitCollisionGroup*>(target)) unit->OnCollisionersChanged();
}
// Editing Collisionables needs no work, since Update reads the list again each frame.
void CollisionablesChanged(IVLUnknown*) {}
void MirrorChanged(IVLUnknown* target)
{
    if (VLUnitCollisionGroup* unit = dynamic_cast<VLUnitCollisionGroup*>(target)) unit->ApplyMirror();
}

std::vector<s32> Indexes(const VLUnitRefArray& units)
{
    std::vector<s32> out;
    out.reserve(units.refs.size());
    for (IVLUnitRef* ref : units.refs) out.push_back(ref->GetTargetIndex());
    return out;
}

} // namespace

VLUnit* VLUnitCollisionGroup::Create() { return new VLUnitCollisionGroup(); }

int VLUnitCollisionGroup::DeclareClass(VLUnitFactory* factory)
{
    SUnitClassInfos infos;
    infos.name = "CollisionGroup";
    infos.description = "Collision group class";
    infos.uid = kClassUid;
    infos.createUnit = &VLUnitCollisionGroup::Create;
    infos.parentIndex = factory->FindClassByName("Unit");
    int classIndex = -1;
    if (infos.parentIndex < 0 || factory->RegisterClass(&infos, &classIndex) != 0) return -1;
    VLAttributeRow rows[] = {
        {"Collisioners", ATTRIBUTE_ARRAY_UNIT, VL_ATTRIBUTE_OFFSET(VLUnitCollisionGroup, collisioners_), 1,
         &CollisionersChanged, kCollisionersUid},
        {"Collisionables", ATTRIBUTE_ARRAY_UNIT, VL_ATTRIBUTE_OFFSET(VLUnitCollisionGroup, collisionables_), 1,
         &CollisionablesChanged, kCollisionablesUid},
        {"MirrorUnits", ATTRIBUTE_BOOLEAN, VL_ATTRIBUTE_OFFSET(VLUnitCollisionGroup, mirror_), 1, &MirrorChanged,
         kMirrorUnitsUid},
    };
    // The lists link units: they are not replayed at activation.
    for (VLAttributeRow& row : rows) row.flags[5] = 1;
    RegisterAttributeRows(factory, classIndex, rows, sizeof rows / sizeof rows[0]);
    return classIndex;
}

int VLUnitCollisionGroup::ApplyMirror()
{
    // Clearing MirrorUnits leaves the last copied list in place.
    if (!mirror_) return 0;
    collisionables_ = collisioners_;
    // The copy is bound to the group again under the Collisionables id, as Init binds it.
    collisionables_.Bind(this, kCollisionablesUid);
    return 0;
}

bool VLUnitCollisionGroup::Collide(VLUnit* a, VLUnit* b)
{
    VLUnit2D* a2 = dynamic_cast<VLUnit2D*>(a);
    VLUnit2D* b2 = dynamic_cast<VLUnit2D*>(b);
    // Only two 2D units can collide. b is asked with test false, which the base HitTest always
    // answers true, so by default a's overlap test decides.
    return a2 && b2 && a2->HitTest(b, true) && b2->HitTest(a, false);
}

void VLUnitCollisionGroup::RaiseCollision(VLUnit* a, VLUnit* b)
{
    VLUnitFactory* factory = VLUnitFactory::Instance();
    VLUnitScriptBinding* lua = VLUnitScriptBinding::Instance();
    lua_State* state = nullptr;
    bool shared = false;
    // With no factory, binding or script state for a, the collision is dropped silently.
    if (!factory || !lua || factory->GetUnitScriptState(a, &state, &shared) != 0 || !state) return;
    ScriptCall call(state, this, "OnCollision", shared);
    lua->PushUnit(state, b->GetIndex());
    call.argumentCount = 1;
    lua->CallUnitFunction(&call);
}

// The lists are walked as they stood when the pass began, and every unit is
// looked up again after each script call: a handler may close or disable
// units, the group among them, or edit the lists. A group a handler switches
// off still reports the rest of the pass's pairs; a closed one stops.
int VLUnitCollisionGroup::Update(float dt)
{
    const s32 index = GetIndex();
    // Kept so that IsSameUnit can tell, after the base update and after each script call, whether
    // this is still the same group.
    const u64 generation = Generation();
    VLUnit::Update(dt);
    VLUnitFactory* factory = VLUnitFactory::Instance();
    if (!factory || !IsSameUnit(this, index, generation)) return 0;
    const std::vector<s32> collisioners = Indexes(collisioners_);
    const std::vector<s32> collisionables = Indexes(collisionables_);
    const auto live = [factory](s32 i) {
        VLUnit* unit = factory->GetUnitObject(i);
        return unit && !unit->IsClosed() && !factory->IsClosedByScript(i) && unit->IsActive() ? unit : nullptr;
    };
    for (s32 ai : collisioners) {
        for (s32 bi : collisionables) {
            VLUnit* a = live(ai);
            // A collisioner that is gone, inactive or invisible ends its row at once. It is looked
            // up again for each pair because a handler may change it.
            if (!a || !(a->GetFlags() & UNIT_VISIBLE)) break;
            // A unit never collides with itself. For example, collisioners {1, 2} and
            // collisionables {2, 3} test the pairs 1-2, 1-3 and 2-3; with MirrorUnits each pair is
            // tested both ways, so both units get OnCollision.
            if (bi == ai) continue;
            VLUnit* b = live(bi);
            if (!b || !Collide(a, b)) continue;
            RaiseCollision(a, b);
            if (!IsSameUnit(this, index, generation)) return 0;
        }
    }
    return 0;
}

int VLUnitCollisionGroup::Init()
{
    const int result = VLUnit::Init();
    SetUpdateEveryFrame();
    mirror_ = false;
    collisioners_.Bind(this, kCollisionersUid);
    collisionables_.Bind(this, kCollisionablesUid);
    SetUpdateList(2);
    return result;
}

int VLUnitCollisionGroup::Close()
{
    collisioners_.Bind(nullptr, kCollisionersUid);
    collisioners_.Clear();
    collisionables_.Bind(nullptr, kCollisionablesUid);
    collisionables_.Clear();
    return VLUnit::Close();
}

} // namespace vlx
