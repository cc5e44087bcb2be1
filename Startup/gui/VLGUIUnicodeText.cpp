/*
 * Implements the GUIUnicodeText unit: it registers the class and its attributes, whose change
 * hooks either reload the font or render again. UpdateText reads the text file through the host's
 * file chain and passes the bytes to RenderText. RenderText decodes them, measures each
 * character's glyph box with FreeType at the scaled cell size, and asks the GUI manager to lay the
 * text out through this unit's provider methods. WriteGlyphs then rasterises the placed glyphs
 * into the unit's own texture. Draw shows that texture as one sprite at the position offset by the
 * layout's corner, clipped to the unit's window.
 */
#include "VLGUIUnicodeText.h"
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include <algorithm>
#include "VLGUI.h"
#include "VLGUITextFileDecoder.h"
#include "VLGUITtfFont.h"
#include "core/HostCore.h"
#include "scene/VLGraphic.h"
#include "units/VLUnitFactory.h"
#include "units/VLAttributeRow.h"
#include "vlx/IVLFile.h"
#include "vlx/IVLLog.h"
#include "vlx/IVLResourceTexture.h"
#include "vlx/IVLSerialize.h"
#include "vlx/SUnitClassInfos.h"
#include "vlx/VLMath.h"

namespace vlx {

namespace {

// dynamic_cast gives null for a target of another class, so each hook below does nothing for it.
VLGUIUnicodeText* AsText(IVLUnknown* target) { return dynamic_cast<VLGUIUnicodeText*>(target); }

void TextChanged(IVLUnknown* target)
{
    if (VLGUIUnicodeText* unit = AsText(target)) unit->UpdateText();
}
// Loading the font ends by rendering the text again through UpdateText.
void FontChanged(IVLUnknown* target)
{
    if (VLGUIUnicodeText* unit = AsText(target)) unit->LoadFont();
}
void ScaleChanged(IVLUnknown* target)
{
    // The absolute scale's hook renders the text.
    if (VLGUIUnicodeText* unit = AsText(target)) unit->UpdateAbsoluteScale();
}

// The glyph's box in whole pixels, empty when FreeType makes no glyph object
// of the character (a failed load leaves an empty slot), and its advance.
void MeasureGlyph(FT_Face face, u32 c, FT_BBox* box, s32* advance)
{
    *box = FT_BBox{0, 0, 0, 0};
    // advance.x on the next line is 26.6 fixed point, and the shift by 6 drops the fraction: 832
    // (13.0) and 850 both give 13.
    FT_Load_Char(face, c, FT_LOAD_DEFAULT);
    *advance = static_cast<s32>(face->glyph->advance.x >> 6);
    FT_Glyph glyph = nullptr;
    // When no glyph object can be made, the box stays at the {0, 0, 0, 0} set above.
    if (FT_Get_Glyph(face->glyph, &glyph) != 0) return;
    // FT_GLYPH_BBOX_PIXELS gives the control box fitted to whole pixels, with y growing upward
    // from the baseline.
    FT_Glyph_Get_CBox(glyph, FT_GLYPH_BBOX_PIXELS, box);
    // FT_Get_Glyph made a separate glyph object, so it is freed here; the slot stays with the
    // face.
    FT_Done_Glyph(glyph);
}

} // namespace

VLUnit* VLGUIUnicodeText::Create() { return new VLGUIUnicodeText(); }

// Returns the new class index, or -1 when the Embeddable parent is missing or registration fails;
// in that case no rows are registered.
int VLGUIUnicodeText::DeclareClass(VLUnitFactory* factory)
{
    SUnitClassInfos infos;
    infos.name = "GUIUnicodeText";
    infos.description = "Unicode text file drawn in a TrueType font";
    infos.uid = kClassUid;
    infos.createUnit = &VLGUIUnicodeText::Create;
    infos.parentIndex = factory->FindClassByName("Embeddable");
    int classIndex = -1;
    if (infos.parentIndex < 0 || factory->RegisterClass(&infos, &classIndex) != 0) return -1;
    // Each row binds a named attribute to a member offset with its component count, change hook
    // and id. CompatibilityColor has no hook, so a change to it renders nothing again, though Draw
    // reads color_ every frame.
    VLAttributeRow rows[] = {
        {"AutoDimension~X~Y", ATTRIBUTE_BOOLEAN, VL_ATTRIBUTE_OFFSET(VLGUIUnicodeText, autoDimension_), 2, &TextChanged,
         VLID_ATTR_GUIUnicodeText_AutoDimension},
        {"Scale~X~Y", ATTRIBUTE_F32, VL_ATTRIBUTE_OFFSET(VLGUIUnicodeText, scale_), 2, &ScaleChanged,
         VLID_ATTR_GUIUnicodeText_Scale},
        {"LineSpacing", ATTRIBUTE_S32, VL_ATTRIBUTE_OFFSET(VLGUIUnicodeText, lineSpacing_), 1, &TextChanged,
         VLID_ATTR_GUIUnicodeText_LineSpacing},
        {"Alignment~Left~Center~Right~Justified", ATTRIBUTE_ENUM, VL_ATTRIBUTE_OFFSET(VLGUIUnicodeText, alignment_), 1,
         &TextChanged, VLID_ATTR_GUIUnicodeText_Alignment},
        {"WordWrap", ATTRIBUTE_BOOLEAN, VL_ATTRIBUTE_OFFSET(VLGUIUnicodeText, wordWrap_), 1, &TextChanged,
         VLID_ATTR_GUIUnicodeText_WordWrap},
        {"CharSize~Width~Height", ATTRIBUTE_S32, VL_ATTRIBUTE_OFFSET(VLGUIUnicodeText, charSize_), 2, &TextChanged,
         VLID_ATTR_GUIUnicodeText_CharSize},
        {"TextFile@Text files|*.txt", ATTRIBUTE_PATH, VL_ATTRIBUTE_OFFSET(VLGUIUnicodeText, textFile_), 1, &TextChanged,
         VLID_ATTR_GUIUnicodeText_TextFile},
        {"Font@True type font files|*.ttf", ATTRIBUTE_PATH, VL_ATTRIBUTE_OFFSET(VLGUIUnicodeText, fontPath_), 1,
         &FontChanged, VLID_ATTR_GUIUnicodeText_Font},
        {"AutoScale", ATTRIBUTE_BOOLEAN, VL_ATTRIBUTE_OFFSET(VLGUIUnicodeText, autoScale_), 1, &TextChanged,
         VLID_ATTR_GUIUnicodeText_AutoScale},
        {"CompatibilityColor", ATTRIBUTE_COLOR, VL_ATTRIBUTE_OFFSET(VLGUIUnicodeText, color_), 1, nullptr,
         VLID_ATTR_GUIUnicodeText_CompatibilityColor},
    };
    // The colour's second id is only read from older files.
    const u8 compatibilityFlags[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    // The flag goes only to the tenth row, CompatibilityColor, so rows[9] must stay that row if
    // rows are reordered.
    std::copy(compatibilityFlags, compatibilityFlags + 10, rows[9].flags);
    RegisterAttributeRows(factory, classIndex, rows, sizeof rows / sizeof rows[0]);
    return classIndex;
}

void VLGUIUnicodeText::LogError(const std::string& text) const
{
    // Without a log service in the host the message is dropped.
    if (IVLLog* log = HostQuery<IVLLog>()) log->Write(text.c_str(), VL_LOG_ERROR, 0);
}

// ---------------------------------------------------------------- provider

void VLGUIUnicodeText::GetCellSize(int* size)
{
    // The cell is the CharSize attribute scaled by the absolute scale and rounded: 16 at scale 1.5
    // gives 24.
    size[0] = RoundToInt(static_cast<double>(charSize_[0]) * absScale_[0]);
    size[1] = RoundToInt(static_cast<double>(charSize_[1]) * absScale_[1]);
}

void VLGUIUnicodeText::GetGlyph(int, int index, VLGUIGlyph* out)
{
    // boxes_ is filled in RenderText in step with text_, so index must be below GetLength. x1 and
    // y1 are handed on reduced by one: a box with x0 0 and x1 7 reaches the layout as columns 0 to
    // 6.
    const GlyphBox& b = boxes_[static_cast<std::size_t>(index)];
    *out = VLGUIGlyph{b.x0, SaturatedSum(b.x1, -1), b.advance, b.y0, SaturatedSum(b.y1, -1)};
}

// ---------------------------------------------------------------- rendering

int VLGUIUnicodeText::LoadFont()
{
    // The old font is released before the new one is looked up, so a failed lookup leaves no font,
    // and UpdateText then drops the texture and stops.
    if (font_) font_->Release();
    font_ = nullptr;
    VLGUI* gui = VLGUI::Instance();
    if (IsActive() && !fontPath_.empty() && gui) {
        std::string absolute = fontPath_;
        // The serializer resolves the path for this unit's index; without a serializer the path is
        // used as written.
        if (IVLSerialize* serialize = HostQuery<IVLSerialize>())
            serialize->GetAbsolutePath(GetIndex(), fontPath_, &absolute);
        gui->GetFont(absolute, &font_);
    }
    return UpdateText();
}

int VLGUIUnicodeText::UpdateText()
{
    // A resize made by RenderText itself comes back here through the placement hooks; returning at
    // once keeps the texture that is being written.
    if (rendering_) return 0;
    // The old texture goes first, so every early return below leaves the unit drawing nothing.
    ReleaseExternalTexture();
    IVLFile* file = HostQuery<IVLFile>();
    if (!IsActive() || textFile_.empty() || !font_ || !file) return 0;
    std::string absolute = textFile_;
    if (IVLSerialize* serialize = HostQuery<IVLSerialize>())
        serialize->GetAbsolutePath(GetIndex(), textFile_, &absolute);
    VLFileHandle handle = nullptr;
    // A missing handle is treated like a failed open.
    if (file->Open(absolute, 0, &handle) != 0 || !handle) {
        LogError("Unable to open " + textFile_);
        return 0;
    }
    u32 size = 0;
    std::vector<u8> bytes;
    u32 count = 0;
    // When the size cannot be learned, nothing is read and an empty buffer goes on to RenderText.
    const bool measured = file->GetSize(handle, &size) == 0;
    // The limit is checked before any read, so an oversized file costs no memory: 262144 bytes
    // exactly is read, one byte more is refused.
    if (measured && size > kMaxTextFileBytes) {
        LogError(textFile_ + " unable to create text texture (text is too large ?)");
        file->Close(handle);
        return 0;
    }
    if (measured) {
        bytes.resize(size);
        // A failed read counts as zero bytes read.
        if (file->Read(handle, bytes.data(), size, &count) != 0) count = 0;
        // A file that shrank while read is taken as far as it was read.
        bytes.resize(std::min(count, size));
    }
    // rendering_ is set only around RenderText, so any hook it fires returns early; it is cleared
    // again before the file closes.
    rendering_ = true;
    RenderText(bytes.data(), bytes.size());
    rendering_ = false;
    file->Close(handle);
    return 0;
}

int VLGUIUnicodeText::RenderText(const u8* bytes, std::size_t size)
{
    // A file of neither accepted kind is logged and not drawn, since its texture was already
    // released.
    if (VLGUITextFileDecoder::Decode(bytes, size, &text_) != 0) {
        LogError(textFile_ + " unknown unicode text file type");
        return 1;
    }
    VLGUI* gui = VLGUI::Instance();
    FT_Face face = font_ ? font_->Face() : nullptr;
    if (!gui || !face) return 1;
    int cell[2];
    GetCellSize(cell);
    const s32 height = cell[1];
    // Width and height both come from the cell: CharSize 16 x 16 at scale 2 sets 32 x 32 pixels.
    if (FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(cell[0]), static_cast<FT_UInt>(height)) != 0) return 1;
    // boxes_ follows text_ one to one, because GetGlyph indexes it by character.
    boxes_.resize(text_.size());
    for (std::size_t i = 0; i < text_.size(); ++i) {
        FT_BBox box;
        s32 advance = 0;
        // FreeType's box has y up from the baseline; subtracting it from the cell height gives
        // rows down from the cell top: height 32, yMax 23 and yMin -6 give rows 9 to 38.
        MeasureGlyph(face, text_[i], &box, &advance);
        // A cell as high as the int range puts the box's rows past it: they stop there.
        boxes_[i] = GlyphBox{static_cast<s32>(box.xMin), SaturatedSum(height, -s64(box.yMax)),
                             static_cast<s32>(box.xMax), SaturatedSum(height, -s64(box.yMin)), advance};
    }

    VLGUITextSettings settings;
    settings.colour = color_;
    settings.lineSpacing = lineSpacing_;
    // With AutoScale, alignment falls back to 0 unless the width is automatic. The layout also
    // gets no width or height limit, since Draw stretches the texture to the dimension instead.
    settings.alignment = autoScale_ && !autoDimension_[0] ? 0 : alignment_;
    // The fixed width is in scaled pixels: dimension 100 at absolute scale 1.5 gives 150.
    settings.maxWidth = autoDimension_[0] || autoScale_ ? 0 : RoundToInt(dimension_[0] * static_cast<double>(absScale_[0]));
    settings.maxHeight = autoDimension_[1] || autoScale_ ? 0 : RoundToInt(dimension_[1] * static_cast<double>(absScale_[1]));
    settings.wordWrap = wordWrap_ ? 1 : 0;
    settings.cellGrid = 0;
    settings.pixelShader = PixelShader();
    // Layout runs at origin 0, 0, and the corner of the text is read back into min_ afterwards, so
    // the texture starts at the box and not at 0.
    const int origin[2] = {0, 0};
    // A failed layout, or one that places nothing, returns here with the texture already released.
    layout_.destinations.clear();
    if (gui->LayoutText(origin, settings, *this, layout_) != 0 || layout_.destinations.empty()) return 0;

    // min_ holds the top-left corner of the layout box. Draw adds it to the position and
    // WriteGlyphs subtracts it from each destination.
    min_[0] = layout_.box[0];
    min_[1] = layout_.box[1];
    // The texture size is the box extent: box {-1, 3, 120, 40} gives 121 x 37.
    const s32 texSize[2] = {SaturatedSum(layout_.box[2], -s64(layout_.box[0])),
                            SaturatedSum(layout_.box[3], -s64(layout_.box[1]))};
    if (SetExternalTexture(texSize, false) != 0) {
        LogError(textFile_ + " unable to create text texture (text is too large ?)");
        return 1;
    }
    // A text of no size (glyphs without pixels) gets no texture, and a texture
    // that does not lock is left as it is: nothing is written through nothing.
    void* bits = nullptr;
    s32 pitch = 0;
    // The texture counts as locked only when the call succeeds and gives a pointer.
    const bool locked = LockTexture(nullptr, &bits, &pitch) == 0 && bits;
    if (locked) WriteGlyphs(face, static_cast<u8*>(bits), pitch, texSize);
    // With AutoDimension, the unit's size follows the texture, divided back by the absolute scale:
    // 150 texels at scale 1.5 give 100. This resize re-enters UpdateText, which returns early
    // because rendering_ is set.
    if (autoDimension_[0] || autoDimension_[1]) {
        const s32 size[2] = {
            autoDimension_[0] ? RoundToInt(texSize[0] / static_cast<double>(absScale_[0])) : dimension_[0],
            autoDimension_[1] ? RoundToInt(texSize[1] / static_cast<double>(absScale_[1])) : dimension_[1]};
        SetDimension(size);
    }
    // The unlock comes after SetDimension, pairing with the lock above.
    if (locked) UnlockTexture();
    return 0;
}

// The texture cleared, then each emitted glyph's coverage combined into it by OR.
void VLGUIUnicodeText::WriteGlyphs(FT_FaceRec_* face, u8* texels, s32 pitch, const s32* texSize)
{
    // Each row is cleared over texSize[0] * 4 bytes, four per texel; bytes of the pitch past the
    // width are left as they are.
    for (s32 y = 0; y < texSize[1]; ++y)
        std::fill(texels + static_cast<std::size_t>(y) * pitch, texels + static_cast<std::size_t>(y) * pitch + texSize[0] * 4, 0);
    // Each emitted glyph names its character through indices, so a character shown twice is loaded
    // twice.
    for (std::size_t k = 0; k < layout_.destinations.size(); ++k) {
        const s32 index = layout_.indices[k];
        // The glyph is loaded again at the size set in RenderText; a FreeType failure skips only
        // this glyph.
        if (FT_Load_Char(face, text_[static_cast<std::size_t>(index)], FT_LOAD_DEFAULT) != 0) continue;
        if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) continue;
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        // Only 8-bit grey coverage is copied; other pixel modes are skipped.
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) continue;
        const GlyphBox& box = boxes_[static_cast<std::size_t>(index)];
        const VLRect2D& source = layout_.sources[k];
        const VLPoint2D& destination = layout_.destinations[k];
        // The bitmap is the glyph box (FreeType renders the box measured in
        // whole pixels); the layout cut the source to the text's box.
        for (s32 sy = source.top; sy < source.bottom; ++sy) {
            // Texture rows are destination rows shifted by min_[1]: destination y 12 with min_[1]
            // 3 writes from row 9.
            const s32 ty = destination.y - min_[1] + (sy - source.top);
            u32* line = reinterpret_cast<u32*>(texels + static_cast<std::size_t>(ty) * pitch);
            // Bitmap rows count from the glyph box top y0, so source row sy reads bitmap row sy -
            // y0.
            const u8* coverage = bitmap.buffer + static_cast<std::ptrdiff_t>(sy - box.y0) * bitmap.pitch;
            for (s32 sx = source.left; sx < source.right; ++sx) {
                const s32 tx = destination.x - min_[0] + (sx - source.left);
                // Coverage becomes alpha in the top byte, with white in the lower 24 bits.
                // Overlapping glyphs combine by bitwise OR: alpha 0x80 and 0x40 give 0xC0.
                line[tx] |= static_cast<u32>(coverage[sx - box.x0]) << 24 | 0x00FFFFFFu;
            }
        }
    }
}

