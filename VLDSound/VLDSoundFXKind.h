#pragma once
#include "vlx/VLAttributeType.h"
#include "vlx/VLTypes.h"

namespace vlx {

// One parameter of a sound effect: an attribute of its unit class.
struct VLDSoundFXParameter {
    const char* name;
    AttributeType type; // f32, enum, boolean or u32
    float defaultValue;
    float minimum;
    float maximum;
    bool clamped;
    u64 uid;
};

// One of the seven sound-effect unit classes: its name, its class id, its
// effect type and its parameters in the order of the effect's record.
struct VLDSoundFXKind {
    static constexpr int kMaxParameters = 7;

    const char* className;
    u64 classUid;
    int typeIndex;
    int parameterCount;
    VLDSoundFXParameter parameters[kMaxParameters];
};

// In registration order: Echo, Reverb, Chorus, Compressor, Distortion, Flanger, Gargle.
extern const VLDSoundFXKind kSoundFXKinds[7];

} // namespace vlx
