#pragma once
// A unit followed through the script calls of a mouse dispatch. The unit
// tells the watch when it closes, so the dispatch stops touching it at once;
// the watch holds no reference, which would put the closing off until the
// dispatch ends.
#include "vlx/IVLLinker.h"
#include "vlx/VLTypes.h"

namespace vlx {

class VLInputUnitWatch final : public IVLLinker {
public:
    explicit VLInputUnitWatch(IVLUnit* unit);
    ~VLInputUnitWatch();
    VLInputUnitWatch(const VLInputUnitWatch&) = delete;
    VLInputUnitWatch& operator=(const VLInputUnitWatch&) = delete;

    // The unit, null once it has closed.
    IVLUnit* Unit() const { return unit_; }

    int QueryInterface(const u64* id, void** out) override;
    int OnTargetClosed(IVLUnit* unit) override;
    int OnTargetChanged(IVLUnit*) override { return 0; }

private:
    IVLUnit* unit_;
};

} // namespace vlx
