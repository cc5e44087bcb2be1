/*
 * Defines the "GUIText" unit under Display2D. Its attributes hold the text, the font reference and
 * the layout options, and every attribute but Color has a hook that redoes the layout (Scale
 * through the absolute scale). UpdateLayout either fits the display rectangle to the unit's size
 * or, with AutoDimension, measures the text through the font's GetTextExtent and then sizes and
 * shifts the unit to it. Drawing and both Lua methods go through FontObject and MakeSettings, so
 * the font unit does the layout. The font reference exists only between Init and Close; outside
 * that span SetFont fails and no font is found.
 */
#include "VLGUIText.h"
#include <algorithm>
#include "files/VLSerialize.h"
#include "units/VLUnitFactory.h"
#include "units/VLUnitScriptBinding.h"
#include "units/VLAttributeRow.h"
#include "vlx/IVLGUIFont.h"
#include "vlx/IVLUnitRef.h"
#include "vlx/IVLUnitSprite.h"
#include "vlx/SUnitClassInfos.h"
#include "vlx/StructureMember.h"
#include "vlx/VLMath.h"

namespace vlx {

namespace {

// Null for any unit that is not a GUIText, so the hooks then do nothing.
VLGUIText* AsText(IVLUnknown* target) { return dynamic_cast<VLGUIText*>(target); }

void LayoutChanged(IVLUnknown* target)
{
    if (VLGUIText* unit = AsText(target)) unit->UpdateLayout();
}
void ScaleChanged(IVLUnknown* target)
{
    // The absolute scale's hook lays the text out.
    if (VLGUIText* unit = AsText(target)) unit->UpdateAbsoluteScale();
}

// The text a Lua method works on: its first argument, else the unit's Text.
// False after an argument error.
bool MethodText(VLUnitScriptBinding* lua, lua_State* L, VLGUIText* unit, std::string* out)
{
    // With no argument, the unit's own Text is used.
    if (lua->GetTop(L) < 1) {
        *out = unit->GetText();
        return true;
    }
    const char* text = lua->ToString(L, 1);
    if (!text) {
        // The caller then returns 1 without pushing a result.
        lua->ArgError(L, 1);
        return false;
    }
    *out = text;
    return true;
}

} // namespace

VLUnit* VLGUIText::Create() { return new VLGUIText(); }

int VLGUIText::DeclareClass(VLUnitFactory* factory)
{
    SUnitClassInfos infos;
    infos.name = "GUIText";
    infos.description = "Text drawn with a bitmap font";
    infos.uid = kClassUid;
    infos.createUnit = &VLGUIText::Create;
    // Display2D must already be declared; otherwise, or when registration fails, the result is -1
    // and no attributes are added.
    infos.parentIndex = factory->FindClassByName("Display2D");
    int classIndex = -1;
    if (infos.parentIndex < 0 || factory->RegisterClass(&infos, &classIndex) != 0) return -1;
    const VLAttributeRow rows[] = {
        {"Font", ATTRIBUTE_UNIT, VL_ATTRIBUTE_OFFSET(VLGUIText, font_), 1, &LayoutChanged, VLID_ATTR_GUIText_Font,
         "GUIFont"},
        {"AutoDimension", ATTRIBUTE_BOOLEAN, VL_ATTRIBUTE_OFFSET(VLGUIText, autoDimension_), 1, &LayoutChanged,
         VLID_ATTR_GUIText_AutoDimension},
        {"Text", ATTRIBUTE_STRING, VL_ATTRIBUTE_OFFSET(VLGUIText, text_), 1, &LayoutChanged, VLID_ATTR_GUIText_Text},
        {"Page", ATTRIBUTE_U32, VL_ATTRIBUTE_OFFSET(VLGUIText, page_), 1, &LayoutChanged, VLID_ATTR_GUIText_Page},
        {"Color", ATTRIBUTE_COLOR, VL_ATTRIBUTE_OFFSET(VLGUIText, colour_), 1, nullptr, VLID_ATTR_GUIText_Color},
        {"Scale~X~Y", ATTRIBUTE_F32, VL_ATTRIBUTE_OFFSET(VLGUIText, scale_), 2, &ScaleChanged, VLID_ATTR_GUIText_Scale},
        {"CharSpacing", ATTRIBUTE_S32, VL_ATTRIBUTE_OFFSET(VLGUIText, charSpacing_), 1, &LayoutChanged,
         VLID_ATTR_GUIText_CharSpacing},
        {"LineSpacing", ATTRIBUTE_S32, VL_ATTRIBUTE_OFFSET(VLGUIText, lineSpacing_), 1, &LayoutChanged,
         VLID_ATTR_GUIText_LineSpacing},
        {"FixedWidth", ATTRIBUTE_BOOLEAN, VL_ATTRIBUTE_OFFSET(VLGUIText, fixedWidth_), 1, &LayoutChanged,
         VLID_ATTR_GUIText_FixedWidth},
        {"Alignment~Left~Center~Right", ATTRIBUTE_ENUM, VL_ATTRIBUTE_OFFSET(VLGUIText, alignment_), 1, &LayoutChanged,
         VLID_ATTR_GUIText_Alignment},
        {"WordWrap", ATTRIBUTE_BOOLEAN, VL_ATTRIBUTE_OFFSET(VLGUIText, wordWrap_), 1, &LayoutChanged,
         VLID_ATTR_GUIText_WordWrap},
    };
    RegisterAttributeRows(factory, classIndex, rows, sizeof rows / sizeof rows[0]);
    // Without a script binding the class has no Lua methods.
    if (VLUnitScriptBinding* lua = VLUnitScriptBinding::Instance()) {
        lua->RegisterClassFunction(classIndex, "GetTextSize", &VLGUIText::GetTextSize,
                                   "([text]) -> {width, height}: the size in pixels of the text, or of the unit's own "
                                   "Text, laid out with the unit's font and settings; 0, 0 without a font, and until "
                                   "the GUIFont unit Font names is active (its pages loaded): while a project starts, "
                                   "a text's script may run before its font's turn, so read it from the first "
                                   "OnUpdate on, or get the font with VLUnitFactory.GetUnit first, which starts it");
        lua->RegisterClassFunction(classIndex, "GetTextNbLines", &VLGUIText::GetTextNbLines,
                                   "([text]) -> number: how many lines the text, or the unit's own Text, takes with "
                                   "the unit's settings; nothing without a font");
    }
    return classIndex;
}

int VLGUIText::QueryInterface(const u64* id, void** out)
{
    if (AnswerInterface<IVLGUIText>(id, out, this)) return 0;
    return VLUnitDisplay2D::QueryInterface(id, out);
}

// ---------------------------------------------------------------- IVLGUIText

int VLGUIText::SetText(const std::string& text)
{
    // Only stores the text: unlike the Text attribute's hook, this does not lay it out again, and
    // SetPage behaves the same way.
    text_ = text;
    return 0;
}

int VLGUIText::GetFont() { return font_ ? font_->GetTargetIndex() : -1; }

int VLGUIText::SetFont(int unitIndex)
{
    // There is no reference before Init or after Close.
    if (!font_) return 1;
    font_->SetTargetIndex(unitIndex);
    return 0;
}

int VLGUIText::SetPage(u32 page)
{
    page_ = page;
    return 0;
}

int VLGUIText::GetColor(u32* out)
{
    *out = colour_;
    return 0;
}

int VLGUIText::SetColor(u32 colour)
{
    colour_ = colour;
    return 0;
}

// ---------------------------------------------------------------- layout

IVLGUIFont* VLGUIText::FontObject() const
{
    VLUnitFactory* factory = VLUnitFactory::Instance();
    // The index is -1 without a reference or target; a unit that lacks IVLGUIFont also yields
    // null.
    const int index = font_ ? font_->GetTargetIndex() : -1;
    VLUnit* unit = index >= 0 && factory ? factory->GetUnitObject(index) : nullptr;
    return unit ? QueryInterfaceT<IVLGUIFont>(unit) : nullptr;
}

VLGUITextSettings VLGUIText::MakeSettings() const
{
    // Limits and clip come from the unit: its size is the max width and height, its absolute
    // window is the clip, and the scale is the absolute one. A GUIText always lays out on the 16 x
    // 16 cell grid.
    VLGUITextSettings s;
    s.colour = colour_;
    s.page = static_cast<s32>(page_);
    s.scaleX = absScale_[0];
    s.scaleY = absScale_[1];
    s.charSpacing = charSpacing_;
    s.lineSpacing = lineSpacing_;
    s.alignment = alignment_;
    s.fixedWidth = fixedWidth_ ? 1 : 0;
    s.wordWrap = wordWrap_ ? 1 : 0;
    s.maxWidth = dimension_[0];
    s.maxHeight = dimension_[1];
    std::copy(absWindow_, absWindow_ + 4, s.clip);
    s.pixelShader = PixelShader();
    s.cellGrid = 1;
    return s;
}

int VLGUIText::UpdateLayout()
{
    IVLGUIFont* font = FontObject();
    int extent[4] = {0, 0, 0, 0};
    // Without AutoDimension the size stays as it is, and only the display rectangle follows it,
    // anchored at 0, 0.
    if (!autoDimension_) {
        display_[0] = display_[1] = 0;
        display_[2] = dimension_[0];
        display_[3] = dimension_[1];
    } else if (!font) {
        dimension_[0] = dimension_[1] = 0;
        // The qualified call skips this class's OnDimensionChanged, which would lay the text out
        // again.
        VLUnit2D::OnDimensionChanged();
    } else {
        VLGUITextSettings settings = MakeSettings();
        // Measured without limits, so the current size neither wraps the text nor bounds the new
        // size.
        settings.maxWidth = settings.maxHeight = 0;
        if (font->GetTextExtent(text_, settings, extent) != 0) std::fill(extent, extent + 4, 0);
        // A text without glyphs measures nothing.
        if (extent[0] > extent[2] || extent[1] > extent[3]) std::fill(extent, extent + 4, 0);
        const s32 width = SaturatedSum(extent[2], -s64(extent[0]));
        // Centre and right alignment keep the text's anchor by moving the unit by the room, which
        // is read before dimension_ is overwritten. Going from width 100 to 60 moves a
        // right-aligned unit 40 pixels right and a centred one 20.
        if (alignment_ == 1 || alignment_ == 2) {
            const s32 room = SaturatedSum(dimension_[0], -s64(width));
            const s32 position[2] = {SaturatedSum(position_[0], alignment_ == 1 ? room / 2 : room), position_[1]};
            SetPosition(position);
        }
        dimension_[0] = width;
        dimension_[1] = SaturatedSum(extent[3], -s64(extent[1]));
        VLUnit2D::OnDimensionChanged();
        // The text's own box is where the unit is picked.
        std::copy(extent, extent + 4, display_);
    }
    return 0;
}

int VLGUIText::OnDimensionChanged()
{
    // With AutoDimension the text fixes the size, so a size change does not redo the layout here.
    const int result = VLUnitDisplay2D::OnDimensionChanged();
    if (!autoDimension_) UpdateLayout();
    return result;
}

void VLGUIText::PlaceScale()
{
    VLUnitDisplay2D::PlaceScale();
    // A scale change always lays the text out again, since the absolute scale sets the glyph
    // sizes.
    UpdateLayout();
}

void VLGUIText::PlaceWindow()
{
    VLUnitDisplay2D::PlaceWindow();
    // Only an auto-sized text needs a new layout when its window changes.
    if (autoDimension_) UpdateLayout();
}

int VLGUIText::Relayout()
{
    VLUnitDisplay2D::Relayout();
    // PlaceScale also runs UpdateLayout.
    PlaceScale();
    return 0;
}

// ---------------------------------------------------------------- drawing and life

int VLGUIText::Draw()
{
    VLUnitDisplay2D::Draw();
    IVLGUIFont* font = FontObject();
    IVLUnitSprite* sprite = font ? QueryInterfaceT<IVLUnitSprite>(font) : nullptr;
    // Nothing is drawn until the font unit is a sprite with frames, that is, with its pages
    // loaded.
    if (!font || !sprite || !sprite->HasFrames()) return 1;
    font->DrawText(text_, absPosition_, MakeSettings());
    return 0;
}

int VLGUIText::Init()
{
    const int result = VLUnitDisplay2D::Init();
    SetDrawable(true);
    // Init resets every attribute to the defaults the header also gives.
    autoDimension_ = true;
    text_.clear();
    page_ = 0;
    colour_ = 0xFFFFFFFF;
    charSpacing_ = 2;
    lineSpacing_ = 0;
    fixedWidth_ = false;
    alignment_ = 0;
    wordWrap_ = false;
    if (VLUnitFactory* factory = VLUnitFactory::Instance()) {
        const u64 uid = VLID_ATTR_GUIText_Font;
        // The reference is tied to this unit's index and to the Font attribute's uid.
        font_ = factory->CreateUnitRef(GetIndex(), &uid);
    }
    return result;
}

int VLGUIText::Close()
{
    if (font_) {
        // The reference is detached from its owner before release; the null then makes GetFont
        // return -1 and SetFont fail.
        font_->SetOwner(nullptr, font_->GetAttributeUid());
        font_->Release();
        font_ = nullptr;
    }
    return VLUnitDisplay2D::Close();
}

// Files up to 0x10004 stored the colour's transparency, not its opacity.
int VLGUIText::Load()
{
    const int result = VLUnitDisplay2D::Load();
    VLSerialize* serialize = VLSerialize::Instance();
    // The XOR inverts the alpha byte, so a stored 0x20 becomes 0xDF. This runs only after a
    // successful base load.
    if (result == 0 && serialize && serialize->GetFileVersion() <= 0x10004) colour_ ^= 0xFF000000u;
    return result;
}

// ---------------------------------------------------------------- Lua methods

int VLGUIText::GetTextSize(lua_State* L, IVLUnit* unit, int* results)
{
    VLUnitScriptBinding* lua = VLUnitScriptBinding::Instance();
    VLGUIText* text = dynamic_cast<VLGUIText*>(unit);
    // With no binding, or a unit that is not a GUIText, no result is pushed.
    if (!lua || !text) return 0;
    std::string measured;
    if (!MethodText(lua, L, text, &measured)) return 1;
    int extent[4] = {0, 0, 0, 0};
    IVLGUIFont* font = text->FontObject();
    // Unlike UpdateLayout, this keeps the unit's size as max width and height, so word wrap
    // applies. A failure, no font or an x extent without glyphs gives 0, 0.
    if (!font || font->GetTextExtent(measured, text->MakeSettings(), extent) != 0 || extent[0] > extent[2])
        std::fill(extent, extent + 4, 0);
    StructureMember members[2] = {};
    members[0].name = "width";
    members[0].type = STRUCT_MEMBER_INT;
    members[0].integer = SaturatedSum(extent[2], -s64(extent[0]));
    members[1].name = "height";
    members[1].type = STRUCT_MEMBER_INT;
    members[1].integer = SaturatedSum(extent[3], -s64(extent[1]));
    // Returned as one structure with width and height fields.
    lua->PushStructure(L, members, 2, nullptr, 0);
    *results = 1;
    return 0;
}

int VLGUIText::GetTextNbLines(lua_State* L, IVLUnit* unit, int* results)
{
    VLUnitScriptBinding* lua = VLUnitScriptBinding::Instance();
    VLGUIText* text = dynamic_cast<VLGUIText*>(unit);
    if (!lua || !text) return 0;
    std::string measured;
    if (!MethodText(lua, L, text, &measured)) return 1;
    IVLGUIFont* font = text->FontObject();
    // Without a font nothing is pushed.
    if (!font) return 0;
    lua->PushInteger(L, font->GetLineCount(measured, text->MakeSettings()));
    *results = 1;
    return 0;
}

} // namespace vlx
