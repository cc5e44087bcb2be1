/*
 * Runs a full-screen rectangle's drawn colour between Color and ColorEnd over Period seconds, one
 * step per Update. Init sizes the fader to the screen mode, keeps it updating every frame and
 * leaves it disabled. Enabling it resets the run and raises OnFaderStart. Start or Autoplay then
 * set it running. When elapsed time reaches Period, Update writes the exact end colour and marks
 * the end pending. The next update sets finished_ and raises OnFaderEnd. Reset clears the run
 * state, and a changed FadeOut attribute restarts it.
 */
#include "VLUnitFader.h"
#include <cmath>
#include <utility>
#include "units/VLAttributeRow.h"
#include "VLUnitPasses.h"
#include "units/VLUnitScriptBinding.h"
#include "vlx/IVLGraphicDevice2D.h"
#include "vlx/IVLUnitRef.h"
#include "vlx/SUnitClassInfos.h"

namespace vlx {

namespace {

void FadeOutChanged(IVLUnknown* target)
{
    // The dynamic_cast gives null for a target of another class, so the hook then does nothing.
    if (VLUnitFader* unit = dynamic_cast<VLUnitFader*>(target)) unit->OnFadeOutChanged();
}

// One channel of the drawn colour: a and b weigh the two colours over the
// period. In double, a weight near the float range times a channel stays
// finite.
u32 Mix(u32 from, u32 to, int shift, double a, double b, double period)
{
    // Worked example, alpha channel (shift 24): from 0xFF, to 0x00, period 0.5, elapsed 0.125, so
    // a=0.375 and b=0.125: v=(0.375*255+0)/0.5=191.25, which stores 191.
    const double v = (a * ((from >> shift) & 0xFF) + b * ((to >> shift) & 0xFF)) / period;
    // The cast truncates, and the mask keeps the value to one byte so it cannot spill into the
    // next channel.
    return (static_cast<u32>(v) & 0xFF) << shift;
}

} // namespace

VLUnit* VLUnitFader::Create() { return new VLUnitFader(); }

int VLUnitFader::DeclareClass(VLUnitFactory* factory)
{
    SUnitClassInfos infos;
    infos.name = "Fader";
    infos.description = "2D class to make fade in and fade out effects";
    infos.uid = kClassUid;
    infos.createUnit = &VLUnitFader::Create;
    infos.parentIndex = factory->FindClassByName("Rect");
    int classIndex = -1;
    // Rect must already be declared, or the class is not registered and -1 is returned.
    if (infos.parentIndex < 0 || factory->RegisterClass(&infos, &classIndex) != 0) return -1;
    // Only FadeOut has a change hook; the other rows are read by the next Update.
    const VLAttributeRow rows[] = {
        {"FadeOut", ATTRIBUTE_BOOLEAN, VL_ATTRIBUTE_OFFSET(VLUnitFader, fadeOut_), 1, &FadeOutChanged, kFadeOutUid},
        {"Period", ATTRIBUTE_F32, VL_ATTRIBUTE_OFFSET(VLUnitFader, period_), 1, nullptr, kPeriodUid},
        {"Autoplay", ATTRIBUTE_BOOLEAN, VL_ATTRIBUTE_OFFSET(VLUnitFader, autoplay_), 1, nullptr, kAutoplayUid},
        {"ColorEnd", ATTRIBUTE_COLOR, VL_ATTRIBUTE_OFFSET(VLUnitFader, colorEnd_), 1, nullptr, kColorEndUid},
        {"UnitNotify", ATTRIBUTE_UNIT, VL_ATTRIBUTE_OFFSET(VLUnitFader, unitNotify_), 1, nullptr, kUnitNotifyUid},
    };
    RegisterAttributeRows(factory, classIndex, rows, sizeof rows / sizeof rows[0]);
    // Without a script binding the class is still declared, only without its Start function.
    if (VLUnitScriptBinding* lua = VLUnitScriptBinding::Instance())
        lua->RegisterClassFunction(classIndex, "Start", &VLUnitFader::StartMethod,
                                   "([notify]): starts the fade (again once it has ended); a unit or unit name given "
                                   "becomes the UnitNotify target of OnFaderEnd");
    return classIndex;
}

int VLUnitFader::QueryInterface(const u64* id, void** out)
{
    // A closed fader no longer answers IVLUnitFader and falls through to the rectangle's
    // interfaces.
    if (*id == IVLUnitFader::IID && !IsClosed()) {
        *out = static_cast<IVLUnitFader*>(this);
        return 0;
    }
    return VLUnitRect::QueryInterface(id, out);
}

int VLUnitFader::SetFadeOut(bool fadeOut)
{
    // Unlike the FadeOut attribute hook, this does not call OnFadeOutChanged, so the running fade
    // is not restarted.
    fadeOut_ = fadeOut;
    return 0;
}

int VLUnitFader::SetPeriod(float seconds)
{
    // Read by the next Update, which turns 0 into 0.001.
    period_ = seconds;
    return 0;
}

int VLUnitFader::OnFadeOutChanged()
{
    // lastFadeOut_ is the direction already applied, so writing the same value again keeps the
    // fade running.
    if (fadeOut_ == lastFadeOut_) return 0;
    lastFadeOut_ = fadeOut_;
    return Reset();
}

void VLUnitFader::Start(const int* notifyIndex)
{
    // A running fade just continues; only a finished one starts over from elapsed 0.
    if (finished_) Reset();
    started_ = true;
    if (notifyIndex && unitNotify_) unitNotify_->SetTargetIndex(*notifyIndex);
}

int VLUnitFader::StartMethod(lua_State* L, IVLUnit* unit, int*)
{
    VLUnitFader* fader = dynamic_cast<VLUnitFader*>(unit);
    VLUnitScriptBinding* lua = VLUnitScriptBinding::Instance();
    if (!fader || !lua) return 0;
    // A unit argument is read only when one is given; with none, nullptr is passed and the notify
    // target stays as it is.
    const int notify = lua->GetTop(L) >= 1 ? lua->GetUnitIndex(L, 1) : -1;
    fader->Start(lua->GetTop(L) >= 1 ? &notify : nullptr);
    return 0;
}

void VLUnitFader::RaiseEnd()
{
    const int target = unitNotify_ ? unitNotify_->GetTargetIndex() : -1;
    if (target == -1) {
        CallScript("OnFaderEnd", 0, nullptr, nullptr);
        return;
    }
    VLUnitFactory* factory = VLUnitFactory::Instance();
    // A target index that no longer resolves drops the event, with no fallback to the fader
    // itself.
    VLUnit* unit = factory ? factory->GetUnitObject(target) : nullptr;
    if (unit) unit->CallScript("OnFaderEnd", 0, nullptr, nullptr);
}

int VLUnitFader::Update(float dt)
{
    // Index and generation are taken before the base update, whose scripts may close or replace
    // this unit.
    const s32 index = GetIndex();
    const u64 generation = Generation();
    VLUnit::Update(dt);
    if (!IsSameUnit(this, index, generation) || !IsVisible()) return 0;
    // The end reached in the previous update is raised now; finished_ then blocks any advance
    // until Reset or Start.
    if (endPending_) {
        endPending_ = false;
        finished_ = true;
        started_ = false;
        RaiseEnd();
        return 0;
    }
    if (finished_) return 0;
    if (autoplay_) started_ = true;
    if (!started_) return 0;
    // Stored for good, so Mix never divides by zero. A negative Period ends on the first step.
    if (period_ == 0.0f) period_ = 0.001f;
    elapsed_ += dt;
    bool end = false;
    if (elapsed_ >= period_) {
        // Clamped so the weights in the next step cannot go negative.
        elapsed_ = period_;
        end = true;
    }
    if (end) {
        // The end colour itself, which the weighted sum may miss by a rounding.
        drawnColor_ = fadeOut_ ? color_ : colorEnd_;
        endPending_ = true;
        return 0;
    }
    // a weighs the start colour and b the end colour, and a+b equals period, so each channel stays
    // between the two colours.
    double a = period_ - elapsed_, b = elapsed_, period = period_;
    // A Period that is infinite or not a number is never reached: the fade
    // holds its first colour rather than weigh by it.
    if (!std::isfinite(period)) {
        a = period = 1;
        b = 0;
    }
    // Fading out swaps the weights, so the colour runs from ColorEnd back to Color.
    if (fadeOut_) std::swap(a, b);
    drawnColor_ = 0;
    // Four passes at shifts 0, 8, 16 and 24, so alpha is mixed like the other channels.
    for (int shift = 0; shift < 32; shift += 8) drawnColor_ |= Mix(color_, colorEnd_, shift, a, b, period);
    return 0;
}

// The script of "OnFaderStart" may close the fader.
int VLUnitFader::EndSwitch(bool becameActive, int result)
{
    result = VLUnitRect::EndSwitch(becameActive, result);
    if (!IsSameUnit(this, GetIndexValue(), Generation())) return result;
    if (becameActive) {
        // Reset comes first, so the script of OnFaderStart sees a fresh fade and may call Start
        // itself.
        Reset();
        CallScript("OnFaderStart", 0, nullptr, nullptr);
    } else {
        // On deactivation the fader is also disabled.
        SetEnabled(false);
    }
    return result;
}

int VLUnitFader::Reset()
{
    const int result = VLUnitRect::Reset();
    started_ = finished_ = endPending_ = false;
    elapsed_ = 0;
    // A fade-out starts from ColorEnd; a fade-in keeps the current colour until the first mixing
    // update.
    if (fadeOut_) drawnColor_ = colorEnd_;
    return result;
}

int VLUnitFader::Init()
{
    int result = VLUnitRect::Init();
    SetUpdateEveryFrame();
    IVLGraphicDevice2D* device = Device2D();
    const VLScreenMode* mode = device ? device->GetScreenMode() : nullptr;
    // With no screen mode the result is 1 and the size becomes 0 by 0.
    if (!mode) result = 1;
    const s32 origin[2] = {0, 0};
    SetPosition(origin);
    const s32 size[2] = {mode ? mode->width : 0, mode ? mode->height : 0};
    SetDimension(size);
    fadeOut_ = lastFadeOut_ = false;
    period_ = 0.5f;
    // Top byte is alpha, which Rect's SubmitForRender tests: by default the fade runs from opaque
    // black to fully transparent.
    color_ = 0xFF000000;
    colorEnd_ = 0;
    SetEnabled(false);
    autoplay_ = false;
    if (VLUnitFactory* factory = VLUnitFactory::Instance())
        unitNotify_ = factory->CreateUnitRef(GetIndex(), &kUnitNotifyUid);
    started_ = finished_ = endPending_ = false;
    elapsed_ = 0;
    // Set here, unlike Rect's Init, which clears it; Update does nothing while the unit is not
    // visible.
    OrFlags(UNIT_VISIBLE);
    return result;
}

int VLUnitFader::Close()
{
    // The notify reference is released before the rectangle closes.
    ReleaseRef(&unitNotify_);
    return VLUnitRect::Close();
}

} // namespace vlx
