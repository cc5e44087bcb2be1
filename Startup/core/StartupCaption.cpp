/*
 * Draws a frames-per-second caption through a hidden GUIFont unit. Show releases any earlier font,
 * then creates the unit, links itself to it, gives it the font image and registers the caption as
 * a custom draw object with the scene. Hide undoes those steps. Draw asks the core for the rate,
 * and DrawRate writes the text at (4, 4) only once the font's sprite has frames. OnTargetClosed
 * clears the pointer when the unit is closed elsewhere, so a later Hide does nothing.
 */
#include "StartupCaption.h"
#include <new>
#include <sstream>
#include "HostCore.h"
#include "VLCore.h"
#include "vlx/IVLFile.h"
#include "vlx/IVLGUIFont.h"
#include "vlx/IVLSceneManager.h"
#include "vlx/IVLUnitFactory.h"
#include "vlx/IVLUnit.h"
#include "vlx/IVLUnitSprite.h"
#include "vlx/VLGUITextSettings.h"

namespace vlx {

void StartupCaption::Create()
{
    if (!Instance()) new (std::nothrow) StartupCaption();
}

StartupCaption::~StartupCaption() { Hide(); }

int StartupCaption::QueryInterface(const u64*, void** out)
{
    *out = nullptr;
    return 2;
}

int StartupCaption::Show(bool show)
{
    Hide();
    // shown_ records the request even when the font cannot be made, so IsShown and HasFont may
    // differ.
    shown_ = show ? 1 : 0;
    if (!show) return 0;
    IVLFile* file = HostQuery<IVLFile>();
    // A missing file system or font image is the only case that returns 1; other failures return 0
    // with no font.
    if (!file || !file->Exists("StartupFont.bmp")) return 1;
    IVLUnitFactory* factory = HostQuery<IVLUnitFactory>();
    if (!factory) return 0;
    const int classIndex = factory->FindClassByName("GUIFont");
    if (classIndex < 0) return 0;
    if (factory->CreateHiddenUnit(classIndex, &font_) != 0 || !font_) {
        font_ = nullptr;
        return 0;
    }
    font_->AddLinker(this);
    if (IVLUnitSprite* sprite = QueryInterfaceT<IVLUnitSprite>(font_)) {
        const std::string images = "StartupFont.bmp";
        sprite->SetImages(&images);
    }
    if (IVLSceneManager* scene = HostQuery<IVLSceneManager>()) scene->AddCustomDrawObject(this, true);
    return 0;
}

int StartupCaption::Hide()
{
    if (!font_) return 0;
    // The member is cleared before RemoveLinker and Release, so a close notice during them would
    // find font_ already null and change nothing.
    IVLUnit* font = font_;
    font_ = nullptr;
    font->RemoveLinker(this);
    font->Release();
    if (IVLSceneManager* scene = HostQuery<IVLSceneManager>()) scene->RemoveCustomDrawObject(this);
    return 0;
}

int StartupCaption::OnTargetClosed(IVLUnit* unit)
{
    if (unit == font_) font_ = nullptr;
    return 0;
}

int StartupCaption::OnTargetChanged(IVLUnit*) { return 0; }

int StartupCaption::Draw()
{
    VLCore* core = VLCore::Instance();
    return core ? DrawRate(core->GetFramesPerSecond()) : 0;
}

int StartupCaption::DrawRate(float framesPerSecond)
{
    IVLGUIFont* font = font_ ? QueryInterfaceT<IVLGUIFont>(font_) : nullptr;
    IVLUnitSprite* sprite = font_ ? QueryInterfaceT<IVLUnitSprite>(font_) : nullptr;
    if (!font || !sprite || !sprite->HasFrames()) return 0;
    const int position[2] = {4, 4};
    font->DrawText(Text(framesPerSecond), position, VLGUITextSettings());
    return 0;
}

std::string StartupCaption::Text(float framesPerSecond)
{
    std::ostringstream text;
    text << "Fps:" << framesPerSecond;
    return text.str();
}

} // namespace vlx
