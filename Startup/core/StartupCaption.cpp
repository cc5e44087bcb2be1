#include "StartupCaption.h"
#include <new>
#include "HostCore.h"
#include "vlx/IVLFile.h"
#include "vlx/IVLSceneManager.h"
#include "vlx/IVLUnitFactory.h"
#include "vlx/IVLUnit.h"

namespace vlx {

void StartupCaption::Create()
{
    if (!Instance()) new (std::nothrow) StartupCaption();
}

StartupCaption::~StartupCaption() { Hide(); }

int StartupCaption::Show(bool show)
{
    shown_ = show ? 1 : 0;
    font_ = nullptr;
    if (!show) return 0;
    IVLFile* file = HostQuery<IVLFile>();
    if (!file || !file->Exists("StartupFont.bmp")) return 1;
    IVLUnitFactory* factory = HostQuery<IVLUnitFactory>();
    if (!factory) return 0;
    const int classIndex = factory->FindClassByName("GUIFont");
    if (classIndex < 0) return 0;
    if (factory->CreateHiddenUnit(classIndex, &font_) != 0 || !font_) {
        font_ = nullptr;
        return 0;
    }
    if (IVLSceneManager* scene = HostQuery<IVLSceneManager>()) scene->AddCustomDrawObject(this, true);
    return 0;
}

int StartupCaption::Hide()
{
    if (!font_) return 0;
    font_->Release();
    font_ = nullptr;
    if (IVLSceneManager* scene = HostQuery<IVLSceneManager>()) scene->RemoveCustomDrawObject(this);
    return 0;
}

int StartupCaption::Draw() { return 0; }

} // namespace vlx
