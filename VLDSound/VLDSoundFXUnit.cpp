/*
 * Implements the module object shared by every sound-effect class, and its registration.
 * RegisterClass enters one class into the unit factory, with each attribute at the byte offset of
 * its field in the object, and creation goes through kFactories. A changed attribute calls
 * OnAttributeChanged, which clamps the values and has each carrying sound reapply them, where
 * ApplyTo hands them to an audio buffer as floats.
 */
#include "VLDSoundFXUnit.h"
#include <cstring>
#include "vlx/IVLAudioBuffer.h"
#include "vlx/IVLUnitFactory.h"
#include "vlx/SAttributeInfos.h"
#include "vlx/SUnitClassInfos.h"

namespace vlx {

namespace {

// One creation function per kind, so a plain function pointer in the factory still selects the
// right record.
template <int K>
IVLExternal* CreateEffect()
{
    return new VLDSoundFXUnit(kSoundFXKinds[K]);
}

const CreateExternalFunction kFactories[7] = {CreateEffect<0>, CreateEffect<1>, CreateEffect<2>, CreateEffect<3>,
                                              CreateEffect<4>, CreateEffect<5>, CreateEffect<6>};

} // namespace

int VLDSoundFXUnit::QueryInterface(const u64* id, void** out)
{
    if (*id == VLDSoundFX::IID) {
        *out = static_cast<VLDSoundFX*>(this);
        return VL_OK;
    }
    *out = nullptr;
    return VL_NOINTERFACE;
}

int VLDSoundFXUnit::AddRef() { return ++refs_; }

int VLDSoundFXUnit::Release()
{
    const int left = --refs_;
    if (left == 0) delete this;
    return left;
}

// Reads field i by the parameter's type: f32 bits as they are, a boolean from its first byte as 0
// or 1, and enum or u32 as an unsigned word converted to float, so an enum value of 3 reads as
// 3.0.
float VLDSoundFXUnit::Value(int i)
{
    const u8* field = Field(i);
    switch (kind_.parameters[i].type) {
    case ATTRIBUTE_F32: {
        float v;
        std::memcpy(&v, field, 4);
        return v;
    }
    case ATTRIBUTE_BOOLEAN:
        return field[0] != 0 ? 1.0f : 0.0f;
    default: {
        u32 v;
        std::memcpy(&v, field, 4);
        return static_cast<float>(v);
    }
    }
}

void VLDSoundFXUnit::SetValue(int i, float value)
{
    u8* field = Field(i);
    switch (kind_.parameters[i].type) {
    case ATTRIBUTE_F32:
        std::memcpy(field, &value, 4);
        break;
    case ATTRIBUTE_BOOLEAN:
        field[0] = value != 0.0f ? 1 : 0;
        break;
    default: {
        // Enumerations and counts keep only the truncated whole part, so 2.7 is stored as 2.
        const u32 v = static_cast<u32>(value);
        std::memcpy(field, &v, 4);
        break;
    }
    }
}

int VLDSoundFXUnit::Attach(IVLUnknown*)
{
    for (int i = 0; i < kind_.parameterCount; ++i) SetValue(i, kind_.parameters[i].defaultValue);
    return 0;
}

int VLDSoundFXUnit::OnParametersChanged()
{
    for (int i = 0; i < kind_.parameterCount; ++i) {
        const VLDSoundFXParameter& p = kind_.parameters[i];
        // Unclamped parameters, such as Echo's PanDelay, are left as written.
        if (!p.clamped) continue;
        if (p.type == ATTRIBUTE_F32) {
            // A value that is no number (from a script or a file) goes to
            // the low end, where the mixer puts it too.
            const float v = Value(i);
            // v is read once, so the maximum test still sees the original value; a NaN fails both
            // tests, so only the first one applies.
            if (!(v >= p.minimum)) SetValue(i, p.minimum);
            if (v > p.maximum) SetValue(i, p.maximum);
            continue;
        }
        // Enumerations and counts are unsigned words: a negative entry is a large one.
        u32 v;
        std::memcpy(&v, Field(i), 4);
        // Gargle's Rate of 0 becomes 1, and a Rate of 5000 becomes 1000.
        if (v < static_cast<u32>(p.minimum)) SetValue(i, p.minimum);
        if (v > static_cast<u32>(p.maximum)) SetValue(i, p.maximum);
    }
    // The values reach the carrying sounds only after clamping.
    return VLDSoundFX::OnParametersChanged();
}

int VLDSoundFXUnit::ApplyTo(IVLAudioBuffer* buffer)
{
    if (!buffer) return 1;
    float values[VLDSoundFXKind::kMaxParameters];
    // Values go in record order, which is how SetEffectParameters receives them along with the
    // type index and count.
    for (int i = 0; i < kind_.parameterCount; ++i) values[i] = Value(i);
    return buffer->SetEffectParameters(static_cast<u32>(kind_.typeIndex), values,
                                       static_cast<u32>(kind_.parameterCount)) == 0
               ? 0
               : 1;
}

void VLDSoundFXUnit::OnAttributeChanged(IVLUnknown* target)
{
    if (!target) return;
    void* face = nullptr;
    const u64 id = VLDSoundFX::IID;
    // The call goes through the target's VLDSoundFX interface, so it reaches the virtual
    // OnParametersChanged, which for this class clamps before applying.
    if (target->QueryInterface(&id, &face) == 0 && face) static_cast<VLDSoundFX*>(face)->OnParametersChanged();
}

void VLDSoundFXUnit::RegisterClass(IVLUnknown* core, int kindIndex)
{
    IVLUnitFactory* factory = QueryInterfaceT<IVLUnitFactory>(core);
    // Without a unit factory, nothing is registered and no error is reported.
    if (!factory) return;
    const VLDSoundFXKind& kind = kSoundFXKinds[kindIndex];
    SUnitClassInfos infos;
    infos.name = kind.className;
    infos.createExternal = kFactories[kindIndex];
    infos.parentIndex = factory->FindClassByName("SoundEffect");
    infos.uid = kind.classUid;
    int classIndex = -1;
    factory->RegisterClass(&infos, &classIndex);
    // Offsets from the start of the whole module object, as the factory
    // finds its values (not offsetof: the object has virtual bases).
    VLDSoundFXUnit* probe = new VLDSoundFXUnit(kind);
    // A dynamic_cast to void* yields the start of the most-derived object, which a static cast to
    // a base would not.
    const u8* base = static_cast<const u8*>(dynamic_cast<void*>(static_cast<IVLExternal*>(probe)));
    for (int i = 0; i < kind.parameterCount; ++i) {
        const VLDSoundFXParameter& p = kind.parameters[i];
        SAttributeInfos attribute;
        attribute.classIndex = classIndex;
        attribute.type = p.type;
        attribute.name = p.name;
        attribute.offset = static_cast<s32>(probe->Field(i) - base);
        attribute.onChanged = &VLDSoundFXUnit::OnAttributeChanged;
        attribute.count = 1;
        attribute.kind = ATTRIBUTE_IN_EXTERNAL;
        attribute.listed = 1;
        attribute.scriptVisible = 1;
        attribute.saved = 1;
        attribute.uid = p.uid;
        factory->RegisterAttribute(&attribute);
    }
    // The probe starts at one reference, so this release deletes it.
    probe->Release();
}

void VLDSoundFXUnit::RegisterClasses(IVLUnknown* core)
{
    for (int k = 0; k < 7; ++k) VLDSoundFXUnit::RegisterClass(core, k);
}

} // namespace vlx
