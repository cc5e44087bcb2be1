#pragma once
#include <string>
#include "vlx/VLTypes.h"

namespace vlx {

// A property value as the project stored it. Its kind need not match the
// type the owner registers with: reading it as another type gives that
// type's zero.
class VLPropertyValue {
public:
    enum Kind : int { KIND_INT = 0, KIND_FLOAT = 1, KIND_STRING = 2, KIND_EMPTY = 3, KIND_BOOL = 4 };

    VLPropertyValue() = default;

    static VLPropertyValue FromInt(s32 value);
    static VLPropertyValue FromFloat(float value);
    static VLPropertyValue FromString(const std::string& value);
    static VLPropertyValue FromBool(bool value);
    // The content of an owner's variable of the given property type; an
    // unknown type or a missing variable gives an empty value.
    static VLPropertyValue FromVariable(const void* variable, int type);

    int GetKind() const { return kind_; }

    s32 AsInt() const;
    float AsFloat() const;
    std::string AsString() const;
    bool AsBool() const;

    // Writes the value, read as the property type, into an owner's variable.
    // Nothing is written for an unknown type or a missing variable.
    void WriteTo(void* variable, int type) const;

    // This value read as the property type and stored again in that type's kind.
    VLPropertyValue ConvertedTo(int type) const;

private:
    int kind_ = KIND_EMPTY;
    u32 bits_ = 0;     // the int, the float's bits or the bool
    std::string text_; // the string kind's text
};

} // namespace vlx
