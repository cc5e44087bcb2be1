/*
 * Binds four script methods to the sprite class and carries each one out on the unit the script
 * calls it on. Register attaches them, with their help texts, to a class index through the script
 * binding singleton. Each method fetches that singleton again and casts the unit to a sprite,
 * returning 0 with nothing done when either is missing. Methods return 1 only on their error
 * paths, and GetFrame is the only one that pushes a value and sets the result count.
 */
#include "VLUnitSpriteScriptMethods.h"
#include <algorithm>
#include "VLUnitSprite.h"
#include "scene/VLGraphic.h"
#include "units/VLUnitScriptBinding.h"
#include "vlx/IVLGraphicDevice2D.h"
#include "vlx/VLMath.h"

namespace vlx {

namespace {

// Yields null for any unit that is not a sprite or derived from one, which every method below
// treats as nothing to do.
VLUnitSprite* AsSprite(IVLUnit* unit) { return dynamic_cast<VLUnitSprite*>(unit); }

} // namespace

// Registers nothing when there is no script binding or the class index is negative.
void VLUnitSpriteScriptMethods::Register(int classIndex)
{
    VLUnitScriptBinding* lua = VLUnitScriptBinding::Instance();
    if (!lua || classIndex < 0) return;
    lua->RegisterClassFunction(classIndex, "SetFrame", SetFrame,
                               "(frame): shows the frame of that 0-based number (no number reads as 0); an error when "
                               "the sprite has fewer");
    lua->RegisterClassFunction(classIndex, "GetFrame", GetFrame, "() -> number: the 0-based number of the frame shown");
    lua->RegisterClassFunction(classIndex, "TakeSnapshot", TakeSnapshot,
                               "([left [, right [, top [, bottom [, zoomX [, zoomY]]]]]]): the sprite's image becomes "
                               "a copy of the screen, or of that part of it in 2D coordinates, zoomed when a zoom is "
                               "given");
    lua->RegisterClassFunction(classIndex, "Save", Save,
                               "(path): writes the image the sprite shows to a TGA file (24 bits, no alpha)");
}

int VLUnitSpriteScriptMethods::SetFrame(lua_State* L, IVLUnit* unit, int*)
{
    VLUnitScriptBinding* lua = VLUnitScriptBinding::Instance();
    VLUnitSprite* sprite = AsSprite(unit);
    if (!lua || !sprite) return 0;
    // A negative number wraps on the cast to u32 (for example -1 becomes 4294967295), so it fails
    // the range check below instead of being taken as a frame.
    const u32 frame = static_cast<u32>(lua->ToInteger(L, 1));
    // Valid frames run from 0 to the frame count minus one; a sprite with no frames rejects every
    // number.
    if (frame >= sprite->GetFrameCount()) {
        lua->ReportError(L, "sprite frame index out of range");
        return 1;
    }
    sprite->SetFrame(frame);
    return 0;
}

int VLUnitSpriteScriptMethods::GetFrame(lua_State* L, IVLUnit* unit, int* results)
{
    VLUnitScriptBinding* lua = VLUnitScriptBinding::Instance();
    VLUnitSprite* sprite = AsSprite(unit);
    if (!lua || !sprite) return 0;
    // Pushes one integer and sets the result count to 1; the other methods leave that count
    // untouched.
    lua->PushInteger(L, static_cast<int>(sprite->GetFrame()));
    *results = 1;
    return 0;
}

// Arguments in 2D coordinates, all optional: left, right, top, bottom, zoomX, zoomY.
int VLUnitSpriteScriptMethods::TakeSnapshot(lua_State* L, IVLUnit* unit, int*)
{
    VLUnitScriptBinding* lua = VLUnitScriptBinding::Instance();
    VLUnitSprite* sprite = AsSprite(unit);
    IVLGraphicDevice2D* device = VLUnit2D::Device2D();
    VLGraphic* graphic = VLGraphic::Instance();
    const VLScreenMode* mode = device ? device->GetScreenMode() : nullptr;
    if (!lua || !sprite || !mode || !graphic) return 0;
    // The argument count picks the case: with none, the whole screen is taken with no zoom.
    const int count = lua->GetTop(L);
    if (count == 0) {
        sprite->TakeSnapshot(nullptr, nullptr);
        return 0;
    }
    const float* s = graphic->GetScale2D();
    // A script coordinate is multiplied by the 2D scale of its axis and rounded; for example, a
    // left of 10.4 at scale 2 gives 20.8 and then 21.
    auto scaled = [&](int position, float factor) {
        return RoundToInt(lua->ToNumber(L, position) * static_cast<double>(factor));
    };
    // The rectangle is stored as left, top, right, bottom, while the arguments come as left,
    // right, top, bottom. Top defaults to 0, and right and bottom default to the screen size when
    // fewer arguments are given.
    s32 rect[4] = {scaled(1, s[0]), 0, mode->width, mode->height};
    if (count >= 2) rect[2] = scaled(2, s[0]);
    if (count >= 3) rect[1] = scaled(3, s[1]);
    if (count >= 4) rect[3] = scaled(4, s[1]);
    // Clamps the rectangle to the screen, so a left of -5 becomes 0 and a right past the width
    // becomes the width.
    rect[0] = std::max(rect[0], 0);
    rect[1] = std::max(rect[1], 0);
    rect[2] = std::min(rect[2], mode->width);
    rect[3] = std::min(rect[3], mode->height);
    float zoom[2] = {1.0f, 1.0f};
    // A zoom is passed only with a fifth argument; zoomY then stays 1 unless a sixth is given.
    if (count >= 5) {
        zoom[0] = static_cast<float>(lua->ToNumber(L, 5));
        if (count >= 6) zoom[1] = static_cast<float>(lua->ToNumber(L, 6));
    }
    sprite->TakeSnapshot(rect, count >= 5 ? zoom : nullptr);
    return 0;
}

int VLUnitSpriteScriptMethods::Save(lua_State* L, IVLUnit* unit, int*)
{
    VLUnitScriptBinding* lua = VLUnitScriptBinding::Instance();
    VLUnitSprite* sprite = AsSprite(unit);
    if (!lua || !sprite) return 0;
    // A nonzero result from the argument check ends the call with 1 before the path is read.
    if (lua->CheckArgCount(L, 1, false) != 0) return 1;
    const char* path = lua->ToString(L, 1);
    if (!path) {
        lua->ArgError(L, 1);
        return 1;
    }
    std::string failure;
    // SaveImage returns 0 on success; otherwise the failure text it filled in is added to the
    // error, after the path.
    if (sprite->SaveImage(path, &failure) == 0) return 0;
    lua->ReportError(L, ("Save wrote no file " + std::string(path) + ": " + failure).c_str());
    return 1;
}

} // namespace vlx
