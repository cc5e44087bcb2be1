// Picks among 10,000 2D units drawn in one frame: rects on a 100 x 100 grid
// of 8-pixel cells, and the same count of areas (polygon winding tests).
// Prints the time of one PickUnit call for a point on the last unit drawn
// (the walk stops at once), on a unit half-way down the drawn list, and on
// no unit at all (the whole list is walked).
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>
#include "files/VLFile.h"
#include "files/VLSerialize.h"
#include "resources/VLImageUtils.h"
#include "resources/VLResources.h"
#include "scene/VLGraphic.h"
#include "scene/VLSceneManager.h"
#include "support/FakeCore.h"
#include "support/RecordingGraphicDevice.h"
#include "support/RecordingLog.h"
#include "units/SUnitClassEntry.h"
#include "units/VLUnitFactory.h"
#include "units2d/RegisterUnits2D.h"
#include "units2d/VLUnitArea.h"

using Clock = std::chrono::steady_clock;
using namespace vlx;

namespace {

constexpr int kGrid = 100;
constexpr int kCell = 8;
constexpr int kPicks = 2000;

// Takes the draws and keeps nothing.
class NullDevice : public vlxtest::RecordingGraphicDevice {
public:
    int DrawRect2D(const int (*)[4], u32, IVLPixelShader*) override { return 0; }
    int DrawTriangle2D(const int (*)[6], u32) override { return 0; }
};

VLUnit* Active(VLUnitFactory& factory, int classIndex)
{
    VLUnit* unit = nullptr;
    factory.CreateUnitOfClass(classIndex, &unit, 0, 0, 0);
    unit->SetParentActive(true);
    unit->UpdateActive();
    unit->SetFlags(unit->GetFlags() | UNIT_VISIBLE);
    return unit;
}

// Microseconds per PickUnit call at the point; *hit receives the answer.
double TimePick(VLSceneManager& scene, int x, int y, bool* hit)
{
    const int point[2] = {x, y};
    IVLUnit* picked = nullptr;
    *hit = scene.PickUnit(point, &picked, nullptr) == 0;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kPicks; ++i) scene.PickUnit(point, &picked, nullptr);
    return std::chrono::duration<double>(Clock::now() - start).count() * 1e6 / kPicks;
}

void Run(const char* className, int renderList)
{
    vlxtest::FakeCore core;
    VLFile disk;
    vlxtest::RecordingLog log;
    VLSerialize serialize;
    NullDevice device;
    VLImageUtils imageUtils;
    VLResources resources;
    VLGraphic graphic;
    VLSceneManager scene;
    for (IVLUnknown* provider : std::initializer_list<IVLUnknown*>{&disk, &log, &device, &imageUtils, &resources,
                                                                   &graphic, &serialize, &scene})
        core.Add(provider);
    disk.Init(0);
    serialize.Init(0);
    serialize.Init(1);
    RegisterUnits2D();
    VLUnitFactory* factory = new VLUnitFactory();
    factory->Init(0);
    factory->Init(2);
    for (int stage = 0; stage < 3; ++stage) {
        resources.Init(stage);
        graphic.Init(stage);
    }
    scene.Init(0);
    scene.Init(3);

    const int classIndex = factory->FindClassByName(className);
    SUnitClassEntry* cls = factory->GetClass(classIndex);
    const int outline = factory->FindAttribute(classIndex, "Outline");
    const std::vector<VLPos2D> cell{{0, 0}, {kCell, 0}, {kCell, kCell}, {0, kCell}};
    for (int i = 0; i < kGrid * kGrid; ++i) {
        auto* unit = dynamic_cast<VLUnit2D*>(Active(*factory, classIndex));
        const s32 position[2] = {(i % kGrid) * kCell, (i / kGrid) * kCell}, size[2] = {kCell, kCell};
        unit->SetPosition(position);
        unit->SetDimension(size);
        unit->SetRenderList(renderList);
        // An area's outline (which has no text form) becomes the cell, as a file read would set it.
        void* value = nullptr;
        if (auto* area = dynamic_cast<VLUnitArea*>(unit);
            area && factory->GetValuePointer(&cls->attributes[outline], unit, &value) == 0 && value) {
            *static_cast<std::vector<VLPos2D>*>(value) = cell;
            area->OnOutlineChanged();
        }
    }
    scene.Render();

    bool hit = false;
    const double last = TimePick(scene, (kGrid - 1) * kCell + 3, (kGrid - 1) * kCell + 3, &hit);
    const bool lastHit = hit;
    const double middle = TimePick(scene, (kGrid / 2) * kCell + 3, (kGrid / 2) * kCell + 3, &hit);
    const bool middleHit = hit;
    const double none = TimePick(scene, kGrid * kCell + 50, kGrid * kCell + 50, &hit);
    std::printf("%d %s units drawn (%zu in the drawn list): PickUnit %8.3f us on the last drawn%s, "
                "%8.3f us half-way%s, %8.3f us on none%s\n",
                kGrid * kGrid, className, scene.DrawnUnits().size(), last, lastHit ? "" : " (missed!)", middle,
                middleHit ? "" : " (missed!)", none, hit ? " (hit!)" : "");

    factory->Release(3);
    delete factory;
    graphic.Release(3);
    resources.Release(3);
}

} // namespace

int main()
{
    Run("Rect", 2);
    Run("Area", 3);
    return 0;
}
