/*
 * Turns mouse input into script events on the invisible quads of a warp area. OnInput stores the
 * mouse position in the shared services and runs HoverPass, which compares each record's hit with
 * hover_ and raises OnMouseOn or OnMouseOff when it changes. PostUpdate repeats that pass every
 * tenth of a second, so quads that move under a still mouse still report. Left down remembers the
 * pressed quad in pressed_, and left up raises its event on that same quad.
 */
#include "KdWarpArea.h"
#include "KdWarpServices.h"
#include "vlx/IVLInput.h"
#include "vlx/IVLSerialize.h"
#include "vlx/IVLUnitDisplay3D.h"
#include "vlx/SScriptArg.h"

namespace vlx {

namespace {

constexpr float kHoverPeriod = 0.1f;

} // namespace

void KdWarpArea::OnAttached()
{
    depthTest_ = depthWrite_ = false;
    color_ = 0x80000080u;
    // Clearing UNIT_VISIBLE keeps the unit from being drawn, while it still receives the mouse as
    // an input listener.
    if (IVLUnit* unit = Unit()) unit->SetFlags(unit->GetFlags() & ~static_cast<u32>(UNIT_VISIBLE));
    timer_ = 0.0f;
    // -1 means no quad is pressed.
    pressed_ = -1;
    KdWarpServices* services = KdWarpServices::Instance();
    if (IVLInput* input = services ? QueryInterfaceT<IVLInput>(services->Core()) : nullptr)
        input->AddListener(kEventMask, this);
}

void KdWarpArea::Reload()
{
    if (!BeginReload()) return;
    KdWarpServices* services = KdWarpServices::Instance();
    std::string path;
    // Without a serialize service the path stays empty.
    if (services->serialize) services->serialize->GetAbsolutePath(Unit()->GetIndex(), pak_, &path);
    LoadFile(path);
}

bool KdWarpArea::Raise(const char* event, const KdWarpRecord& record)
{
    IVLUnit* unit = Unit();
    if (!unit) return false;
    SScriptArg args[2];
    args[0].type = args[1].type = SCRIPT_ARG_STRING;
    args[0].text = record.name.c_str();
    args[1].text = record.kind.c_str();
    SScriptArg result;
    unit->CallScript(event, 2, args, &result);
    // Any other result leaves the event to others.
    return result.type == SCRIPT_ARG_BOOLEAN && result.boolean;
}

void KdWarpArea::HoverPass(bool announce)
{
    KdWarpServices* services = KdWarpServices::Instance();
    // A mouseX of -1 means no mouse move has been seen yet, so there is no point to test.
    if (!services || services->mouseX == -1) return;
    const int point[2] = {services->mouseX, services->mouseY};
    // New entries start as not hovered; announce mode neither reads nor grows hover_.
    if (!announce && hover_.size() < records_.size()) hover_.resize(records_.size(), false);
    // A script may reload the unit: walk by index and look again each time.
    // It may also close the unit, which empties the records and lets go of
    // this item: the item stays until the walk is over.
    AddRef();
    for (std::size_t i = 0; i < records_.size(); ++i) {
        const bool hit = HitRecord(records_[i], point, nullptr);
        if (announce) {
            if (hit) Raise("OnMouseOn", records_[i]);
            continue;
        }
        // A reload may change records_ during the walk; indexes past hover_ raise nothing in this
        // pass.
        if (i >= hover_.size() || hit == hover_[i]) continue;
        hover_[i] = hit;
        Raise(hit ? "OnMouseOn" : "OnMouseOff", records_[i]);
    }
    Release();
}

int KdWarpArea::OnInput(unsigned* bits, int x, int y)
{
    KdWarpServices* services = KdWarpServices::Instance();
    if (!bits) return 0;
    // An event's script may close the unit (see HoverPass).
    AddRef();
    if (*bits & EVENT_MOUSE_MOVE) {
        if (services) {
            services->mouseX = x;
            services->mouseY = y;
        }
        HoverPass(false);
    }
    if (*bits & EVENT_MOUSE_LDOWN) {
        const int point[2] = {x, y};
        // Each hit quad, in record order, becomes pressed_ in turn until one whose OnMouseLDown
        // returns true consumes the event. With no consumer, the last hit quad stays pressed.
        for (std::size_t i = 0; i < records_.size(); ++i) {
            if (!HitRecord(records_[i], point, nullptr)) continue;
            pressed_ = static_cast<int>(i);
            if (Raise("OnMouseLDown", records_[i])) {
                *bits &= ~static_cast<unsigned>(EVENT_MOUSE_LDOWN);
                break;
            }
        }
    }
    if (*bits & EVENT_MOUSE_LUP) {
        // OnMouseLUp goes to the pressed quad wherever the button is released; the size check
        // covers records that changed since the press.
        if (pressed_ != -1 && static_cast<std::size_t>(pressed_) < records_.size() &&
            Raise("OnMouseLUp", records_[static_cast<std::size_t>(pressed_)]))
            *bits &= ~static_cast<unsigned>(EVENT_MOUSE_LUP);
        pressed_ = -1;
    }
    Release();
    return 0;
}

int KdWarpArea::PostUpdate(float dt)
{
    timer_ += dt;
    if (timer_ >= kHoverPeriod) {
        // The timer restarts from zero, not from the remainder.
        timer_ = 0.0f;
        HoverPass(false);
    }
    return 0;
}

int KdWarpArea::OnEnabledChanged(bool active)
{
    if (!active) {
        // Clearing hover_ makes the first pass after re-enabling raise OnMouseOn again for the
        // quads under the mouse.
        hover_.clear();
        pressed_ = -1;
    }
    return 0;
}

} // namespace vlx
