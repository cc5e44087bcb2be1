#pragma once
#include <string>
#include "IVLUnknown.h"
#include "VLGUITextSettings.h"
#include "VLIds.h"

namespace vlx {

// A bitmap font unit ("GUIFont"): pages of 16 x 16 character cells that
// measure and draw texts for GUI text units and the frame-rate caption.
class IVLGUIFont : public virtual IVLUnknown {
public:
    static constexpr u64 IID = VLID_IVLGUIFont;

    // The text's bounding box {minX, minY, maxX, maxY} laid out at (0, 0); 1 when the font has no page.
    virtual int GetTextExtent(const std::string& text, const VLGUITextSettings& settings, int* rect) = 0;
    // Draws the text with its layout origin at position {x, y}; 0.
    virtual int DrawText(const std::string& text, const int* position, const VLGUITextSettings& settings) = 0;
    // The cell {width, height} of a page; 1 when there is no such page.
    virtual int GetPageCellSize(int page, int* size) = 0;
    // The number of lines of the text laid out at (0, 0); 1 when the font has no page.
    virtual int GetLineCount(const std::string& text, const VLGUITextSettings& settings) = 0;

protected:
    ~IVLGUIFont() = default;
};

} // namespace vlx
