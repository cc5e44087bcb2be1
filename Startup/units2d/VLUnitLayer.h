#pragma once
// A drawing layer (class "Layer"): the units whose Layer names it are
// collected by it during the frame's collection and handed to the scene
// manager, in the order collected, after every unit of no layer.
#include <vector>
#include "units/VLUnit.h"
#include "units/VLUnitWatch.h"
#include "vlx/IVLUnitLayer.h"

namespace vlx {

class VLUnitLayer : public VLUnit, public virtual IVLUnitLayer {
public:
    static constexpr u64 kClassUid = 0x0063D10DF3128150ull;

    VLUnitLayer() = default;

    static int DeclareClass(VLUnitFactory* factory);
    static VLUnit* Create();

    // IVLUnknown: IVLUnitLayer, then the unit chain.
    int QueryInterface(const u64* id, void** out) override;
    int AddRef() override { return VLUnit::AddRef(); }
    int Release() override { return VLUnit::Release(); }

    // IVLUnitLayer: a member for this frame. An inactive layer is never
    // submitted, so it keeps nobody.
    int AddUnit(IVLUnit* unit) override;

    // VLUnit: the members go to their render lists when the layer would be
    // drawn itself; they are dropped in any case.
    int Init() override;
    int SubmitForRender(bool* keepGoing, int layerIndex) override;

    // The members of this frame's collection that are still open.
    std::vector<IVLUnit*> Members() const;

private:
    struct Member {
        IVLUnit* unit;
        VLUnitWatch watch;
    };

    // A layer the collection does not reach keeps its members until it is
    // given or reaches the next: those of an earlier collection are dropped
    // unseen, and a member closed since is never handed on.
    bool Current() const;

    std::vector<Member> members_;
    u32 collection_ = 0;
};

} // namespace vlx
