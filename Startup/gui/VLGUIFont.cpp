#include "VLGUIFont.h"
#include <algorithm>
#include <cstdio>
#include "VLGUI.h"
#include "core/HostCore.h"
#include "platform/os/OsPath.h"
#include "scene/VLGraphic.h"
#include "units/VLUnitFactory.h"
#include "units/VLUnitWatch.h"
#include "vlx/IVLLog.h"
#include "vlx/IVLResourceTexture.h"
#include "vlx/SUnitClassInfos.h"

namespace vlx {

VLUnit* VLGUIFont::Create() { return new VLGUIFont(); }

int VLGUIFont::DeclareClass(VLUnitFactory* factory)
{
    SUnitClassInfos infos;
    infos.name = "GUIFont";
    infos.description = "Bitmap font of 16 x 16 character cells";
    infos.uid = kClassUid;
    infos.createUnit = &VLGUIFont::Create;
    infos.parentIndex = factory->FindClassByName("Sprite");
    int classIndex = -1;
    if (infos.parentIndex < 0 || factory->RegisterClass(&infos, &classIndex) != 0) return -1;
    return classIndex;
}

int VLGUIFont::QueryInterface(const u64* id, void** out)
{
    if (AnswerInterface<IVLGUIFont>(id, out, this)) return 0;
    return VLUnitSprite::QueryInterface(id, out);
}

int VLGUIFont::Init()
{
    const int result = VLUnitSprite::Init();
    SetDrawable(false);
    hitDataMode_ = VL_HIT_DATA_PIXELS;
    tables_.clear();
    return result;
}

int VLGUIFont::LoadImages()
{
    const VLUnitWatch watch(this);
    const int result = VLUnitSprite::LoadImages();
    // A page that failed raised "OnError", whose script may have closed the font.
    if (watch.IsOpen()) BuildGlyphTables();
    return result;
}

void VLGUIFont::GetCellSize(int* size)
{
    size[0] = dimension_[0] / kCells;
    size[1] = dimension_[1] / kCells;
}

int VLGUIFont::GetPageCellSize(int page, int* size)
{
    if (page < 0 || static_cast<u32>(page) >= frameCount_) return 1;
    GetCellSize(size);
    return 0;
}

// The cell size comes from the unit's Dimension, which may differ from the
// page image: pixels beyond the image or its kept pixels count as empty.
void VLGUIFont::BuildGlyphTables()
{
    tables_.assign(frameCount_, {});
    for (u32 k = 0; k < frameCount_; ++k) {
        int cell[2] = {0, 0};
        GetPageCellSize(static_cast<int>(k), cell);
        std::array<VLGUIGlyph, 256>& table = tables_[k];
        // Bottom is the cell's last row: one more would show the top row of the cell below.
        for (VLGUIGlyph& g : table) g = VLGUIGlyph{0, cell[0], 0, 0, cell[1] - 1};
        if (ScanPage(k, cell, &table) == 0) ReportPageWithoutGlyphs(k);
        for (VLGUIGlyph& g : table) g.advance = g.right - g.left + 1;
    }
}

// The number of cells holding a visible pixel; -1 when the page keeps no
// pixels to scan, which leaves the table as it was.
int VLGUIFont::ScanPage(u32 page, const int* cell, std::array<VLGUIGlyph, 256>* table)
{
    IVLResourceTexture* frame = FrameTexture(page);
    const u8* pixels = nullptr;
    s32 rowLength = 0;
    if (frame && frame->GetHitDataMode() == VL_HIT_DATA_PIXELS) frame->GetHitData(&pixels, &rowLength);
    if (!pixels) return -1;
    const s32 cellW = cell[0], cellH = cell[1];
    const s32 width = std::min(rowLength, frame->GetDesc()->width);
    const s32 height = frame->GetDesc()->height;
    const auto visible = [&](s32 x, s32 y) {
        if (x >= width || y >= height) return false;
        return pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(rowLength) +
                       static_cast<std::size_t>(x)) * 4 + 3] != 0;
    };
    // Up to `rows` rows of the column; callers keep x and the rows within the image.
    const auto columnHas = [&](s32 x0, s32 y0, s32 x, s32 rows) {
        for (s32 y = 0; y < rows; ++y)
            if (visible(x0 + x, y0 + y)) return true;
        return false;
    };
    // The part of a cell that lies on the image: a Dimension far larger than
    // the page must not make the scan walk the empty rest of its cells.
    const auto onImage = [](s32 origin, s32 size, s32 edge) {
        return static_cast<s32>(std::max<s64>(0, std::min<s64>(s64(edge) - origin, size)));
    };
    int glyphs = 0;
    for (int c = 0; c < 256; ++c) {
        const s32 x0 = (c % kCells) * cellW, y0 = (c / kCells) * cellH;
        const s32 columns = onImage(x0, cellW, width), rows = onImage(y0, cellH, height);
        s32 left = 0;
        while (left < columns && !columnHas(x0, y0, left, rows)) ++left;
        s32 right = cellW - 1;
        if (left == columns) {
            left = std::max(cellW, 0);
        } else {
            right = columns - 1;
            while (right > left && !columnHas(x0, y0, right, rows)) --right;
        }
        (*table)[static_cast<std::size_t>(c)].left = left;
        (*table)[static_cast<std::size_t>(c)].right = right;
        glyphs += left < cellW ? 1 : 0;
    }
    return glyphs;
}

