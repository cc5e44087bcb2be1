/*
 * Keeps the hidden Bink sprites and players held by a warp item's records in step with the unit's
 * Autoplay, Loop and UnitNotify values. Each static callback takes the changed unit's object,
 * ignores anything that is not a KdWarpBink and forwards to the member that applies the value.
 * OnAttached creates the unit reference that OnUnitNotifyChanged passes to the player, and
 * OnDetaching releases it.
 */
#include "KdWarpBink.h"
#include "KdWarpServices.h"
#include "vlx/IVLBink.h"
#include "vlx/IVLUnitDisplay3D.h"
#include "vlx/IVLUnitEmbeddable.h"
#include "vlx/IVLUnitFactory.h"
#include "vlx/IVLUnitRef.h"

namespace vlx {

namespace {

constexpr u64 kUnitNotifyUid = 0x00151FD92D8EC0ADull;

KdWarpBink* Of(IVLUnknown* target) { return dynamic_cast<KdWarpBink*>(target); }

} // namespace

void KdWarpBink::OnAttached()
{
    KdWarpServices* services = KdWarpServices::Instance();
    if (services && services->factory && Unit())
        unitNotify_ = services->factory->CreateUnitRef(Unit()->GetIndex(), &kUnitNotifyUid);
    // Movies draw without depth testing, depth writes or alpha blending.
    depthTest_ = depthWrite_ = alphaBlend_ = false;
    autoplay_ = true;
}

void KdWarpBink::OnDetaching()
{
    if (unitNotify_) unitNotify_->Release();
    unitNotify_ = nullptr;
}

void KdWarpBink::Reload()
{
    KdWarpItem::Reload();
    // Applied after the base reload so that the sprites of the newly loaded records get the
    // current Autoplay.
    ApplyAutoplay();
}

void KdWarpBink::SetOnMovies(const char* attribute, bool value)
{
    const std::string name = attribute;
    for (KdWarpRecord& record : records_)
        if (record.binkSprite) record.binkSprite->SetAttributeByName(&name, value ? "true" : "false");
}

void KdWarpBink::ApplyAutoplay() { SetOnMovies("Autoplay", autoplay_); }

void KdWarpBink::ApplyLoop() { SetOnMovies("Loop", loop_); }

void KdWarpBink::OnAlphaChanged()
{
    // Reloads only a unit that has records and whose parent is enabled.
    if (Unit() && Unit()->IsParentEnabled() && !records_.empty()) Reload();
}

void KdWarpBink::OnUnitNotifyChanged()
{
    for (KdWarpRecord& record : records_) {
        if (!record.binkPlayer) continue;
        // Only the first record with a player gets the notify target: -1 when there is no unit
        // reference.
        record.binkPlayer->SetNotifyUnit(unitNotify_ ? unitNotify_->GetTargetIndex() : -1);
        return;
    }
}

void KdWarpBink::Play()
{
    for (KdWarpRecord& record : records_)
        if (record.binkPlayer) record.binkPlayer->Play();
}

void KdWarpBink::Pause()
{
    for (KdWarpRecord& record : records_)
        if (record.binkPlayer) record.binkPlayer->Pause();
}

void KdWarpBink::Stop()
{
    for (KdWarpRecord& record : records_)
        if (record.binkPlayer) record.binkPlayer->Stop();
}

void KdWarpBink::AutoplayChanged(IVLUnknown* target)
{
    if (KdWarpBink* self = Of(target)) self->ApplyAutoplay();
}

void KdWarpBink::AlphaChanged(IVLUnknown* target)
{
    if (KdWarpBink* self = Of(target)) self->OnAlphaChanged();
}

void KdWarpBink::UnitNotifyChanged(IVLUnknown* target)
{
    if (KdWarpBink* self = Of(target)) self->OnUnitNotifyChanged();
}

void KdWarpBink::LoopChanged(IVLUnknown* target)
{
    if (KdWarpBink* self = Of(target)) self->ApplyLoop();
}

} // namespace vlx
