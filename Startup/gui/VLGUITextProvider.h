#pragma once
// What the text layout asks of a font: the characters and their glyph boxes.
#include "VLGUIGlyph.h"

namespace vlx {

class VLGUITextProvider {
public:
    virtual int GetLength() = 0;
    // The character code at the index, 16 bits.
    virtual u32 GetChar(int index) = 0;
    // size: {cell width, cell height}.
    virtual void GetCellSize(int* size) = 0;
    virtual void GetGlyph(int page, int index, VLGUIGlyph* out) = 0;

protected:
    ~VLGUITextProvider() = default;
};

} // namespace vlx
