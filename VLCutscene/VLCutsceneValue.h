/*
 * Each setter goes through Set, which overwrites the kind and all three slots, so no value from an
 * earlier kind survives: after SetInteger(3) then SetFloat(1.5f), Integer() gives 0 and Text()
 * gives an empty string. A new value has kind NONE and zeroed slots, so both number getters read 0
 * until something is set.
 */
#pragma once
// A small tagged value: an integer, a float, a text or nothing. The parameters
// of script-defined events hold their values in it.
#include <string>
#include "vlx/VLTypes.h"

namespace vlx {

enum VLCutsceneValueKind : s32 {
    CUTSCENE_VALUE_INTEGER = 0,
    CUTSCENE_VALUE_FLOAT = 1,
    CUTSCENE_VALUE_STRING = 2,
    CUTSCENE_VALUE_NONE = 3,
};

class VLCutsceneValue {
public:
    VLCutsceneValueKind Kind() const { return kind_; }
    bool IsInteger() const { return kind_ == CUTSCENE_VALUE_INTEGER; }
    bool IsFloat() const { return kind_ == CUTSCENE_VALUE_FLOAT; }
    bool IsString() const { return kind_ == CUTSCENE_VALUE_STRING; }
    // No conversion between kinds: a float holding 2.5 reads here as 0, not 2.
    s32 Integer() const { return kind_ == CUTSCENE_VALUE_INTEGER ? integer_ : 0; }
    float Float() const { return kind_ == CUTSCENE_VALUE_FLOAT ? number_ : 0.0f; }
    const std::string& Text() const { return text_; }

    void SetInteger(s32 value) { Set(CUTSCENE_VALUE_INTEGER, value, 0.0f, std::string()); }
    void SetFloat(float value) { Set(CUTSCENE_VALUE_FLOAT, 0, value, std::string()); }
    void SetString(const std::string& value) { Set(CUTSCENE_VALUE_STRING, 0, 0.0f, value); }

private:
    // All slots are written together so Text() stays empty for number kinds, even though it does
    // not check the kind.
    void Set(VLCutsceneValueKind kind, s32 integer, float number, const std::string& text)
    {
        kind_ = kind;
        integer_ = integer;
        number_ = number;
        text_ = text;
    }

    VLCutsceneValueKind kind_ = CUTSCENE_VALUE_NONE;
    s32 integer_ = 0;
    float number_ = 0.0f;
    std::string text_;
};

} // namespace vlx
