#include "VLBink.h"
#include <algorithm>
#include <cstring>
#include <memory>
#include "VLBinkInterface.h"
#include "platform/media/MediaFileSource.h"
#include "platform/media/MediaScrambledSource.h"
#include "platform/os/OsPath.h"
#include "vlx/IVLCPU.h"
#include "vlx/IVLCriticalSection.h"
#include "vlx/IVLDSound.h"
#include "vlx/IVLPakFile.h"
#include "vlx/IVLSerialize.h"
#include "vlx/IVLSoundManager.h"
#include "vlx/IVLThread.h"
#include "vlx/IVLThreadFactory.h"
#include "vlx/IVLUnit.h"
#include "vlx/IVLUnitFactory.h"
#include "vlx/IVLUnitRef.h"
#include "vlx/IVLUnitSprite.h"

namespace vlx {

int VLBink::QueryInterface(const u64* id, void** out)
{
    if (AnswerInterface<IVLUnitExternal>(id, out, static_cast<IVLUnitExternal*>(this))) return VL_OK;
    if (AnswerInterface<IVLBink>(id, out, static_cast<IVLBink*>(this))) return VL_OK;
    *out = nullptr;
    return VL_NOINTERFACE;
}

int VLBink::Release()
{
    const int left = --refs_;
    if (left == 0) delete this;
    return left;
}

int VLBink::Attach(IVLUnknown* unit)
{
    alpha_ = loop_ = autoplay_ = true;
    fileName_.clear();
    soundTrack_ = 0;
    volume_ = 1.0f;
    state_ = previousState_ = kStopped;
    started_ = false;
    unit_ = QueryInterfaceT<IVLUnit>(unit);
    sprite_ = QueryInterfaceT<IVLUnitSprite>(unit);
    VLBinkInterface* module = VLBinkInterface::Instance();
    if (IVLUnitFactory* factory = module ? module->Factory() : nullptr) {
        if (unit_) {
            const u64 uid = VLBinkInterface::kUnitNotifyUid;
            unitNotify_ = factory->CreateUnitRef(unit_->GetIndex(), &uid);
        }
    }
    if (unit_) unit_->SetFlags(unit_->GetFlags() | UNIT_INVISIBLE_WHEN_STOPPED);
    soundManager_ = module ? QueryInterfaceT<IVLSoundManager>(module->Core()) : nullptr;
    if (soundManager_) soundManager_->AddListener(this);
    return 0;
}

int VLBink::Detach()
{
    if (soundManager_) soundManager_->RemoveListener(this);
    soundManager_ = nullptr;
    Close();
    if (unitNotify_) unitNotify_->Release();
    unitNotify_ = nullptr;
    unit_ = nullptr;
    sprite_ = nullptr;
    return 0;
}

void VLBink::Enter()
{
    if (lock_) lock_->Enter();
}

void VLBink::Leave()
{
    if (lock_) lock_->Leave();
}

int VLBink::Play()
{
    if (state_ != kPlaying) {
        if (open_) {
            Enter();
            movie_.Pause(false);
            // The sound starts with the picture, from a ring written ahead. A
            // movie that ran to its end has its sound read again once it
            // decodes its first frame anew: what the ring holds is dropped.
            if (movie_.SoundEnded())
                voice_.Flush();
            else
                FeedVoice();
            Leave();
            ending_ = false;
            voice_.Play();
        }
        state_ = kPlaying;
    }
    return 0;
}

int VLBink::Stop()
{
    if (state_ == kPlaying && open_) {
        Enter();
        movie_.Pause(true);
        movie_.Goto(0);
        Leave();
        voice_.Pause();
        voice_.Flush();
    }
    state_ = kStopped;
    frame_ = 0;
    return 0;
}

int VLBink::Pause()
{
    if (state_ == kPlaying) {
        if (open_) {
            Enter();
            movie_.Pause(true);
            Leave();
            voice_.Pause();
        }
        state_ = kPaused;
    }
    return 0;
}

int VLBink::SetNotifyUnit(int unitIndex) { return unitNotify_ ? unitNotify_->SetTargetIndex(unitIndex) : VL_FAILED; }

void VLBink::Seek(int frame)
{
    if (!open_) return;
    Enter();
    movie_.Goto(static_cast<unsigned>(frame < 0 ? 0 : frame));
    Leave();
    voice_.Flush();
    ending_ = false;
}

int VLBink::OnResume()
{
    if (state_ == kPaused) Play();
    return 0;
}

int VLBink::OnSuspend()
{
    if (state_ == kPlaying) Pause();
    return 0;
}

int VLBink::OnReset()
{
    started_ = false;
    Stop();
    previousState_ = kStopped;
    return 0;
}

int VLBink::OnEnabledChanged(bool active)
{
    active_ = active;
    if (active) OnReset();
    return 0;
}

void VLBink::Close()
{
    Stop();
    // Releasing the worker waits for its job; the lock goes after it.
    if (worker_) worker_->Release();
    worker_ = nullptr;
    if (lock_) lock_->Release();
    lock_ = nullptr;
    voice_.Close();
    movie_.Close();
    open_ = false;
    ending_ = false;
    if (sprite_) sprite_->ReleaseExternalTexture();
    decoding_ = false;
    frameReady_ = false;
}

int VLBink::Open()
{
    Close();
    if (!unit_ || !active_ || !unit_->IsParentEnabled() || fileName_.size() < 3) return 0;
    VLBinkInterface* module = VLBinkInterface::Instance();
    IVLUnknown* core = module->Core();
    std::string path = fileName_;
    if (IVLSerialize* serialize = QueryInterfaceT<IVLSerialize>(core))
        serialize->GetAbsolutePath(unit_->GetIndex(), fileName_, &path);

    vlmedia::MediaMovie::Options options;
    options.alpha = alpha_;
    options.soundTrack = static_cast<int>(soundTrack_);
    bool threaded = module->MultiThreading();
    VLCPUInfo cpu{};
    IVLCPU* cpuInfo = QueryInterfaceT<IVLCPU>(core);
    if (cpuInfo && cpuInfo->GetCPUInfo(&cpu) == VL_OK && cpu.processorCount <= 1) {
        options.singleThreaded = true;
        threaded = false;
    }

    // A movie a mounted pack holds is read from the pack file itself, from
    // the entry on and plain, so it plays on after the pack is unmounted.
    std::unique_ptr<vlmedia::MediaSource> source;
    IVLPakFile* packs = QueryInterfaceT<IVLPakFile>(core);
    VLPakEntryInfo entry;
    std::string packPath;
    if (packs && packs->GetPackPath(path, &packPath) == VL_OK && packs->GetEntryInfo(path, &entry) == VL_OK) {
        source = vlmedia::MediaFileSource::Open(vlos::ResolvePath(entry.packPath), entry.offset, entry.size);
        if (source && entry.scrambled)
            source = std::make_unique<vlmedia::MediaScrambledSource>(std::move(source), entry.key);
    } else {
        source = vlmedia::MediaFileSource::Open(vlos::ResolvePath(path));
    }
    if (!source || movie_.Open(std::move(source), options, module->Clock()) != 0) {
        movie_.Close();
        unit_->RaiseError(0);
        return 1;
    }
    open_ = true;
    movie_.Pause(true);
    width_ = movie_.Width();
    height_ = movie_.Height();
    frame_ = 0xFFFFFFFFu;
    const s32 size[2] = {static_cast<s32>(width_), static_cast<s32>(height_)};
    if (sprite_) sprite_->SetExternalTexture(size, true);
    // The sound plays on the sound module's one device.
    IVLDSound* sound = QueryInterfaceT<IVLDSound>(core);
    if (movie_.HasSound() && sound) voice_.Open(sound->GetDirectSound(), movie_.SoundRate());
    ApplyVolume();
    if (threaded) {
        if (IVLThreadFactory* threads = QueryInterfaceT<IVLThreadFactory>(core)) {
            lock_ = threads->CreateCriticalSection();
            worker_ = threads->CreateThread();
        }
    }
    RequestFrame(true, false);
    CopyToTexture(true);
    started_ = false;
    return 0;
}

void VLBink::RequestFrame(bool wait, bool allowThread)
{
    if (decoding_) return;
    frame_ += 1;
    if (frame_ >= movie_.FrameCount()) {
        frame_ = 0;
        if (!loop_) {
            state_ = kStopped;
            // The sound plays on to its end.
            ending_ = voice_.IsOpen();
            return;
        }
        // The next lap's sound starts with its first picture.
        voice_.Flush();
    }
    if (allowThread && lock_ && worker_) {
        decoding_ = true;
        worker_->Run(&VLBink::DecodeJob, this, wait);
        return;
    }
    Decode();
}

void VLBink::DecodeJob(IVLThread*, void* data) { static_cast<VLBink*>(data)->Decode(); }

void VLBink::Decode()
{
    Enter();
    movie_.DoFrame();
    movie_.NextFrame();
    Leave();
    frameReady_ = true;
    decoding_ = false;
}

int VLBink::PreUpdate()
{
    if (!open_) return 0;
    AddRef();
    if (state_ == kStopped && autoplay_ && !started_) Play();
    if (state_ == kPlaying) {
        started_ = true;
        Enter();
        const bool ready = !decoding_ && !frameReady_ && !movie_.Wait();
        // Never between a frame's request and its decoding, which may take
        // the movie back to its start: the sound would be read from before it.
        if (!decoding_ && !ready) FeedVoice();
        Leave();
        if (ready) {
            RequestFrame(false, true);
            if (!decoding_) FeedVoiceLocked();
        }
    } else if (ending_) {
        FeedVoiceLocked();
        if (!voice_.IsSounding()) {
            voice_.Pause();
            voice_.Flush();
            ending_ = false;
        }
    }
    if (state_ != previousState_) {
        IVLUnit* target = unit_;
        const int index = unitNotify_ ? unitNotify_->GetTargetIndex() : -1;
        if (index >= 0)
            if (IVLUnitFactory* factory = VLBinkInterface::Instance()->Factory())
                if (IVLUnit* other = factory->GetUnit(index)) target = other;
        const char* event = nullptr;
        if (previousState_ == kStopped && state_ == kPlaying) event = "OnBinkStart";
        if (previousState_ == kPlaying && state_ == kStopped) event = "OnBinkEnd";
        previousState_ = state_;
        if (event && target) {
            SScriptArg arg;
            arg.type = SCRIPT_ARG_UNIT;
            arg.unitIndex = target->GetIndex();
            target->CallScript(event, 1, &arg, nullptr);
        }
    }
    Release();
    return 0;
}

int VLBink::PostUpdate(float)
{
    if (!open_ || !sprite_) return 0;
    const bool restored = sprite_->IsTextureRestored();
    if (frameReady_ || restored) {
        Enter();
        CopyToTexture(restored);
        if (state_ == kPlaying) FeedVoice();
        Leave();
        frameReady_ = false;
    }
    return 0;
}

void VLBink::CopyToTexture(bool whole)
{
    if (!sprite_) return;
    vlmedia::MediaMovie::Rect rect{0, 0, static_cast<int>(width_), static_cast<int>(height_)};
    if (!whole && movie_.GetRects(&rect) == 0) return;
    const VLRect area{rect.left, rect.top, rect.left + rect.width, rect.top + rect.height};
    void* bits = nullptr;
    s32 pitch = 0;
    s32 locked[2] = {0, 0};
    if (sprite_->LockTexture(whole ? nullptr : &area, &bits, &pitch, locked) != VL_OK || !bits) return;
    // A frame image shown in the movie's place can be smaller than the
    // picture: it takes the picture's top-left part, the left part of each
    // row through a copy of the movie's width.
    const u32 columns = std::min(width_, static_cast<u32>(locked[0]));
    const u32 rows = std::min(height_, static_cast<u32>(locked[1]));
    if (columns == width_) {
        movie_.CopyToBuffer(bits, pitch, rows, vlmedia::MediaPixelFormat::Bgra32);
    } else {
        const std::size_t rowBytes = static_cast<std::size_t>(width_) * 4;
        picture_.resize(rowBytes * rows);
        if (movie_.CopyToBuffer(picture_.data(), static_cast<long>(rowBytes), rows, vlmedia::MediaPixelFormat::Bgra32))
            for (u32 y = 0; y < rows; ++y)
                std::memcpy(static_cast<u8*>(bits) + static_cast<std::size_t>(y) * pitch, picture_.data() + y * rowBytes,
                            static_cast<std::size_t>(columns) * 4);
    }
    sprite_->UnlockTexture();
}

// Keeps the voice's ring written ahead: the movie reads its sound on ahead
// of the picture for it. Once the sound has run out the ring takes silence,
// so that its last part is played and nothing old after it.
void VLBink::FeedVoice()
{
    const std::size_t room = voice_.Room();
    if (room == 0) return;
    movie_.FillSound(room);
    sound_.resize(room * vlmedia::MediaAudioDecoder::kChannels);
    const std::size_t frames = movie_.ReadSound(sound_.data(), room);
    voice_.Write(sound_.data(), frames);
    if (frames < room && movie_.SoundEnded()) voice_.WriteSilence(room - frames);
}

void VLBink::FeedVoiceLocked()
{
    Enter();
    FeedVoice();
    Leave();
}

void VLBink::ApplyVolume()
{
    if (!unit_ || !unit_->IsParentEnabled() || !open_) return;
    // A Volume that is no number (from a script or a file) is held to 0 with
    // the values below the range: the movie is silent rather than having a
    // level of no number.
    if (!(volume_ >= 0)) volume_ = 0;
    if (volume_ > 1) volume_ = 1;
    const float global = soundManager_ ? soundManager_->GetGlobalVolume() : 1.0f;
    // The voice takes no level past full; a global volume from outside 0..1
    // stays within the int range the same way.
    const float level = global * volume_ * 32768 + 0.5f;
    movieVolume_ = level >= 0 ? static_cast<int>(std::min(level, 32768.5f)) : 0;
    voice_.SetVolume(movieVolume_);
}

void VLBink::OnAlphaChanged(IVLUnknown* target)
{
    VLBink* self = dynamic_cast<VLBink*>(target);
    if (!self) return;
    if (self->sprite_) self->sprite_->SetNoAlpha(!self->alpha_);
    self->Open();
}

void VLBink::OnFileChanged(IVLUnknown* target)
{
    if (VLBink* self = dynamic_cast<VLBink*>(target)) self->Open();
}

void VLBink::OnVolumeChanged(IVLUnknown* target)
{
    if (VLBink* self = dynamic_cast<VLBink*>(target)) self->ApplyVolume();
}

void VLBink::OnFrameChanged(IVLUnknown* target)
{
    VLBink* self = dynamic_cast<VLBink*>(target);
    if (!self || !self->open_ || !self->unit_ || !self->unit_->IsParentEnabled()) return;
    if (self->movie_.CurrentFrame() == self->frame_ + 1) return;
    self->Enter();
    self->movie_.Goto(self->frame_);
    self->Leave();
    self->voice_.Flush();
    self->ending_ = false;
    self->RequestFrame(true, true);
    if (self->state_ == kPlaying && !self->decoding_) self->FeedVoiceLocked();
}

} // namespace vlx
