#define AL_ALEXT_PROTOTYPES
#include "AlEffectChain.h"
#include <AL/efx.h>
#include <algorithm>
#include <cmath>
#include "AlSamples.h"

namespace vlaudio {

using namespace vlx;

namespace {

ALenum EffectType(u32 type)
{
    static const ALenum kinds[AlEffectChain::kTypes] = {AL_EFFECT_ECHO, AL_EFFECT_REVERB,     AL_EFFECT_CHORUS,
                                                        AL_EFFECT_NULL, AL_EFFECT_DISTORTION, AL_EFFECT_FLANGER,
                                                        AL_EFFECT_NULL};
    return kinds[type];
}

float Clamp(float v, float low, float high) { return std::min(high, std::max(low, v)); }

float Decibels(float db) { return std::pow(10.0f, db / 20.0f); }

// Phase index -180, -90, 0, 90, 180 degrees.
int Phase(float index) { return static_cast<int>(Clamp(index, 0.0f, 4.0f)) * 90 - 180; }

// The mixer's reverb shapes each pass through its longest line (about 0.2 s)
// with a high shelf of gain 10^(-3 L (1/hf - 1/mid)), the decay times hf and
// mid in seconds, and aborts the process when that gain falls below 1e-5:
// short high-frequency decays under a decay near a second (the record's
// defaults among them) reach it. Keeping 1/hf - 1/mid at 6 or less holds the
// gain near 2e-4.
float SafeHfRatio(float decay) { return 1.0f / (1.0f + 6.0f * decay); }

// Both sources of a voice feed its slots: the effects hear one mixed-down
// input, to which each side gives half, so that they hear the voice once.
constexpr float kSendShare = 0.5f;

} // namespace

bool AlEffectChain::Install(const ALuint* sources, u32 count, const u32* types)
{
    Clear();
    sources_[0] = sources[0];
    sources_[1] = sources[1];
    alGetError();
    for (u32 i = 0; i < count; ++i) {
        if (!IsMixerEffect(types[i])) continue;
        Effect effect;
        effect.type = types[i];
        alGenEffects(1, &effect.effect);
        alGenAuxiliaryEffectSlots(1, &effect.slot);
        alGenFilters(1, &effect.sendFilter);
        if (alGetError() != AL_NO_ERROR) {
            if (alIsEffect(effect.effect)) alDeleteEffects(1, &effect.effect);
            if (alIsAuxiliaryEffectSlot(effect.slot)) alDeleteAuxiliaryEffectSlots(1, &effect.slot);
            if (alIsFilter(effect.sendFilter)) alDeleteFilters(1, &effect.sendFilter);
            Clear();
            return false;
        }
        alEffecti(effect.effect, AL_EFFECT_TYPE, EffectType(effect.type));
        alFilteri(effect.sendFilter, AL_FILTER_TYPE, AL_FILTER_LOWPASS);
        alFilterf(effect.sendFilter, AL_LOWPASS_GAIN, kSendShare);
        alFilterf(effect.sendFilter, AL_LOWPASS_GAINHF, 1.0f);
        alAuxiliaryEffectSloti(effect.slot, AL_EFFECTSLOT_EFFECT, static_cast<ALint>(effect.effect));
        const ALint send = static_cast<ALint>(effects_.size());
        for (ALuint source : sources_)
            alSource3i(source, AL_AUXILIARY_SEND_FILTER, static_cast<ALint>(effect.slot), send,
                       static_cast<ALint>(effect.sendFilter));
        effects_.push_back(effect);
        if (alGetError() != AL_NO_ERROR) {
            Clear();
            return false;
        }
    }
    ApplyDry();
    return true;
}

void AlEffectChain::Clear()
{
    for (ALint send = 0; send < static_cast<ALint>(effects_.size()); ++send)
        for (ALuint source : sources_)
            alSource3i(source, AL_AUXILIARY_SEND_FILTER, AL_EFFECTSLOT_NULL, send, AL_FILTER_NULL);
    for (Effect& effect : effects_) {
        alDeleteAuxiliaryEffectSlots(1, &effect.slot);
        alDeleteEffects(1, &effect.effect);
        alDeleteFilters(1, &effect.sendFilter);
    }
    effects_.clear();
    if (directFilter_) {
        for (ALuint source : sources_) alSourcei(source, AL_DIRECT_FILTER, AL_FILTER_NULL);
        alDeleteFilters(1, &directFilter_);
        directFilter_ = 0;
    }
}

bool AlEffectChain::SetParameters(u32 type, const float* values, u32 count)
{
    for (Effect& effect : effects_) {
        if (effect.type != type) continue;
        Configure(effect, values, count);
        // A slot takes an effect's parameters when the effect is attached.
        alAuxiliaryEffectSloti(effect.slot, AL_EFFECTSLOT_EFFECT, static_cast<ALint>(effect.effect));
        for (ALuint source : sources_)
            alSource3i(source, AL_AUXILIARY_SEND_FILTER, static_cast<ALint>(effect.slot),
                       static_cast<ALint>(&effect - effects_.data()), static_cast<ALint>(effect.sendFilter));
        ApplyDry();
        return true;
    }
    return false;
}

// The mapping of each record onto the mixer's effect, with the wet and dry
// levels the effect's mix parameters give.
void AlEffectChain::Configure(Effect& effect, const float* v, u32 n)
{
    const ALuint e = effect.effect;
    float slotGain = 1.0f;
    float sendGain = 1.0f;
    switch (effect.type) {
    case 0: { // echo: wet/dry, feedback, left delay, right delay, pan delay (no equivalent)
        const float left = ParameterAt(v, n, 2);
        const float right = ParameterAt(v, n, 3);
        alEffectf(e, AL_ECHO_DELAY, Clamp(std::min(left, right) / 1000.0f, 0.0f, 0.207f));
        alEffectf(e, AL_ECHO_LRDELAY, Clamp(std::fabs(right - left) / 1000.0f, 0.0f, 0.404f));
        alEffectf(e, AL_ECHO_FEEDBACK, Clamp(ParameterAt(v, n, 1) / 100.0f, 0.0f, 1.0f));
        alEffectf(e, AL_ECHO_DAMPING, 0.0f);
        alEffectf(e, AL_ECHO_SPREAD, left <= right ? 1.0f : -1.0f);
        slotGain = Clamp(ParameterAt(v, n, 0) / 100.0f, 0.0f, 1.0f);
        effect.dry = 1.0f - slotGain;
        break;
    }
    case 1: { // reverb: input gain, reverb mix, reverb time, high-frequency ratio
        const float decay = Clamp(ParameterAt(v, n, 2) / 1000.0f, 0.1f, 20.0f);
        alEffectf(e, AL_REVERB_DECAY_TIME, decay);
        alEffectf(e, AL_REVERB_DECAY_HFRATIO, std::max(Clamp(ParameterAt(v, n, 3), 0.1f, 2.0f), SafeHfRatio(decay)));
        slotGain = Clamp(Decibels(ParameterAt(v, n, 1)), 0.0f, 1.0f);
        sendGain = Clamp(Decibels(ParameterAt(v, n, 0)), 0.0f, 1.0f);
        effect.dry = sendGain;
        break;
    }
    case 2: // chorus and flanger: wet/dry, depth, feedback, frequency, waveform, delay, phase
    case 5: {
        const bool chorus = effect.type == 2;
        alEffecti(e, chorus ? AL_CHORUS_WAVEFORM : AL_FLANGER_WAVEFORM, ParameterAt(v, n, 4) >= 0.5f ? 0 : 1);
        alEffecti(e, chorus ? AL_CHORUS_PHASE : AL_FLANGER_PHASE, Phase(ParameterAt(v, n, 6)));
        alEffectf(e, chorus ? AL_CHORUS_RATE : AL_FLANGER_RATE, Clamp(ParameterAt(v, n, 3), 0.0f, 10.0f));
        alEffectf(e, chorus ? AL_CHORUS_DEPTH : AL_FLANGER_DEPTH, Clamp(ParameterAt(v, n, 1) / 100.0f, 0.0f, 1.0f));
        alEffectf(e, chorus ? AL_CHORUS_FEEDBACK : AL_FLANGER_FEEDBACK, Clamp(ParameterAt(v, n, 2) / 100.0f, -1.0f, 1.0f));
        alEffectf(e, chorus ? AL_CHORUS_DELAY : AL_FLANGER_DELAY,
                  Clamp(ParameterAt(v, n, 5) / 1000.0f, 0.0f, chorus ? 0.016f : 0.004f));
        slotGain = Clamp(ParameterAt(v, n, 0) / 100.0f, 0.0f, 1.0f);
        effect.dry = 1.0f - slotGain;
        break;
    }
    default: // distortion: gain, edge, post-EQ centre, post-EQ bandwidth, pre-lowpass cutoff
        alEffectf(e, AL_DISTORTION_GAIN, Clamp(Decibels(ParameterAt(v, n, 0)), 0.01f, 1.0f));
        alEffectf(e, AL_DISTORTION_EDGE, Clamp(ParameterAt(v, n, 1) / 100.0f, 0.0f, 1.0f));
        alEffectf(e, AL_DISTORTION_EQCENTER, Clamp(ParameterAt(v, n, 2), 80.0f, 24000.0f));
        alEffectf(e, AL_DISTORTION_EQBANDWIDTH, Clamp(ParameterAt(v, n, 3), 80.0f, 24000.0f));
        alEffectf(e, AL_DISTORTION_LOWPASS_CUTOFF, Clamp(ParameterAt(v, n, 4), 80.0f, 24000.0f));
        effect.dry = 0.0f;
        break;
    }
    alAuxiliaryEffectSlotf(effect.slot, AL_EFFECTSLOT_GAIN, slotGain);
    alFilterf(effect.sendFilter, AL_LOWPASS_GAIN, kSendShare * sendGain);
}

void AlEffectChain::ApplyDry()
{
    float dry = 1.0f;
    for (const Effect& effect : effects_) dry *= effect.dry;
    if (!directFilter_) {
        alGenFilters(1, &directFilter_);
        alFilteri(directFilter_, AL_FILTER_TYPE, AL_FILTER_LOWPASS);
        alFilterf(directFilter_, AL_LOWPASS_GAINHF, 1.0f);
    }
    alFilterf(directFilter_, AL_LOWPASS_GAIN, dry);
    for (ALuint source : sources_) alSourcei(source, AL_DIRECT_FILTER, static_cast<ALint>(directFilter_));
}

} // namespace vlaudio
