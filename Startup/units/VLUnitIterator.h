#pragma once
#include "VLUnitTablePosition.h"
#include "vlx/IVLUnitIterator.h"

namespace vlx {

class VLUnitTable;

// A counted walk over the unit table or the root table.
class VLUnitIterator : public IVLUnitIterator {
public:
    explicit VLUnitIterator(VLUnitTable* table) : position_(table) {}

    int AddRef() override { return ++refCount_; }
    int Release() override;
    int GetIndex() override { return position_.Current(); }
    int Next() override;
    bool IsEnd() override { return position_.IsEnd(); }

private:
    ~VLUnitIterator() override = default;

    int refCount_ = 1;
    VLUnitTablePosition position_;
};

} // namespace vlx
