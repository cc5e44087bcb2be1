#pragma once
#include "VLTypes.h"

namespace vlx {

class IVLPixelShader;

// How a GUI text is laid out and drawn. The defaults are what a plain text
// needs: white, page 0, unscaled, left-aligned, unbounded, glyphs in a
// 16 x 16 grid of cells.
struct VLGUITextSettings {
    u32 colour = 0xFFFFFFFF;  // ARGB; drawing only
    s32 page = 0;             // bitmap-font page
    float scaleX = 1.0f;      // 0 in either makes the layout fail
    float scaleY = 1.0f;
    s32 charSpacing = 0;      // added to every advance, unscaled; not in fixed width
    s32 lineSpacing = 0;      // added to the line height
    s32 alignment = 0;        // 0 left, 1 centre, 2 right, 3 justified
    s32 maxWidth = 0;         // 0: none; wrap and clip width
    s32 maxHeight = 0;        // 0: none; clip height
    s32 clip[4] = {0, 0, 0, 0}; // screen {left, top, right, bottom}; empty: none
    u8 fixedWidth = 0;        // every character advances by the cell width
    u8 wordWrap = 0;          // break between words at maxWidth
    u8 cellGrid = 1;          // glyph images lie in a 16 x 16 grid of cells
    IVLPixelShader* pixelShader = nullptr; // drawing only
};

} // namespace vlx
