#include "VLSceneManager.h"
#include <algorithm>
#include "core/HostCore.h"
#include "core/VLCore.h"
#include "core/VLProfiler.h"
#include "resources/VLResources.h"
#include "core/VLTimer.h"
#include "vlx/IVLCustomDrawObject.h"
#include "vlx/IVLGraphicDevice.h"
#include "vlx/IVLUnit.h"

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

// Until render targets exist the current viewport is the device's, or the
// whole screen mode.
const VLRect4* VLSceneManager::GetCurrentViewport()
{
    IVLGraphicDevice* device = HostQuery<IVLGraphicDevice>();
    if (device) {
        if (const VLRect4* rect = device->GetScreenRect()) return rect;
    }
    const VLScreenMode* mode = device ? device->GetScreenMode() : nullptr;
    viewport_[0] = 0;
    viewport_[1] = 0;
    viewport_[2] = mode ? mode->width : 0;
    viewport_[3] = mode ? mode->height : 0;
    return &viewport_;
}

// Without a 2D transform or cameras the point goes to the unit as it is.
bool VLSceneManager::HitTestUnit(IVLUnit* unit, const int* point, bool, float* distance, IVLUnit* camera)
{
    return unit && point && unit->Pick(point, distance, camera);
}

VLSceneManager::Timing VLSceneManager::StartTiming()
{
    Timing timing;
    VLCore* core = VLCore::Instance();
    VLTimer* timer = VLTimer::Instance();
    if (!core || !core->IsProfiling() || !timer || !VLProfiler::Instance()) return timing;
    timing.started = true;
    timing.start = timer->GetTime();
    return timing;
}

void VLSceneManager::EndTiming(const Timing& timing, s32 id)
{
    if (!timing.started) return;
    VLCore* core = VLCore::Instance();
    VLTimer* timer = VLTimer::Instance();
    VLProfiler* profiler = VLProfiler::Instance();
    if (!core || !core->IsProfiling() || !timer || !profiler) return;
    profiler->AddSample(VLProfiler::kRender, id, timer->GetTime() - timing.start);
}

// Until cameras and render lists exist the whole screen is one pass: the
// custom draw objects drawn inside one scene, then one present.
int VLSceneManager::Render()
{
    IVLGraphicDevice* device = HostQuery<IVLGraphicDevice>();
    if (!device) return 1;
    if (device->BeginScene(0) != 0) return 0;
    for (IVLCustomDrawObject* object : before_) object->Draw();
    for (IVLCustomDrawObject* object : after_) object->Draw();
    device->EndScene();
    const Timing present = StartTiming();
    const int presented = device->Present();
    EndTiming(present, VLProfiler::kRenderPresent);
    if (presented == 0) {
        if (VLResources* resources = VLResources::Instance()) resources->AgeResources();
    }
    return 0;
}

} // namespace vlx
