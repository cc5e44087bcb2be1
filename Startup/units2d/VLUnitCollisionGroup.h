#pragma once
// A collision group (class "CollisionGroup"): every frame each of its
// collisioners is tested against each of its collisionables with the units'
// own collision tests, and "OnCollision"(other) is raised in the
// collisioner's script for every colliding pair. With MirrorUnits the group
// tests its collisioners against one another.
#include "units/VLUnit.h"
#include "vlx/VLUnitRefArray.h"

namespace vlx {

class VLUnitCollisionGroup : public VLUnit {
public:
    static constexpr u64 kClassUid = 0x0060247B439AB90Cull;
    static constexpr u64 kCollisionersUid = 0x0018721B0A8AE6DFull;
    static constexpr u64 kCollisionablesUid = 0x0025E51E8F1E87B6ull;
    static constexpr u64 kMirrorUnitsUid = 0x003D6F175B188DCCull;

    VLUnitCollisionGroup() = default;

    static int DeclareClass(VLUnitFactory* factory);
    static VLUnit* Create();

    // VLUnit
    int Init() override;
    int Close() override;
    int Update(float dt) override;

    // Hooks: a new collisioner list is copied to the collisionables while mirrored.
    virtual int OnCollisionersChanged() { return ApplyMirror(); }
    virtual int ApplyMirror();

    // Whether A collides with B: A's test of B and B's answer to A.
    static bool Collide(VLUnit* a, VLUnit* b);

private:
    // "OnCollision"(b) in a's script state, on behalf of the group.
    void RaiseCollision(VLUnit* a, VLUnit* b);

    VLUnitRefArray collisioners_;
    VLUnitRefArray collisionables_;
    bool mirror_ = false;
};

} // namespace vlx
