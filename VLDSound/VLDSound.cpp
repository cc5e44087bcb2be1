/*
 * Wraps one device audio buffer for one sound. CreateBuffer sizes it, holding the whole sound when
 * it fits the module's ring size and otherwise a ring, and AttachReader fills it; for a streamed
 * sound it also starts a worker thread that refills the played part of the ring every 0.2 s under
 * a critical section. Play, Pause, Stop and the setters forward to the buffer under that same
 * lock, and Stop on a stream rewinds the reader and refills from the start. An optional data copy
 * mirrors each written byte so ReadPlayingData can hand out the bytes at the play cursor.
 * CreateBuffer must come before AttachReader, and both before playing.
 */
#include "VLDSound.h"
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include "VLDSoundFX.h"
#include "VLDSoundInterface.h"
#include "VLDSoundManager.h"
#include "vlx/IVLAudioBuffer.h"
#include "vlx/IVLAudioDevice.h"
#include "vlx/IVLCriticalSection.h"
#include "vlx/IVLResourceManager.h"
#include "vlx/IVLThread.h"
#include "vlx/IVLThreadFactory.h"
#include "vlx/IVLUnit.h"
#include "vlx/IVLUnitFactory.h"
#include "vlx/VLAudioResult.h"
#include "vlx/VLUnitRefArray.h"

