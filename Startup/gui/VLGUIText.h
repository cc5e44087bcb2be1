#pragma once
// A text drawn with a bitmap font unit (class "GUIText"). It keeps the text
// and its layout options as attributes, follows the text's size when
// AutoDimension is on, and asks the font to draw at its absolute position.
#include <string>
#include "units2d/VLUnitDisplay2D.h"
#include "vlx/IVLGUIText.h"
#include "vlx/VLGUITextSettings.h"

struct lua_State;

namespace vlx {

class IVLGUIFont;

class VLGUIText : public VLUnitDisplay2D, public IVLGUIText {
public:
    static constexpr u64 kClassUid = 0x00035838F285DF17ull;

    static int DeclareClass(VLUnitFactory* factory);
    static VLUnit* Create();

    // IVLUnknown: IVLGUIText, then the Display2D answers.
    int QueryInterface(const u64* id, void** out) override;

    // IVLGUIText
    const std::string& GetText() override { return text_; }
    int SetText(const std::string& text) override;
    int GetFont() override;
    int SetFont(int unitIndex) override;
    u32 GetPage() override { return page_; }
    int SetPage(u32 page) override;
    int GetColor(u32* out) override;
    int SetColor(u32 colour) override;

    // IVLUnit: the font draws the text; 1 without a font or its pages.
    int Draw() override;

    // VLUnit
    int Init() override;
    int Close() override;
    int Load() override;
    // After a file is read: the absolute scale, then the layout.
    int Relayout() override;

    // Placement hooks that lay the text out again.
    int OnDimensionChanged() override;
    void PlaceScale() override;
    void PlaceWindow() override;

    // Sizes the unit to its text (AutoDimension) or its display rectangle to the unit.
    virtual int UpdateLayout();

    VLGUITextSettings MakeSettings() const;
    // The font unit's IVLGUIFont face, null when none.
    IVLGUIFont* FontObject() const;
    bool AutoDimension() const { return autoDimension_; }

    // Lua methods.
    static int GetTextSize(lua_State* L, IVLUnit* unit, int* results);
    static int GetTextNbLines(lua_State* L, IVLUnit* unit, int* results);

private:
    IVLUnitRef* font_ = nullptr;
    bool autoDimension_ = true;
    std::string text_;
    u32 page_ = 0;
    u32 colour_ = 0xFFFFFFFF;
    s32 charSpacing_ = 2;
    s32 lineSpacing_ = 0;
    bool fixedWidth_ = false;
    s32 alignment_ = 0;
    bool wordWrap_ = false;
};

} // namespace vlx
