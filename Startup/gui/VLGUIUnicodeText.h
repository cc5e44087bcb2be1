#pragma once
// The text of a Unicode text file in a TrueType font (class
// "GUIUnicodeText"). Whenever the text, the font or a layout attribute
// changes, the text is laid out and every glyph rasterised into the unit's
// own texture (white, alpha = coverage), which is then drawn as one sprite
// and can also be shown on meshes and decals.
#include <string>
#include <vector>
#include "VLGUITextLayout.h"
#include "VLGUITextProvider.h"
#include "units2d/VLUnitEmbeddable.h"

struct FT_FaceRec_;

namespace vlx {

class VLGUITtfFont;

class VLGUIUnicodeText : public VLUnitEmbeddable, public VLGUITextProvider {
public:
    static constexpr u64 kClassUid = 0x0039F0ACF86CA52Cull;
    // The largest text file read. Its texture holds at most 2048 x 2048
    // pixels, some 16 000 characters of 16 pixels; a larger file is refused
    // before it is read, as a text too large for its texture.
    static constexpr u32 kMaxTextFileBytes = 256 * 1024;

    static int DeclareClass(VLUnitFactory* factory);
    static VLUnit* Create();

    // VLGUITextProvider: the decoded characters and their glyph boxes.
    int GetLength() override { return static_cast<int>(text_.size()); }
    u32 GetChar(int index) override { return text_[static_cast<std::size_t>(index)]; }
    void GetCellSize(int* size) override;
    void GetGlyph(int page, int index, VLGUIGlyph* out) override;

    // IVLUnit
    int Draw() override;

    // VLUnit
    int Init() override;
    int Close() override;

    // Placement hooks that render the text again.
    int OnDimensionChanged() override;
    void PlaceScale() override;
    void PlaceWindow() override;

    // Releases the font and, while active, loads the named one; then renders.
    virtual int LoadFont();
    // Reads the text file and renders it into the unit's texture.
    virtual int UpdateText();

    // Decodes, lays out and rasterises the file's bytes; 0, or 1 after a logged failure.
    int RenderText(const u8* bytes, std::size_t size);

    VLGUITtfFont* Font() const { return font_; }
    const std::vector<u16>& Characters() const { return text_; }
    // The corner {minX, minY} of the last layout: where the texture lies from the position.
    const s32* TextOrigin() const { return min_; }

private:
    struct GlyphBox {
        s32 x0, y0, x1, y1, advance;
    };
    void LogError(const std::string& text) const;
    void WriteGlyphs(FT_FaceRec_* face, u8* texels, s32 pitch, const s32* texSize);

    bool autoDimension_[2] = {true, true};
    s32 lineSpacing_ = 0;
    s32 alignment_ = 0;
    bool wordWrap_ = false;
    s32 charSize_[2] = {16, 16};
    std::string textFile_;
    std::string fontPath_;
    bool autoScale_ = false;

    VLGUITtfFont* font_ = nullptr;
    std::vector<u16> text_;
    std::vector<GlyphBox> boxes_;
    s32 min_[2] = {0, 0};
    // Set while rendering: resizing the unit must not render again.
    bool rendering_ = false;
    VLGUITextLayout layout_;
    VLDraw2DParams record_;
};

} // namespace vlx
