#pragma once
// A bitmap font (class "GUIFont"): a sprite whose frames are font pages of
// 16 x 16 character cells. It is not drawn itself; text units ask it to
// measure and draw their texts. The glyph widths come from the columns of
// each cell that hold visible pixels.
#include <array>
#include <set>
#include <string>
#include <vector>
#include "VLGUIGlyph.h"
#include "VLGUITextLayout.h"
#include "VLGUITextProvider.h"
#include "units2d/VLUnitSprite.h"
#include "vlx/IVLGUIFont.h"

namespace vlx {

class VLGUIFont : public VLUnitSprite, public VLGUITextProvider, public IVLGUIFont {
public:
    static constexpr u64 kClassUid = 0x002829639E7B37AAull;
    static constexpr int kCells = 16;

    static int DeclareClass(VLUnitFactory* factory);
    static VLUnit* Create();

    // IVLUnknown: IVLGUIFont, then the sprite's answers.
    int QueryInterface(const u64* id, void** out) override;

    // IVLGUIFont
    int GetTextExtent(const std::string& text, const VLGUITextSettings& settings, int* rect) override;
    int DrawText(const std::string& text, const int* position, const VLGUITextSettings& settings) override;
    int GetPageCellSize(int page, int* size) override;
    int GetLineCount(const std::string& text, const VLGUITextSettings& settings) override;

    // VLGUITextProvider: the current text's bytes.
    int GetLength() override { return static_cast<int>(text_.size()); }
    u32 GetChar(int index) override { return static_cast<u8>(text_[static_cast<std::size_t>(index)]); }
    void GetCellSize(int* size) override;
    void GetGlyph(int page, int index, VLGUIGlyph* out) override;

    // VLUnit: a sprite that keeps the pixels of its frames and is not drawn.
    int Init() override;
    // The sprite's frames, then the glyph tables of their pages.
    int LoadImages() override;

    const VLGUIGlyph& Glyph(int page, u8 c) const { return tables_[static_cast<std::size_t>(page)][c]; }
    std::size_t PageCount() const { return tables_.size(); }

private:
    void BuildGlyphTables();
    int ScanPage(u32 page, const int* cell, std::array<VLGUIGlyph, 256>* table);
    // Once per image for the unit, in the log and on standard error.
    void ReportPageWithoutGlyphs(u32 page);
    // Lays the text out at the origin; 1 without a page or with a scale of 0.
    int Layout(const std::string& text, const int* origin, const VLGUITextSettings& settings);

    std::vector<std::array<VLGUIGlyph, 256>> tables_;
    std::string text_;
    VLGUITextLayout layout_;
    std::set<std::string> pagesReported_;
};

} // namespace vlx
