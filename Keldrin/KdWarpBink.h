#pragma once
// "WarpBink": movies on warp quads, each played by a hidden "Bink" unit that
// the quad embeds; the unit's Autoplay, Loop and UnitNotify reach them all.
#include "KdWarpItem.h"

namespace vlx {

class IVLUnitRef;

class KdWarpBink final : public KdWarpItem {
public:
    void Reload() override;
    void ApplyAutoplay();
    void OnAlphaChanged();
    void OnUnitNotifyChanged();
    void ApplyLoop();
    // The script methods: every movie of the unit.
    void Play();
    void Pause();
    void Stop();

    static void AutoplayChanged(IVLUnknown* target);
    static void AlphaChanged(IVLUnknown* target);
    static void UnitNotifyChanged(IVLUnknown* target);
    static void LoopChanged(IVLUnknown* target);

    bool autoplay_ = true;
    bool loop_ = true;
    IVLUnitRef* unitNotify_ = nullptr;

private:
    ~KdWarpBink() override = default;
    void OnAttached() override;
    void OnDetaching() override;
    void SetOnMovies(const char* attribute, bool value);
};

} // namespace vlx
