#pragma once
#include "VLAttributeManipulatorTempl.h"
#include "vlx/VLUnitRefArray.h"

namespace vlx {

// One array of unit references, shown as the targets' indexes joined with "|".
// Packed: u32 m, then m elements as for unit; references to units that no
// longer exist or are made at run time are left out, but while the factory
// packs a unit's whole state.
class VLAttributeManipulator_array_unit : public VLAttributeManipulatorTempl<VLUnitRefArray> {
public:
    using VLAttributeManipulatorTempl::VLAttributeManipulatorTempl;

    void Init() override;
    void ElementToText(std::string* out, const u8** cursor, int element) override;
    void ElementFromText(void* value, const std::string& text, int element) override;
    u32 GetPackedSize(const void* value) override;
    bool GetPackedSizeAt(const VLByteReader& in, u32* size) override;
    void Pack(const void* value, VLByteWriter* out) override;
    // Never equal: with compareOnly the value is stepped over.
    bool Unpack(void* value, VLByteReader* in, bool compareOnly) override;
    void* GetElement(void* value, int element) override { return element == 0 ? value : nullptr; }
    void* CreateValue() override;
    void* CloneValue(const void* value) override;
    void FreeClone(void* copy) override { delete static_cast<VLUnitRefArray*>(copy); }
    void SetElement(void* values, int element, const void* source) override;

protected:
    u32 ElementCount() const override { return 1; }

private:
    static bool IsSaved(IVLUnitRef* ref);
};

} // namespace vlx
