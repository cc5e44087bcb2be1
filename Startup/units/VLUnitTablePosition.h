#pragma once
#include "vlx/VLTypes.h"

namespace vlx {

class VLUnitTable;

// A place in a unit table's chain that stays valid while units leave the
// table: the table repairs the neighbours of every registered position, and a
// position standing on a removed slot steps on to its right neighbour.
class VLUnitTablePosition {
public:
    // Stands on the table's head.
    explicit VLUnitTablePosition(VLUnitTable* table);
    VLUnitTablePosition(const VLUnitTablePosition&) = delete;
    VLUnitTablePosition& operator=(const VLUnitTablePosition&) = delete;
    ~VLUnitTablePosition();

    s32 Current() const { return current_; }
    bool IsEnd() const { return current_ == -1; }
    void Next();
    // Stands on the slot (which must be used), or at the end with -1.
    void MoveTo(s32 slot);

private:
    friend class VLUnitTable;

    VLUnitTable* table_;
    s32 current_ = -1;
    s32 prev_ = -1;
    s32 next_ = -1;
};

} // namespace vlx