// ---------------------------------------------------------------- drawing

int VLGUIUnicodeText::Draw()
{
    // Without a rendered texture there is nothing to draw.
    if (!externalTexture_) return 0;
    // UpdateText replaces the texture, so it is read again below rather than before this call.
    if (IsTextureRestored()) UpdateText();
    VLGraphic* graphic = VLGraphic::Instance();
    IVLResourceTexture* texture = externalTexture_;
    if (!texture || !graphic) return 0;
    const VLTextureDesc* desc = texture->GetDesc();
    float scale[2] = {1.0f, 1.0f};
    // AutoScale stretches the texture to the fixed dimension: width 100 over a 200-texel texture
    // gives scale 0.5. An automatic axis, or a texture size of zero, stays at 1.
    if (autoScale_) {
        if (!autoDimension_[0] && desc->width) scale[0] = static_cast<float>(dimension_[0]) / static_cast<float>(desc->width);
        if (!autoDimension_[1] && desc->height)
            scale[1] = static_cast<float>(dimension_[1]) / static_cast<float>(desc->height);
    }
    // The sprite starts at the absolute position plus the layout corner, so a box starting at x -1
    // is drawn one pixel left of the position.
    VLPoint2D destination{SaturatedSum(absPosition_[0], min_[0]), SaturatedSum(absPosition_[1], min_[1])};
    VLRect2D source{0, 0, desc->width, desc->height};
    // Clipping trims the source rectangle in texels, turning screen overflow back by the scale: 20
    // pixels past the right edge at scale 2 remove 10 texel columns.
    if (!IsEmptyWindow(absWindow_)) {
        // A zero scale leaves nothing to divide by, and nothing is drawn.
        if (scale[0] == 0.0f || scale[1] == 0.0f) return 0;
        const float right = static_cast<float>(destination.x) + static_cast<float>(desc->width) * scale[0];
        const float bottom = static_cast<float>(destination.y) + static_cast<float>(desc->height) * scale[1];
        if (right > static_cast<float>(absWindow_[2]))
            source.right = SaturatedSum(source.right, -s64(RoundToInt((right - static_cast<float>(absWindow_[2])) / scale[0])));
        if (bottom > static_cast<float>(absWindow_[3]))
            source.bottom = SaturatedSum(source.bottom, -s64(RoundToInt((bottom - static_cast<float>(absWindow_[3])) / scale[1])));
        // Left and top overflow also move the destination onto the window edge, so the part that
        // is drawn keeps its place on screen.
        if (destination.x < absWindow_[0]) {
            source.left = SaturatedSum(source.left, RoundToInt((double(absWindow_[0]) - destination.x) / scale[0]));
            destination.x = absWindow_[0];
        }
        if (destination.y < absWindow_[1]) {
            source.top = SaturatedSum(source.top, RoundToInt((double(absWindow_[1]) - destination.y) / scale[1]));
            destination.y = absWindow_[1];
        }
        // A sprite wholly outside the window leaves an empty or inverted source and is not drawn.
        if (source.left >= source.right || source.top >= source.bottom) return 0;
    }
    // record_ is reused every frame; its single destination and source are replaced on each call.
    record_.colour = color_;
    record_.scale[0] = scale[0];
    record_.scale[1] = scale[1];
    record_.angle = absRotation_;
    record_.textureAlpha = 1;
    record_.destinations.assign(1, destination);
    record_.sources.assign(1, source);
    record_.pixelShader = PixelShader();
    graphic->SetTexture(0, texture);
    graphic->ResetTextures();
    graphic->Draw2D(&record_, 0);
    return 0;
}

