/*
 * Declares the "Sound" class and drives one loaded sound through its life. Attribute change
 * callbacks route edits to Reload and the Apply methods, and Init binds the unit references, the
 * effects array and the sound device. Update polls every frame for the sound's end, raising
 * "OnEndSound" on the UnitNotify target or the unit itself, and refreshes its 3D placement; Close
 * releases it all. Because scripts can run from Update, Reload and CheckEnd and may close or
 * replace the unit, the index and generation are captured first and checked with StillHere
 * afterwards.
 */
#include "VLUnitSound.h"
#include <algorithm>
#include <cfloat>
#include <cmath>
#include "VLUnitSoundScriptMethods.h"
#include "core/HostCore.h"
#include "core/VLCore.h"
#include "sound/VLSoundManager.h"
#include "units/VLUnitFactory.h"
#include "units/VLAttributeRow.h"
#include "vlx/IVLLog.h"
#include "vlx/IVLSceneManager.h"
#include "vlx/IVLSerialize.h"
#include "vlx/IVLSound.h"
#include "vlx/IVLSoundDevice.h"
#include "vlx/IVLUnitCamera.h"
#include "vlx/IVLUnitRef.h"
#include "vlx/SUnitClassInfos.h"
#include "vlx/VLFrustum.h"

namespace vlx {

namespace {

// Each change callback is a no-op unless the target really is a VLUnitSound.
VLUnitSound* AsSound(IVLUnknown* target) { return dynamic_cast<VLUnitSound*>(target); }

void StreamedChanged(IVLUnknown* target)
{
    if (VLUnitSound* unit = AsSound(target)) unit->OnStreamedChanged();
}
void AllowReadingChanged(IVLUnknown* target)
{
    if (VLUnitSound* unit = AsSound(target)) unit->ApplyAllowReading();
}
void SoundChanged(IVLUnknown* target)
{
    if (VLUnitSound* unit = AsSound(target)) unit->Reload();
}
void VolumeChanged(IVLUnknown* target)
{
    if (VLUnitSound* unit = AsSound(target)) unit->ApplyVolume();
}
void EffectsChanged(IVLUnknown* target)
{
    if (VLUnitSound* unit = AsSound(target)) unit->ApplyEffects();
}
// The length is read-only: whatever value arrives, the sound's duration is stored.
void LengthValue(IVLUnknown* target, void*, int)
{
    if (VLUnitSound* unit = AsSound(target)) unit->StoreLength();
}

} // namespace

VLUnit* VLUnitSound::Create() { return new VLUnitSound(); }

int VLUnitSound::DeclareClass(VLUnitFactory* factory)
{
    SUnitClassInfos infos;
    infos.name = "Sound";
    infos.uid = kClassUid;
    infos.createUnit = &VLUnitSound::Create;
    infos.parentIndex = factory->FindClassByName("Unit");
    int classIndex = -1;
    if (infos.parentIndex < 0 || factory->RegisterClass(&infos, &classIndex) != 0) return -1;
    VLAttributeRow before[] = {
        {"Streamed", ATTRIBUTE_BOOLEAN, VL_ATTRIBUTE_OFFSET(VLUnitSound, streamed_), 1, &StreamedChanged, kStreamedUid},
        {"AllowReading", ATTRIBUTE_BOOLEAN, VL_ATTRIBUTE_OFFSET(VLUnitSound, allowReading_), 1, &AllowReadingChanged,
         kAllowReadingUid},
        {"Sound@Sound file|*.WAV;*.OGG", ATTRIBUTE_PATH, VL_ATTRIBUTE_OFFSET(VLUnitSound, path_), 1, &SoundChanged, kSoundUid},
        {"Loop", ATTRIBUTE_BOOLEAN, VL_ATTRIBUTE_OFFSET(VLUnitSound, loop_), 1, nullptr, kLoopUid},
        {"Autoplay", ATTRIBUTE_BOOLEAN, VL_ATTRIBUTE_OFFSET(VLUnitSound, autoplay_), 1, nullptr, kAutoplayUid},
        {"Volume", ATTRIBUTE_F32, VL_ATTRIBUTE_OFFSET(VLUnitSound, volume_), 1, &VolumeChanged, kVolumeUid},
        {"AutoDisable", ATTRIBUTE_BOOLEAN, VL_ATTRIBUTE_OFFSET(VLUnitSound, autoDisable_), 1, nullptr, kAutoDisableUid},
        {"UnitNotify", ATTRIBUTE_UNIT, VL_ATTRIBUTE_OFFSET(VLUnitSound, unitNotify_), 1, nullptr, kUnitNotifyUid},
    };
    // Sets one flag on the Volume row by its position in before, so the rows must keep this order
    // for index 5 to keep naming Volume.
    before[5].flags[4] = 1;
    RegisterAttributeRows(factory, classIndex, before, sizeof before / sizeof before[0]);

    // Length is registered field by field so that its saving, read-only, copying and reading flags
    // can be set.
    SAttributeInfos length;
    length.classIndex = classIndex;
    length.type = ATTRIBUTE_F32;
    length.name = "Length";
    length.offset = VL_ATTRIBUTE_OFFSET(VLUnitSound, length_);
    length.onChangedValue = &LengthValue;
    // The duration comes from the loaded file: scripts read it, nothing keeps it.
    length.saved = 0;
    length.readOnly = 1;
    length.notCopied = 1;
    length.readWhenUnsaved = 1;
    length.uid = kLengthUid;
    factory->RegisterAttribute(&length);

    // These rows come after Length, so the class's attributes run: the before rows, then Length,
    // then these.
    const VLAttributeRow after[] = {
        {"Effects", ATTRIBUTE_ARRAY_UNIT, VL_ATTRIBUTE_OFFSET(VLUnitSound, effects_), 1, &EffectsChanged, kEffectsUid},
        {"Locator", ATTRIBUTE_UNIT, VL_ATTRIBUTE_OFFSET(VLUnitSound, locator_), 1, nullptr, kLocatorUid, "Unit3D"},
        {"PanFactor", ATTRIBUTE_F32, VL_ATTRIBUTE_OFFSET(VLUnitSound, panFactor_), 1, nullptr, kPanFactorUid},
        {"DopplerFactor", ATTRIBUTE_F32, VL_ATTRIBUTE_OFFSET(VLUnitSound, dopplerFactor_), 1, nullptr, kDopplerFactorUid},
        {"Radius", ATTRIBUTE_F32, VL_ATTRIBUTE_OFFSET(VLUnitSound, radius_), 1, nullptr, kRadiusUid},
        {"AttenuationFactor", ATTRIBUTE_F32, VL_ATTRIBUTE_OFFSET(VLUnitSound, attenuationFactor_), 1, nullptr,
         kAttenuationFactorUid},
        {"Sound3D", ATTRIBUTE_BOOLEAN, VL_ATTRIBUTE_OFFSET(VLUnitSound, sound3D_), 1, nullptr, kSound3DUid},
        {"Position~X~Y~Z", ATTRIBUTE_F32, VL_ATTRIBUTE_OFFSET(VLUnitSound, position_), 3, nullptr, kPositionUid},
    };
    RegisterAttributeRows(factory, classIndex, after, sizeof after / sizeof after[0]);
    // The script methods are registered against the same class index once every attribute exists.
    VLUnitSoundScriptMethods::Register(classIndex);
    return classIndex;
}

int VLUnitSound::QueryInterface(const u64* id, void** out)
{
    // IVLUnitSound is refused once the unit is closed, and the lookup falls through to the base.
    if (*id == IVLUnitSound::IID && !IsClosed()) {
        *out = static_cast<IVLUnitSound*>(this);
        return 0;
    }
    // *out receives the loaded sound pointer itself and is written even when null, with 1 returned
    // in that case.
    if (*id == IVLSound::IID) {
        *out = sound_;
        return sound_ ? 0 : 1;
    }
    return VLUnit::QueryInterface(id, out);
}

// ---------------------------------------------------------------- playing

int VLUnitSound::Play()
{
    // With no loaded sound, Play, Stop and Pause do nothing, return 1 and leave playing_ as it
    // was.
    if (!sound_) return 1;
    playing_ = true;
    // A manual Play also counts as the autoplay, so Autoplay stays off until StartSwitch or Reset
    // clears the flag.
    autoplayDone_ = true;
    // Placement is refreshed before playing; a dt of 0 never changes the frequency.
    Update3D(0.0f);
    return sound_->Play(loop_);
}

int VLUnitSound::Stop()
{
    if (!sound_) return 1;
    playing_ = false;
    return sound_->Stop();
}

int VLUnitSound::Pause()
{
    if (!sound_) return 1;
    // Clearing playing_ stops Update from polling for the end, so neither OnEndSound nor
    // AutoDisable fires while paused.
    playing_ = false;
    return sound_->Pause();
}

int VLUnitSound::SetAllowReading(bool allow)
{
    // Setting the same value returns 0 without touching the sound.
    if (allow == allowReading_) return 0;
    allowReading_ = allow;
    return ApplyAllowReading();
}

int VLUnitSound::SetVolume(float volume)
{
    // There is no equality check, so every call reapplies the volume; for a 3D sound that
    // recomputes the whole placement.
    volume_ = volume;
    return ApplyVolume();
}

// ---------------------------------------------------------------- class operations

int VLUnitSound::Reload()
{
    const int index = GetIndex();
    const u64 generation = Generation();
    // A sound that ended just before the reload still raises its end script; that script may close
    // the unit, so the captured identity is checked before anything else.
    CheckEnd();
    if (!StillHere(index, generation)) return 0;
    if (sound_) {
        sound_->Release();
        sound_ = nullptr;
    }
    playing_ = false;
    // Length is never saved, so no activation replay refreshes it: each load keeps it current.
    StoreLength();
    // Loading is skipped, returning 0, when inactive, without a device, or for a path of at most
    // two characters; an empty path therefore leaves the unit silent with Length 0.
    if (!IsActive() || !device_ || path_.size() <= 2) return 0;
    std::string absolute = path_;
    // Without a serializer, the stored path is used as it is.
    if (IVLSerialize* serialize = HostQuery<IVLSerialize>()) serialize->GetAbsolutePath(index, path_, &absolute);
    IVLSound* sound = nullptr;
    // On failure, error 0 is raised, the absolute path is logged and 1 is returned, with sound_
    // left null.
    if (device_->GetSound(absolute, &sound, streamed_) != 0 || !sound) {
        RaiseError(0);
        if (IVLLog* log = HostQuery<IVLLog>()) log->Write(("Error loading sound file " + absolute).c_str(), VL_LOG_ERROR, 0);
        return 1;
    }
    sound_ = sound;
    // Length, volume, effects and reading are pushed only after sound_ is set, because each of
    // them does nothing while sound_ is null.
    StoreLength();
    ApplyVolume();
    ApplyEffects();
    // A new sound keeps no data copy of its own: reading allowed for the old
    // file, or set before this load, must reach it too.
    ApplyAllowReading();
    return 0;
}

// A Streamed change reloads only when a sound is loaded; otherwise it returns 1 and the flag takes
// effect at the next load.
int VLUnitSound::OnStreamedChanged() { return sound_ ? Reload() : 1; }

int VLUnitSound::ApplyVolume()
{
    if (!sound_) return 0;
    // A 3D sound's volume comes from Update3D with distance falloff added, and it is left
    // untouched when there is no camera or Radius is not positive; a flat sound gets the plain
    // attenuation.
    if (sound3D_)
        Update3D(0.0f);
    else
        sound_->SetVolume(VLSoundManager::VolumeToAttenuation(volume_));
    return 0;
}

int VLUnitSound::ApplyEffects()
{
    if (sound_) sound_->SetEffects(effects_);
    return 0;
}

int VLUnitSound::ApplyAllowReading()
{
    if (sound_) sound_->KeepDataCopy(allowReading_);
    return 0;
}

void VLUnitSound::StoreLength() { length_ = sound_ ? sound_->GetDuration() : 0.0f; }

bool VLUnitSound::CheckEnd()
{
    // An end counts only for a sound this unit marked as playing that the device no longer reports
    // playing; a paused or never played sound never counts.
    if (!playing_ || !sound_ || sound_->IsPlaying()) return false;
    // playing_ is cleared before the script runs, so a Play from OnEndSound sets it again and
    // Update sees that.
    playing_ = false;
    const int target = unitNotify_ ? unitNotify_->GetTargetIndex() : -1;
    VLUnitFactory* factory = VLUnitFactory::Instance();
    // With no UnitNotify target (index -1) the unit notifies itself; a target the factory cannot
    // find is not called, but the end is still reported.
    IVLUnit* notified = target == -1 ? static_cast<IVLUnit*>(this) : (factory ? factory->GetUnit(target) : nullptr);
    if (notified) {
        // The script may close the unit it is called on.
        notified->AddRef();
        notified->CallScript("OnEndSound", 0, nullptr, nullptr);
        notified->Release();
    }
    return true;
}

// ---------------------------------------------------------------- 3D placement

IVLUnitCamera* VLUnitSound::Listener() const
{
    IVLSceneManager* scene = HostQuery<IVLSceneManager>();
    return scene ? scene->GetActiveCamera() : nullptr;
}

VLVector3 VLUnitSound::SourcePosition() const
{
    // A Locator naming a unit with IVLUnit3D supplies the source position; a missing, unknown or
    // non-3D unit falls back to the Position attribute.
    const int target = locator_ ? locator_->GetTargetIndex() : -1;
    VLUnitFactory* factory = VLUnitFactory::Instance();
    IVLUnit* unit = target != -1 && factory ? factory->GetUnit(target) : nullptr;
    if (IVLUnit3D* located = unit ? QueryInterfaceT<IVLUnit3D>(unit) : nullptr) return *located->GetPosition();
    return position_;
}

void VLUnitSound::Update3D(float dt)
{
    // Placement needs a sound, Sound3D, a positive Radius and an active camera; lacking any of
    // them, the previous distance is forgotten so no Doppler shift is computed from a stale one.
    IVLUnitCamera* camera = sound_ && sound3D_ && radius_ > 0.0f ? Listener() : nullptr;
    if (!camera) {
        previousValid_ = false;
        return;
    }
    const VLVector3 d = VectorSubtract(SourcePosition(), *camera->GetPosition());
    const float dist = VectorLength(d);
    // Falloff is 20 log10(distance / Radius), floored at 0, so there is none within the radius; at
    // distance 100 with Radius 10 it is 20, which is scaled by AttenuationFactor and added to the
    // volume's attenuation.
    const float falloff = dist > 0.0f ? std::max(0.0f, 20.0f * std::log10(dist / radius_)) : 0.0f;
    sound_->SetVolume(VLSoundManager::VolumeToAttenuation(volume_) + attenuationFactor_ * falloff);

    const VLFrustum* frustum = camera->GetFrustum();
    VLVector3 rightCorner, leftCorner;
    // Pan needs the near-top-right and near-top-left frustum corners; without a frustum, or when
    // either intersection fails, the pan is left as it was.
    if (frustum &&
        IntersectThreePlanes(frustum->planes[VLFrustum::NEAR_PLANE], frustum->planes[VLFrustum::TOP_PLANE],
                             frustum->planes[VLFrustum::RIGHT_PLANE], rightCorner) &&
        IntersectThreePlanes(frustum->planes[VLFrustum::NEAR_PLANE], frustum->planes[VLFrustum::TOP_PLANE],
                             frustum->planes[VLFrustum::LEFT_PLANE], leftCorner)) {
        // The near plane's top edge, from left corner to right corner, gives the camera's right
        // axis.
        const VLVector3 right = NormalizeVector(VectorSubtract(rightCorner, leftCorner));
        // A source at the listener's own place has no direction: it is heard in the middle.
        const float along = dist > 0.0f ? VectorDot(right, VectorScale(d, 1.0f / dist)) * panFactor_ : 0.0f;
        // Nor has a direction that is no number (a PanFactor of no number, or
        // an infinite one for a source straight ahead).
        const float a = std::isnan(along) ? 0.0f : std::min(1.0f, std::max(-1.0f, along));
        // The magnitude is the attenuation of 1 - |a| and the sign is that of a: a = 0 (straight
        // ahead) uses the attenuation of full volume, and a = ±1 uses that of zero volume on the
        // matching side.
        const float pan = std::copysign(VLSoundManager::VolumeToAttenuation(1.0f - std::fabs(a)), a);
        sound_->SetPan(pan * 0.01f);
    }

    // The pitch ratio is speed / (speed + rate at which the distance changes); with DopplerFactor
    // 1 (speed 300) and the source moving 30 units away in 0.1 s, that is 300 / (300 + 300) = 0.5.
    if (dt > 0.0f && previousValid_) {
        // In double: a huge DopplerFactor (1e38) makes a speed past the float
        // range, and the pitch tends to the plain one rather than being
        // infinity over infinity.
        const double speed = static_cast<double>(dopplerFactor_) * kSpeedOfSound;
        const double denominator = speed + static_cast<double>(dist - previousDistance_) / dt;
        // A source closing in at the speed of sound or faster has no defined pitch.
        if (denominator > 0.0)
            sound_->SetFrequency(static_cast<float>(std::clamp(speed / denominator, -double(FLT_MAX), double(FLT_MAX))));
    }
    // The distance is stored even when Doppler was skipped, so the next frame has a valid previous
    // distance.
    previousDistance_ = dist;
    previousValid_ = true;
}

// ---------------------------------------------------------------- life

bool VLUnitSound::StillHere(int index, u64 generation) const
{
    VLUnitFactory* factory = VLUnitFactory::Instance();
    // The unit is the same one only if the factory slot still holds this object, its generation is
    // unchanged and it is not closed.
    return factory && factory->GetUnitObject(index) == this && Generation() == generation && !IsClosed();
}

void VLUnitSound::StartSwitch()
{
    // A switch rearms Autoplay and drops the previous distance, so the first frame after it
    // computes no Doppler shift.
    autoplayDone_ = false;
    previousValid_ = false;
}

int VLUnitSound::Init()
{
    const int result = VLUnit::Init();
    // The sound's end and its 3D placement are followed every frame.
    SetUpdateEveryFrame();
    streamed_ = loop_ = autoplay_ = autoDisable_ = allowReading_ = sound3D_ = false;
    volume_ = 0.8f;
    panFactor_ = 0.4f;
    radius_ = 10.0f;
    dopplerFactor_ = 1.0f;
    attenuationFactor_ = 1.0f;
    sound_ = nullptr;
    playing_ = autoplayDone_ = previousValid_ = false;
    if (VLUnitFactory* factory = VLUnitFactory::Instance()) {
        // The UnitNotify and Locator references are created only when a factory exists.
        unitNotify_ = factory->CreateUnitRef(GetIndex(), &kUnitNotifyUid);
        locator_ = factory->CreateUnitRef(GetIndex(), &kLocatorUid);
    }
    device_ = HostQuery<IVLSoundDevice>();
    // The Effects array is bound to this unit under its attribute uid; Close unbinds it before
    // clearing it.
    effects_.Bind(this, kEffectsUid);
    return result;
}

int VLUnitSound::Close()
{
    // A sound that ended before closing still raises OnEndSound once.
    CheckEnd();
    if (sound_) {
        sound_->Release();
        sound_ = nullptr;
    }
    playing_ = false;
    ReleaseRef(&unitNotify_);
    ReleaseRef(&locator_);
    effects_.Bind(nullptr, kEffectsUid);
    effects_.Clear();
    return VLUnit::Close();
}

// The sound stays owned here: a unit reset while it holds one releases it
// when it is reloaded or closed.
int VLUnitSound::Reset()
{
    const int result = VLUnit::Reset();
    playing_ = false;
    autoplayDone_ = false;
    return result;
}

int VLUnitSound::Update(float dt)
{
    const int index = GetIndex();
    const u64 generation = Generation();
    VLUnit::Update(dt);
    // The base Update may run scripts that close or replace this unit, and nothing more is done in
    // that case.
    if (!StillHere(index, generation)) return 0;
    if (playing_) {
        // While the sound is still playing, only the 3D placement is updated, using the real dt.
        if (!CheckEnd()) {
            Update3D(dt);
            return 0;
        }
        // The end's script may have played the sound again: then it has not ended.
        if (StillHere(index, generation) && autoDisable_ && !playing_) SetEnabled(false);
        return 0;
    }
    // Autoplay fires once per switch or reset. With no sound loaded, Play returns 1 before setting
    // autoplayDone_, so it is retried every frame.
    if (autoplay_ && !autoplayDone_) Play();
    return 0;
}

} // namespace vlx
