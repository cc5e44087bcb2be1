/*
 * Binary fields collect in bytes_ until Flush hands them to the serialiser in one Write.
 */
#include "VLCutsceneWriter.h"
#include <cstring>

namespace vlx {

void VLCutsceneWriter::F32(float value)
{
    u32 bits;
    // Keeps the float's exact bit pattern by copying it into a u32, since the byte writer only
    // takes integers.
    std::memcpy(&bits, &value, sizeof bits);
    bytes_.WriteU32(bits);
}

VLXmlElement* VLCutsceneWriter::AddKindElement(const char* name, u32 version)
{
    VLXmlElement* element = serialize_->AddElement(element_, name);
    serialize_->SetAttributeInt(element, "Version", static_cast<s32>(version));
    return element;
}

int VLCutsceneWriter::Flush()
{
    // With nothing gathered the serialiser is not called at all.
    if (bytes_.Size() == 0) return 0;
    const int result = serialize_->Write(bytes_.Data(), static_cast<u32>(bytes_.Size()));
    // Emptied so a second Flush cannot send the same fields again.
    bytes_ = VLByteWriter();
    return result;
}

} // namespace vlx