// ---------------------------------------------------------------- life and hooks

int VLGUIUnicodeText::OnDimensionChanged()
{
    // The base class handles the resize first, then the text is rendered again; the base result is
    // returned.
    const int result = VLUnitEmbeddable::OnDimensionChanged();
    UpdateText();
    return result;
}

// Scale changes alter the cell size and the fixed limits, so the text is rendered again after the
// base placement.
void VLGUIUnicodeText::PlaceScale()
{
    VLUnitEmbeddable::PlaceScale();
    UpdateText();
}

void VLGUIUnicodeText::PlaceWindow()
{
    VLUnitEmbeddable::PlaceWindow();
    UpdateText();
}

// Attributes go back to their defaults after the base Init: 16 x 16 characters, automatic size on
// both axes and white colour.
int VLGUIUnicodeText::Init()
{
    const int result = VLUnitEmbeddable::Init();
    font_ = nullptr;
    color_ = 0xFFFFFFFF;
    SetDrawable(true);
    lineSpacing_ = 0;
    alignment_ = 0;
    wordWrap_ = false;
    charSize_[0] = charSize_[1] = 16;
    autoDimension_[0] = autoDimension_[1] = true;
    autoScale_ = false;
    rendering_ = false;
    min_[0] = min_[1] = 0;
    return result;
}

int VLGUIUnicodeText::Close()
{
    // Gives back the font reference taken in LoadFont before the base class closes.
    if (font_) font_->Release();
    font_ = nullptr;
    return VLUnitEmbeddable::Close();
}

} // namespace vlx
