#include "VLPropertyValue.h"

#include <cstring>
#include "vlx/VLPropertyDesc.h"

namespace vlx {

// Builds and reads tagged property values. Each From* sets the kind and fills either the 32 bits
// or the text. Each As* returns the stored content only when the kind matches, and that type's
// zero otherwise. FromVariable, WriteTo and ConvertedTo switch on the registered property type to
// move values between an owner's variable and a stored value, so a value of another kind reaches
// the variable as 0, empty or false.
VLPropertyValue VLPropertyValue::FromInt(s32 value)
{
    VLPropertyValue v;
    v.kind_ = KIND_INT;
    // A negative int is kept as its two's-complement bits, and the cast back in AsInt restores it,
    // so -1 is stored as 0xFFFFFFFF and read back as -1.
    v.bits_ = static_cast<u32>(value);
    return v;
}

VLPropertyValue VLPropertyValue::FromFloat(float value)
{
    VLPropertyValue v;
    v.kind_ = KIND_FLOAT;
    // The float's bit pattern is copied rather than converted, so AsFloat gets back exactly the
    // value that went in.
    std::memcpy(&v.bits_, &value, sizeof value);
    return v;
}

VLPropertyValue VLPropertyValue::FromString(const std::string& value)
{
    VLPropertyValue v;
    v.kind_ = KIND_STRING;
    v.text_ = value;
    return v;
}

VLPropertyValue VLPropertyValue::FromBool(bool value)
{
    VLPropertyValue v;
    v.kind_ = KIND_BOOL;
    v.bits_ = value ? 1 : 0;
    return v;
}

VLPropertyValue VLPropertyValue::FromVariable(const void* variable, int type)
{
    if (!variable) return VLPropertyValue();
    switch (type) {
    case VL_PROP_INT: return FromInt(*static_cast<const s32*>(variable));
    case VL_PROP_STRING: return FromString(*static_cast<const std::string*>(variable));
    case VL_PROP_BOOL: return FromBool(*static_cast<const bool*>(variable));
    case VL_PROP_FLOAT: return FromFloat(*static_cast<const float*>(variable));
    default: return VLPropertyValue();
    }
}

s32 VLPropertyValue::AsInt() const
{
    return kind_ == KIND_INT ? static_cast<s32>(bits_) : 0;
}

float VLPropertyValue::AsFloat() const
{
    if (kind_ != KIND_FLOAT) return 0.0f;
    float value;
    std::memcpy(&value, &bits_, sizeof value);
    return value;
}

std::string VLPropertyValue::AsString() const
{
    return kind_ == KIND_STRING ? text_ : std::string();
}

bool VLPropertyValue::AsBool() const
{
    // A bool read from any other kind, even a non-zero int, is false.
    return kind_ == KIND_BOOL && bits_ != 0;
}

void VLPropertyValue::WriteTo(void* variable, int type) const
{
    if (!variable) return;
    switch (type) {
    case VL_PROP_INT: *static_cast<s32*>(variable) = AsInt(); break;
    case VL_PROP_STRING: *static_cast<std::string*>(variable) = AsString(); break;
    case VL_PROP_BOOL: *static_cast<bool*>(variable) = AsBool(); break;
    case VL_PROP_FLOAT: *static_cast<float*>(variable) = AsFloat(); break;
    default: break;
    }
}

VLPropertyValue VLPropertyValue::ConvertedTo(int type) const
{
    // For example, FromInt(5).ConvertedTo(VL_PROP_FLOAT) gives 0.0f, not 5.0f, because AsFloat of
    // an int kind is zero.
    switch (type) {
    case VL_PROP_INT: return FromInt(AsInt());
    case VL_PROP_STRING: return FromString(AsString());
    case VL_PROP_BOOL: return FromBool(AsBool());
    case VL_PROP_FLOAT: return FromFloat(AsFloat());
    default: return VLPropertyValue();
    }
}

} // namespace vlx
