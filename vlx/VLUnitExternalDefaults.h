/*
 * Gives module objects a base that answers each event it overrides with 0 and does nothing else,
 * so a module overrides only the events it handles. HitTest answers false and leaves both of its
 * out-arguments as they were.
 */
#pragma once
#include "IVLUnitExternal.h"

namespace vlx {

// Base of module objects: every event does nothing and answers 0 (false).
class VLUnitExternalDefaults : public IVLUnitExternal {
public:
    int OnResume() override { return 0; }
    int OnSuspend() override { return 0; }
    int OnReset() override { return 0; }
    int PreUpdate() override { return 0; }
    int PostUpdate(float) override { return 0; }
    int OnDraw() override { return 0; }
    int Render() override { return 0; }
    int IsHidden(bool*) override { return 0; }
    int OnEnabledChanged(bool) override { return 0; }
    int OnLoaded() override { return 0; }
    int OnSaved() override { return 0; }
    int OnSelected(bool, int) override { return 0; }
    int OnOwnedUnitModified(int) override { return 0; }
    int OnCopied(IVLUnit*) override { return 0; }
    int OnReferenceChanged(VLUnitRef*) override { return 0; }
    int OnReferenceCut(VLUnitRef*) override { return 0; }
    bool HitTest(const int*, float*, IVLUnit*) override { return false; }
    int DrawOverlay() override { return 0; }

protected:
    // Protected, so code outside a derived class cannot destroy an object through a pointer to
    // this base.
    ~VLUnitExternalDefaults() = default;
};

} // namespace vlx
