#include "VLSceneManager.h"
#include <algorithm>
#include "core/HostCore.h"
#include "vlx/IVLCustomDrawObject.h"
#include "vlx/IVLGraphicDevice.h"

namespace vlx {

int VLSceneManager::QueryInterface(const u64* id, void** out)
{
    if (AnswerInterface<IVLSceneManager>(id, out, this)) return 0;
    if (AnswerInterface<IVLSceneCollisionManager>(id, out, this)) return 0;
    *out = nullptr;
    return 2;
}

int VLSceneManager::Init(int) { return 0; }

int VLSceneManager::Release(int) { return 0; }

int VLSceneManager::AddCustomDrawObject(IVLCustomDrawObject* object, bool afterUnits)
{
    if (!object) return 0;
    (afterUnits ? after_ : before_).push_back(object);
    return 0;
}

int VLSceneManager::RemoveCustomDrawObject(IVLCustomDrawObject* object)
{
    before_.erase(std::remove(before_.begin(), before_.end(), object), before_.end());
    after_.erase(std::remove(after_.begin(), after_.end(), object), after_.end());
    return 0;
}

// Until cameras exist the whole screen is one pass: the custom draw objects
// drawn inside one scene, then one present.
int VLSceneManager::Render()
{
    IVLGraphicDevice* device = HostQuery<IVLGraphicDevice>();
    if (!device) return 0;
    if (device->BeginScene(0) != 0) return 0;
    for (IVLCustomDrawObject* object : before_) object->Draw();
    for (IVLCustomDrawObject* object : after_) object->Draw();
    device->EndScene();
    device->Present();
    return 0;
}

} // namespace vlx
