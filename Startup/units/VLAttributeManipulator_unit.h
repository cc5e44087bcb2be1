#pragma once
#include "VLAttributeManipulatorTempl.h"
#include "vlx/IVLUnitRef.h"

namespace vlx {

// count references to units, each a pointer to its reference object.
// Packed per element: u64 target UID, s32 target index (-1 none), u32 0.
class VLAttributeManipulator_unit : public VLAttributeManipulatorTempl<IVLUnitRef*> {
public:
    using VLAttributeManipulatorTempl::VLAttributeManipulatorTempl;

    void Init() override;
    void ElementToText(std::string* out, const u8** cursor, int element) override;
    void ElementFromText(void* value, const std::string& text, int element) override;
    bool Unpack(void* value, VLByteReader* in, bool compareOnly) override;
    void Pack(const void* value, VLByteWriter* out) override;
    u32 GetPackedSize(const void*) override { return 16 * Count(); }
    bool GetPackedSizeAt(const VLByteReader& in, u32* size) override;
    void* CreateValue() override;
    void* CloneValue(const void* value) override;
    void FreeClone(void* copy) override;
    void SetElement(void* values, int element, const void* source) override;

    // Sets a reference from a packed element: pending during a load, else by index.
    static void Target(IVLUnitRef* ref, s32 index, u64 uid);
    static void PackRef(IVLUnitRef* ref, VLByteWriter* out);
};

} // namespace vlx
