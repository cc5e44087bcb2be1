#include "VLUnitTimer.h"
#include "units/VLAttributeRow.h"
#include "VLUnitPasses.h"
#include "units/VLUnitScriptBinding.h"
#include "vlx/IVLUnitRef.h"
#include "vlx/SUnitClassInfos.h"

namespace vlx {

VLUnit* VLUnitTimer::Create() { return new VLUnitTimer(); }

int VLUnitTimer::DeclareClass(VLUnitFactory* factory)
{
    SUnitClassInfos infos;
    infos.name = "Timer";
    infos.description = "Timer class";
    infos.uid = kClassUid;
    infos.createUnit = &VLUnitTimer::Create;
    infos.parentIndex = factory->FindClassByName("Unit");
    int classIndex = -1;
    if (infos.parentIndex < 0 || factory->RegisterClass(&infos, &classIndex) != 0) return -1;
    const VLAttributeRow rows[] = {
        {"Time", ATTRIBUTE_F32, VL_ATTRIBUTE_OFFSET(VLUnitTimer, time_), 1, nullptr, kTimeUid},
        {"Loop", ATTRIBUTE_BOOLEAN, VL_ATTRIBUTE_OFFSET(VLUnitTimer, loop_), 1, nullptr, kLoopUid},
        {"UnitNotify", ATTRIBUTE_UNIT, VL_ATTRIBUTE_OFFSET(VLUnitTimer, unitNotify_), 1, nullptr, kUnitNotifyUid},
        {"Autoplay", ATTRIBUTE_BOOLEAN, VL_ATTRIBUTE_OFFSET(VLUnitTimer, autoplay_), 1, nullptr, kAutoplayUid},
        {"Autodisable", ATTRIBUTE_BOOLEAN, VL_ATTRIBUTE_OFFSET(VLUnitTimer, autodisable_), 1, nullptr, kAutodisableUid},
    };
    RegisterAttributeRows(factory, classIndex, rows, sizeof rows / sizeof rows[0]);
    if (VLUnitScriptBinding* lua = VLUnitScriptBinding::Instance())
        lua->RegisterClassFunction(classIndex, "Start", &VLUnitTimer::StartMethod,
                                   "(): starts the timer; the time already counted is kept (enabling the timer counts from zero)");
    return classIndex;
}

int VLUnitTimer::StartMethod(lua_State*, IVLUnit* unit, int*)
{
    if (VLUnitTimer* timer = dynamic_cast<VLUnitTimer*>(unit)) timer->Start();
    return 0;
}

void VLUnitTimer::RaiseTimeOut()
{
    const int target = unitNotify_ ? unitNotify_->GetTargetIndex() : -1;
    if (target == -1) {
        CallScript("OnTimeOut", 0, nullptr, nullptr);
        return;
    }
    VLUnitFactory* factory = VLUnitFactory::Instance();
    if (!factory || !factory->IsUnitIndexValid(target)) return;
    VLUnit* unit = factory->GetUnitObject(target);
    if (unit && unit->IsActive()) unit->CallScript("OnTimeOut", 0, nullptr, nullptr);
}

// A Time of 0 or below times out once an update: a negative Time would
// otherwise never let the count fall below it. A Time that is not a number
// is no count to reach, and never times out.
int VLUnitTimer::Update(float dt)
{
    const s32 index = GetIndex();
    const u64 generation = Generation();
    VLUnit::Update(dt);
    if (!IsSameUnit(this, index, generation)) return 0;
    if (!running_) {
        if (autoplay_ && elapsed_ == 0.0f) running_ = true;
        if (!running_) return 0;
    }
    elapsed_ += dt;
    // The handler may set Time: each pass counts with the Time set then.
    const auto period = [this] { return time_ < 0.0f ? 0.0f : time_; };
    for (float time = period(); elapsed_ >= time; time = period()) {
        const float before = elapsed_;
        if (loop_) {
            elapsed_ -= time;
        } else {
            elapsed_ = 0;
            running_ = false;
        }
        RaiseTimeOut();
        if (!IsSameUnit(this, index, generation)) return 0;
        if (!running_ && !loop_ && autodisable_) {
            SetEnabled(false);
            return 0;
        }
        // A Time below the float step of the count no longer lowers it: such
        // a timer times out once an update, as with Time 0, rather than spin.
        if (time == 0.0f || elapsed_ == before) break;
    }
    return 0;
}

void VLUnitTimer::StartSwitch()
{
    if (IsActive()) elapsed_ = 0;
}

int VLUnitTimer::Reset()
{
    const int result = VLUnit::Reset();
    elapsed_ = 0;
    running_ = false;
    return result;
}

int VLUnitTimer::Init()
{
    const int result = VLUnit::Init();
    SetUpdateEveryFrame();
    loop_ = false;
    time_ = 1.0f;
    autoplay_ = true;
    autodisable_ = true;
    elapsed_ = 0;
    running_ = false;
    if (VLUnitFactory* factory = VLUnitFactory::Instance())
        unitNotify_ = factory->CreateUnitRef(GetIndex(), &kUnitNotifyUid);
    return result;
}

int VLUnitTimer::Close()
{
    ReleaseRef(&unitNotify_);
    return VLUnit::Close();
}

} // namespace vlx