namespace vlx {

namespace {

// Asks for effects, volume, pan and frequency control; CreateBuffer drops the effects flag and
// retries when the device has no effects.
constexpr u32 kBufferFlags =
    VL_AUDIO_CTRLFX | VL_AUDIO_CTRLVOLUME | VL_AUDIO_CTRLPAN | VL_AUDIO_CTRLFREQUENCY | VL_AUDIO_LOCSOFTWARE;
// One pause whatever the state: a sound started just after the worker went
// to sleep must be refilled before its ring runs out.
constexpr float kRefillPause = 0.2f;
// The fewest bytes the device takes for a buffer.
constexpr u32 kShortestBuffer = 4;

// Truncated toward zero into the int range, which holds the buffer's ranges:
// a value past them (a master attenuation a module set, a pan past the
// sides) stays past them, so the buffer refuses it as it would the exact
// value, and one that is no number counts as the lowest.
s32 Hundredths(float value)
{
    // Written as a negated comparison so NaN, for which every comparison is false, also lands on
    // INT_MIN.
    if (!(value > static_cast<float>(INT_MIN))) return INT_MIN;
    // INT_MAX as a float rounds up to 2^31, so this catches every value the cast below could not
    // hold.
    if (value >= static_cast<float>(INT_MAX)) return INT_MAX;
    return static_cast<s32>(value);
}

// The core from the module instance, or null when no instance exists.
IVLUnknown* Core()
{
    VLDSoundInterface* module = VLDSoundInterface::Instance();
    return module ? module->Core() : nullptr;
}

} // namespace

VLDSound::~VLDSound() = default;

int VLDSound::QueryInterface(const u64* id, void** out)
{
    // Only IVLSound is answered; any other id nulls the output.
    if (AnswerInterface<IVLSound>(id, out, this)) return VL_OK;
    *out = nullptr;
    return VL_NOINTERFACE;
}

int VLDSound::AddRef() { return ++refs_; }

// Destroy runs before the delete, so the worker is stopped and the buffer released while the
// object still exists.
int VLDSound::Release()
{
    const int left = --refs_;
    if (left == 0) {
        Destroy();
        delete this;
    }
    return left;
}

// The lock only exists for streamed sounds made with a thread factory; otherwise these calls do
// nothing.
void VLDSound::Enter()
{
    if (lock_) lock_->Enter();
}

void VLDSound::Leave()
{
    if (lock_) lock_->Leave();
}

bool VLDSound::BufferPlays()
{
    // Starts at 0, so a GetStatus that writes nothing reads as not playing.
    u32 status = 0;
    buffer_->GetStatus(&status);
    return (status & VL_AUDIO_STATUS_PLAYING) != 0;
}

// isStatic is in and out: with a ring size of 1000, a 800-byte sound becomes static with an
// 800-byte buffer, while a 5000-byte sound stays streamed in a 1000-byte ring.
int VLDSound::CreateBuffer(const std::string& name, u32 channels, u32 rate, u32 bits, u32 total, bool* isStatic)
{
    VLDSoundManager* manager = VLDSoundManager::Instance();
    IVLAudioDevice* device = manager ? manager->GetDirectSound() : nullptr;
    // Fails before touching any member when there is no device.
    if (!device) return 1;
    u32 size = total;
    if (!*isStatic) {
        const VLDSoundInterface* module = VLDSoundInterface::Instance();
        const u32 ring = module ? static_cast<u32>(module->bufferSize) : VLDSoundInterface::kDefaultBufferSize;
        if (total <= ring)
            *isStatic = true;
        else
            size = ring;
    }
    // A sound shorter than the shortest buffer the device takes (an empty
    // data chunk) gets that buffer, its rest silence.
    size = std::max(size, kShortestBuffer);
    VLAudioBufferDesc desc;
    desc.flags = kBufferFlags;
    desc.bytes = size;
    desc.formatTag = 1;
    desc.channels = static_cast<u16>(channels);
    desc.sampleRate = rate;
    desc.bitsPerSample = static_cast<u16>(bits);
    // Bytes per frame: 2 channels of 16 bits give 4, and at 44100 Hz, 176400 bytes per second.
    desc.blockAlign = static_cast<u16>(channels * bits / 8);
    desc.bytesPerSecond = rate * desc.blockAlign;
    desc.streamed = !*isStatic;
    IVLAudioBuffer* buffer = nullptr;
    if (device->CreateBuffer(desc, &buffer) == VL_AUDIO_E_FXUNAVAILABLE) {
        desc.flags &= ~static_cast<u32>(VL_AUDIO_CTRLFX);
        device->CreateBuffer(desc, &buffer);
    }
    // totalBytes_ is the whole sound even when the buffer is a smaller ring; the data copy is
    // sized to the buffer, not the sound.
    totalBytes_ = total;
    bufferSize_ = size;
    dataCopySize_ = size;
    dataCopy_.clear();
    buffer_ = buffer;
    static_ = *isStatic;
    bufferFormat_.channels = channels;
    bufferFormat_.sampleRate = rate;
    bufferFormat_.bitsPerSample = bits;
    name_ = name;
    baseRate_ = rate;
    attenuation_ = 0.95f;
    pan_ = 0.0f;
    // The members are set even when both create attempts failed, but the call reports 1.
    return buffer_ ? 0 : 1;
}

int VLDSound::AttachReader(IVLSoundReader* reader, VLReaderHandle handle)
{
    reader_ = reader;
    handle_ = handle;
    reader_->GetFormat(handle_, &streamFormat_);
    // writeOffset_ is still unfilled here, so this first pass fills the whole buffer.
    Refill();
    // A static sound is read once in full, so it keeps no reader.
    if (static_) {
        reader_ = nullptr;
        handle_ = nullptr;
        return 0;
    }
    stop_ = false;
    const VLDSoundInterface* module = VLDSoundInterface::Instance();
    IVLThreadFactory* factory = module ? module->ThreadFactory() : nullptr;
    // Without a factory there is no worker and no lock, so the ring is never refilled by a worker.
    if (!factory) return 0;
    thread_ = factory->CreateThread();
    // Made before the thread runs, so the worker's first Enter already has a lock.
    lock_ = factory->CreateCriticalSection();
    if (thread_) thread_->Run(&VLDSound::StreamThreadMain, this, false);
    return 0;
}

bool VLDSound::LockRefillRegion(u32* offset, u32* length)
{
    // locked_ keeps a second lock from being taken over a region still open.
    if (!buffer_ || locked_) return false;
    u32 play = 0;
    u32 write = 0;
    if (buffer_->GetCurrentPosition(&play, &write) != VL_AUDIO_OK) return false;
    u32 start = 0;
    u32 distance = bufferSize_;
    u32 flags = VL_AUDIO_LOCK_ENTIREBUFFER;
    // After the first fill, a pass runs from the write offset up to the play cursor. With a
    // 1000-byte buffer, write offset 800 and cursor 300, the distance is 500, cut to 200 at the
    // end; the offset wraps to 0 and 200 bytes count as played.
    if (writeOffset_ != kNotFilled) {
        start = writeOffset_;
        distance = play >= writeOffset_ ? play - writeOffset_ : play + bufferSize_ - writeOffset_;
        // A pass stops at the end of the buffer; the next one goes on from 0.
        if (writeOffset_ + distance > bufferSize_) distance = bufferSize_ - writeOffset_;
        flags = 0;
    }
    if (buffer_->Lock(start, distance, &lockFirst_, &lockFirstBytes_, &lockSecond_, &lockSecondBytes_, flags) !=
        VL_AUDIO_OK)
        return false;
    // The first fill moves no play count, since nothing has played yet.
    if (writeOffset_ == kNotFilled) {
        writeOffset_ = 0;
    } else {
        bytesPlayed_ += distance;
        writeOffset_ += distance;
        if (writeOffset_ >= bufferSize_) writeOffset_ -= bufferSize_;
    }
    *offset = start;
    *length = distance;
    locked_ = true;
    return true;
}

bool VLDSound::Refill()
{
    u32 offset = 0;
    u32 length = 0;
    if (!LockRefillRegion(&offset, &length)) return false;
    u32 count = length;
    // A non-looping sound reads only what is left of it: with 2500 bytes total, 2300 read and 500
    // to fill, it reads 200 and pads 300 with silence.
    if (!loop_) count = std::min(count, totalBytes_ > bytesRead_ ? totalBytes_ - bytesRead_ : 0u);
    u8* target = static_cast<u8*>(lockFirst_);
    const bool copying = !dataCopy_.empty();
    if (count > 0) {
        if (copying) {
            // Read into the copy first, then copied to the buffer, so both hold the same bytes.
            reader_->Read(handle_, dataCopy_.data() + offset, count);
            std::memcpy(target, dataCopy_.data() + offset, count);
        } else {
            reader_->Read(handle_, target, count);
        }
        bytesRead_ += count;
    }
    if (count < length) {
        // Silence: 16-bit PCM is signed, 8-bit PCM is centred on 128.
        const u8 silence = bufferFormat_.bitsPerSample == 8 ? 0x80 : 0x00;
        std::memset(target + count, silence, length - count);
        if (copying) std::memset(dataCopy_.data() + offset + count, silence, length - count);
    }
    buffer_->Unlock(lockFirst_, lockFirstBytes_, lockSecond_, lockSecondBytes_);
    locked_ = false;
    return true;
}

void VLDSound::StreamThreadMain(IVLThread* thread, void* data)
{
    VLDSound* sound = static_cast<VLDSound*>(data);
    // stop_ is checked on each pass; Destroy sets it to end the loop.
    while (!sound->stop_) {
        if (sound->state_ == VL_SOUND_PLAYING) {
            sound->Enter();
            // A pass stops at the end of the ring; the part of the ring played
            // since its start is refilled at once, not a pause later, or the
            // cursor would overtake the writer (two pauses exceed a 0.37 s ring).
            if (sound->Refill() && sound->writeOffset_ == 0) sound->Refill();
            // A stream ends when the played count reaches its total, since its ring loops forever.
            if (!sound->loop_ && sound->bytesPlayed_ >= sound->totalBytes_) sound->Stop();
            sound->Leave();
        }
        // Checked again so a stop during the pass does not wait out another pause.
        if (sound->stop_) break;
        thread->Wait(kRefillPause);
    }
}

int VLDSound::Play(bool loop)
{
    if (!buffer_) return 1;
    // Playing in name only when the buffer has stopped by itself: Stop resets it and the sound
    // starts again; otherwise a second Play changes nothing.
    if (state_ == VL_SOUND_PLAYING) {
        if (!BufferPlays()) Stop();
        if (state_ == VL_SOUND_PLAYING) return 0;
    }
    loop_ = loop;
    state_ = VL_SOUND_PLAYING;
    Enter();
    // A ring always plays round; the end of a stream is found by its byte count.
    buffer_->Play(static_ && !loop ? 0u : u32{VL_AUDIO_PLAY_LOOPING});
    Leave();
    return 0;
}

int VLDSound::Pause()
{
    if (!buffer_) return 1;
    Enter();
    buffer_->Stop();
    state_ = VL_SOUND_PAUSED;
    Leave();
    return 0;
}

int VLDSound::Stop()
{
    if (!buffer_) return 1;
    Enter();
    buffer_->Stop();
    // The cursor goes back to 0; a stream also resets its counts, rewinds its reader and fills the
    // ring from the start, so the next Play begins at the sound's beginning.
    buffer_->SetCurrentPosition(0);
    state_ = VL_SOUND_STOPPED;
    if (!static_ && reader_) {
        bytesRead_ = 0;
        bytesPlayed_ = 0;
        writeOffset_ = kNotFilled;
        reader_->Rewind(handle_);
        Refill();
    }
    Leave();
    return 0;
}

int VLDSound::SetVolume(float attenuation)
{
    // Clamped to 0 to 100 and kept even without a buffer.
    attenuation_ = std::min(100.0f, std::max(0.0f, attenuation));
    if (!buffer_) return 1;
    const VLDSoundManager* manager = VLDSoundManager::Instance();
    const float master = manager ? manager->MasterAttenuation() : 0.0f;
    // Float arithmetic, truncated toward zero: 10 + 0.95 gives -1095.
    int volume = Hundredths(-100.0f * (attenuation_ + master));
    // The floor the buffer takes: 20 with no master attenuation gives -2000, and 150 would be held
    // at -10000.
    if (volume < -10000) volume = -10000;
    Enter();
    buffer_->SetVolume(volume);
    Leave();
    return 0;
}

int VLDSound::SetPan(float pan)
{
    // Kept unclamped; 1 maps to 10000 and -1 to -10000, and values past them go to the buffer as
    // they are.
    pan_ = pan;
    if (!buffer_) return 1;
    Enter();
    buffer_->SetPan(Hundredths(pan * 10000.0f));
    Leave();
    return 0;
}

int VLDSound::SetFrequency(float factor)
{
    // A factor that is no number has no rate: the sound keeps the one it has.
    if (!buffer_ || std::isnan(factor)) return 1;
    const VLDSoundManager* manager = VLDSoundManager::Instance();
    const VLAudioCaps caps = manager ? manager->Caps() : VLAudioCaps{};
    // Adding 0.5 before the cast rounds: 1.5 times 22050 gives 33075.5, stored as 33075 once
    // clamped to the device's range.
    double value = static_cast<double>(factor) * baseRate_ + 0.5;
    value = std::max(value, static_cast<double>(caps.minSecondaryRate));
    value = std::min(value, static_cast<double>(caps.maxSecondaryRate));
    Enter();
    buffer_->SetFrequency(static_cast<u32>(value));
    Leave();
    return 0;
}

bool VLDSound::IsPlaying()
{
    // Same end check as Update, so a sound that ran out reads as stopped at once.
    if (buffer_ && state_ == VL_SOUND_PLAYING && !BufferPlays()) Stop();
    return state_ == VL_SOUND_PLAYING;
}

float VLDSound::GetDuration()
{
    // Bits per second: 16 bits at 44100 Hz in 2 channels give 1411200, so 176400 bytes last 1.0 s.
    const u32 rate = bufferFormat_.bitsPerSample * bufferFormat_.sampleRate * bufferFormat_.channels;
    return static_cast<float>(static_cast<double>(totalBytes_) * 8.0 / rate);
}

int VLDSound::KeepDataCopy(bool keep)
{
    if (!keep) {
        std::vector<u8> old;
        Enter();
        // Swapped out under the lock and freed when old goes out of scope after Leave, so the
        // worker never sees a half-freed copy.
        old.swap(dataCopy_);
        Leave();
        return 0;
    }
    // Nothing to do when a copy exists already or there is no buffer size.
    if (!dataCopy_.empty() || dataCopySize_ == 0) return 0;
    std::vector<u8> copy(dataCopySize_, 0);
    IVLResourceManager* resources = QueryInterfaceT<IVLResourceManager>(Core());
    // The copy is filled from the start of the named resource; when no reader opens it, the copy
    // stays zeros.
    if (IVLResourceReader* reader = resources ? resources->FindReader(name_) : nullptr) {
        VLReaderHandle handle = nullptr;
        if (reader->Open(name_, &handle) == 0) {
            reader->Read(handle, copy.data(), dataCopySize_);
            reader->Close(handle);
        }
    }
    // The worker writes into the copy during refills: swap it in under the lock.
    Enter();
    dataCopy_.swap(copy);
    Leave();
    return 0;
}

int VLDSound::ReadPlayingData(void* destination, u32 length, u32* count)
{
    if (dataCopy_.empty()) return 1;
    *count = 0;
    Enter();
    u32 play = 0;
    u32 write = 0;
    if (buffer_->GetCurrentPosition(&play, &write) != VL_AUDIO_OK) {
        Leave();
        return 1;
    }
    u8* out = static_cast<u8*>(destination);
    // From the play cursor to the end of the copy, then on from its start: with a 1000-byte copy,
    // cursor 900 and length 300, 100 bytes then 200.
    const u32 first = std::min(length, dataCopySize_ - play);
    std::memcpy(out, dataCopy_.data() + play, first);
    u32 copied = first;
    if (first < length) {
        const u32 second = std::min(length - first, play);
        std::memcpy(out + first, dataCopy_.data(), second);
        copied += second;
    }
    Leave();
    *count = copied;
    return 0;
}

int VLDSound::SetEffects(const VLUnitRefArray& effects)
{
    // An empty list changes nothing and keeps the effects already applied.
    if (effects.refs.empty()) return 0;
    if (!buffer_) return 1;
    u32 caps = 0;
    Enter();
    buffer_->GetCaps(&caps);
    Leave();
    // A buffer made without effect control, after the retry in CreateBuffer, refuses every effect.
    if (!(caps & VL_AUDIO_CTRLFX)) return 1;
    for (VLDSoundFX* effect : effects_) effect->RemoveSound(this);
    effects_.clear();
    IVLUnitFactory* factory = QueryInterfaceT<IVLUnitFactory>(Core());
    // One effect per type: a later reference to a type already taken is skipped.
    bool taken[VLDSoundFX::kTypeCount] = {};
    for (IVLUnitRef* ref : effects.refs) {
        const int index = ref ? ref->GetTargetIndex() : -1;
        IVLUnit* unit = index != -1 && factory ? factory->GetUnit(index) : nullptr;
        if (!unit) continue;
        void* face = nullptr;
        const u64 id = VLDSoundFX::IID;
        if (unit->QueryInterface(&id, &face) != 0 || !face) continue;
        VLDSoundFX* effect = static_cast<VLDSoundFX*>(face);
        const int type = effect->GetTypeIndex();
        if (type < 0 || type >= VLDSoundFX::kTypeCount || taken[type]) continue;
        taken[type] = true;
        effects_.push_back(effect);
    }
    RebuildEffectChain();
    return 0;
}

void VLDSound::RebuildEffectChain()
{
    std::vector<u32> types;
    for (VLDSoundFX* effect : effects_) types.push_back(static_cast<u32>(effect->GetTypeIndex()));
    // The sound is paused around the change, which keeps its cursor, and played again with its
    // loop flag.
    const bool wasPlaying = state_ == VL_SOUND_PLAYING;
    if (wasPlaying) Pause();
    Enter();
    buffer_->SetFX(static_cast<u32>(types.size()), types.empty() ? nullptr : types.data());
    for (VLDSoundFX* effect : effects_) {
        effect->ApplyTo(buffer_);
        effect->AddSound(this);
    }
    Leave();
    if (wasPlaying) Play(loop_);
}

int VLDSound::ReapplyEffect(VLDSoundFX* effect)
{
    // Only effects this sound holds are applied again.
    if (std::find(effects_.begin(), effects_.end(), effect) == effects_.end()) return 0;
    const bool wasPlaying = state_ == VL_SOUND_PLAYING;
    if (wasPlaying) Pause();
    Enter();
    effect->ApplyTo(buffer_);
    Leave();
    if (wasPlaying) Play(loop_);
    return 0;
}

int VLDSound::RemoveEffect(VLDSoundFX* effect)
{
    effects_.erase(std::remove(effects_.begin(), effects_.end(), effect), effects_.end());
    // Without a buffer only the list changes.
    if (buffer_) RebuildEffectChain();
    return 0;
}

int VLDSound::Update(float)
{
    // Two ends: the buffer stopped by itself, or a stream played through its total.
    if (buffer_ && state_ == VL_SOUND_PLAYING && !BufferPlays()) Stop();
    if (state_ == VL_SOUND_PLAYING && !static_ && !loop_ && bytesPlayed_ >= totalBytes_) Stop();
    return 0;
}

void VLDSound::Destroy()
{
    if (buffer_) {
        Enter();
        // The buffer is stopped first so nothing plays while the rest is taken down.
        buffer_->Stop();
        Leave();
    }
    if (thread_) {
        // Releasing the thread ends its pause and waits for the job to return.
        stop_ = true;
        thread_->Release();
        thread_ = nullptr;
    }
    if (lock_) {
        // Released after the thread is gone, so the worker cannot enter a released lock.
        lock_->Release();
        lock_ = nullptr;
    }
    for (VLDSoundFX* effect : effects_) effect->RemoveSound(this);
    effects_.clear();
    dataCopy_.clear();
    if (VLDSoundManager* manager = VLDSoundManager::Instance()) manager->RemoveSound(this);
    if (buffer_) {
        // Released after the effects and the manager let go of the sound.
        buffer_->Release();
        buffer_ = nullptr;
    }
    if (reader_) {
        // Only a stream still holds its reader; a static sound dropped it in AttachReader.
        reader_->Close(handle_);
        reader_ = nullptr;
    }
}

} // namespace vlx
