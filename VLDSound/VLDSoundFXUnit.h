#pragma once
#include <atomic>
#include "VLDSoundFX.h"
#include "VLDSoundFXKind.h"
#include "vlx/IVLExternal.h"

namespace vlx {

// The module object of a sound-effect unit, for each of the seven effect
// classes: the effect's parameters are attributes whose values live here, in
// the order of the effect's record, one 4-byte field each.
class VLDSoundFXUnit : public IVLExternal, public VLDSoundFX {
public:
    explicit VLDSoundFXUnit(const VLDSoundFXKind& kind) : kind_(kind) {}

    int QueryInterface(const u64* id, void** out) override;
    int AddRef() override;
    int Release() override;
    // Writes the defaults; keeps nothing of the unit.
    int Attach(IVLUnknown* unit) override;
    int Detach() override { return 0; }

    // Clamps the parameters to their ranges, then applies them to every sound carrying the effect.
    int OnParametersChanged() override;
    int GetTypeIndex() override { return kind_.typeIndex; }
    int ApplyTo(IVLAudioBuffer* buffer) override;

    // Where the value of parameter `i` lives.
    u8* Field(int i) { return block_ + 4 * i; }
    float Value(int i);
    void SetValue(int i, float value);
    const VLDSoundFXKind& Kind() const { return kind_; }

    // The seven classes' registration with the unit factory, at Init 3, in
    // the order of kSoundFXKinds.
    static void RegisterClasses(IVLUnknown* core);
    static void RegisterClass(IVLUnknown* core, int kindIndex);
    // The change callback of every parameter attribute.
    static void OnAttributeChanged(IVLUnknown* target);

protected:
    ~VLDSoundFXUnit() override = default;

private:
    const VLDSoundFXKind& kind_;
    std::atomic<int> refs_{1};
    u8 block_[4 * VLDSoundFXKind::kMaxParameters] = {};
};

} // namespace vlx
