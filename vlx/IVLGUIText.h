#pragma once
#include <string>
#include "IVLUnknown.h"
#include "VLIds.h"

namespace vlx {

// A text unit ("GUIText") drawn with a bitmap font unit.
class IVLGUIText : public virtual IVLUnknown {
public:
    static constexpr u64 IID = VLID_IVLGUIText;

    virtual const std::string& GetText() = 0;
    // Stores the text without laying it out again.
    virtual int SetText(const std::string& text) = 0;
    // The unit index of the font unit, -1 when none.
    virtual int GetFont() = 0;
    virtual int SetFont(int unitIndex) = 0;
    virtual u32 GetPage() = 0;
    virtual int SetPage(u32 page) = 0;
    virtual int GetColor(u32* out) = 0;
    virtual int SetColor(u32 colour) = 0;

protected:
    ~IVLGUIText() = default;
};

} // namespace vlx