// A page of the wrong size or stored upside down would otherwise draw
// nothing without a word.
void VLGUIFont::ReportPageWithoutGlyphs(u32 page)
{
    IVLResourceTexture* frame = FrameTexture(page);
    const std::string image = frame ? *static_cast<const std::string*>(frame->GetData()) : std::string();
    if (!pagesReported_.insert(image).second) return;
    const std::string text = "No glyph found in font page " + std::to_string(page) + " of " + *GetName() + ": ";
    if (IVLLog* log = HostQuery<IVLLog>()) log->Write((text + image).c_str(), VL_LOG_WARN, 0);
    std::fprintf(stderr, "%s%s\n", text.c_str(), vlos::ResolvePath(image).c_str());
    std::fflush(stderr);
}

void VLGUIFont::GetGlyph(int page, int index, VLGUIGlyph* out)
{
    if (page < 0 || static_cast<std::size_t>(page) >= tables_.size()) {
        *out = VLGUIGlyph{0, -1, 0, 0, -1};
        return;
    }
    *out = tables_[static_cast<std::size_t>(page)][GetChar(index)];
}

int VLGUIFont::Layout(const std::string& text, const int* origin, const VLGUITextSettings& settings)
{
    VLGUI* gui = VLGUI::Instance();
    if (tables_.empty() || !gui) return 1;
    text_ = text;
    layout_.lineCount = 0;
    layout_.destinations.clear();
    layout_.box[0] = layout_.box[1] = VLGUITextLayout::kEmptyMin;
    layout_.box[2] = layout_.box[3] = VLGUITextLayout::kEmptyMax;
    return gui->LayoutText(origin, settings, *this, layout_);
}

int VLGUIFont::GetTextExtent(const std::string& text, const VLGUITextSettings& settings, int* rect)
{
    if (tables_.empty()) return 1;
    const int origin[2] = {0, 0};
    Layout(text, origin, settings);
    std::copy(layout_.box, layout_.box + 4, rect);
    return 0;
}

int VLGUIFont::GetLineCount(const std::string& text, const VLGUITextSettings& settings)
{
    if (tables_.empty()) return 1;
    const int origin[2] = {0, 0};
    Layout(text, origin, settings);
    return layout_.lineCount;
}

int VLGUIFont::DrawText(const std::string& text, const int* position, const VLGUITextSettings& settings)
{
    VLGraphic* graphic = VLGraphic::Instance();
    if (!graphic || settings.page < 0 || static_cast<std::size_t>(settings.page) >= tables_.size()) return 0;
    if (Layout(text, position, settings) != 0 || layout_.destinations.empty()) return 0;
    IVLResourceTexture* page = FrameTexture(static_cast<u32>(settings.page));
    if (!page) return 0;
    // The font's own rotation and the depth and alpha reference of its first
    // pass, with the text's glyphs; where the font unit itself lies does not matter.
    ApplyDrawPass(0);
    draw_.angle = AbsoluteRotation();
    draw_.colour = settings.colour;
    draw_.scale[0] = settings.scaleX;
    draw_.scale[1] = settings.scaleY;
    draw_.destinations.assign(layout_.destinations.begin(), layout_.destinations.end());
    draw_.sources.assign(layout_.sources.begin(), layout_.sources.end());
    draw_.pixelShader = settings.pixelShader;
    draw_.textureAlpha = noAlpha_ || !page->HasAlpha() ? 0 : 1;
    graphic->SetTexture(0, page);
    graphic->ResetTextures();
    graphic->Draw2D(&draw_, 0);
    return 0;
}

} // namespace vlx
