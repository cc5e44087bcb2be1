/*
 * Plays PCM that callers write into a byte ring, through two OpenAL sources placed left and right,
 * one per channel, so that pan and the software compressor and gargle can act on each side.
 * Writers Lock a span, fill it and Unlock it. Unlock counts the written bytes per segment, and
 * Pump queues, in ring order, each segment whose bytes were all rewritten, uploading it as one
 * mono buffer per side. A streamed buffer splits the ring into several segments that are unqueued
 * as they play and queued again once rewritten; a static buffer has a single segment, queued once
 * it has been written whole. The calls that change playback hold mutex_, while Lock only hands out
 * pointers into the ring.
 */
#include "AlAudioBuffer.h"
#include <cmath>
#include <cstring>
#include <new>
#include "vlx/VLAudioResult.h"

namespace vlaudio {

using namespace vlx;

namespace {

// Sample rates accepted both by Create and by SetFrequency.
constexpr u32 kMinRate = 100;
constexpr u32 kMaxRate = 200000;

// Hundredths of a decibel to a linear factor; the floor of the range is silence.
float MilliBelToGain(s32 mb) { return mb <= -10000 ? 0.0f : std::pow(10.0f, static_cast<float>(mb) / 2000.0f); }

} // namespace

int AlAudioBuffer::Create(const VLAudioBufferDesc& desc, AlAudioBuffer** out)
{
    *out = nullptr;
    // Only uncompressed PCM, mono or stereo, 8 or 16 bits, whose block size matches its channels
    // and width. For example, 2 channels of 16 bits need blockAlign 4.
    if (desc.formatTag != 1 || (desc.channels != 1 && desc.channels != 2) ||
        (desc.bitsPerSample != 8 && desc.bitsPerSample != 16) ||
        desc.blockAlign != desc.channels * desc.bitsPerSample / 8 || desc.sampleRate < kMinRate ||
        desc.sampleRate > kMaxRate)
        return VL_AUDIO_E_BADFORMAT;
    // A buffer smaller than one frame would give the constructor zero frames to split into
    // segments.
    if (desc.bytes < 4 || desc.bytes < desc.blockAlign) return VL_AUDIO_E_INVALIDPARAM;
    AlAudioBuffer* buffer = nullptr;
    try {
        buffer = new AlAudioBuffer(desc);
    } catch (const std::bad_alloc&) {
        return VL_AUDIO_E_OUTOFMEMORY;
    }
    // Creation fails unless both sources and every segment's buffers exist, and the buffer is then
    // deleted here rather than handed out.
    if (!buffer->MakeSources()) {
        delete buffer;
        return VL_AUDIO_E_OUTOFMEMORY;
    }
    *out = buffer;
    return VL_AUDIO_OK;
}

AlAudioBuffer::AlAudioBuffer(const VLAudioBufferDesc& desc) : desc_(desc), bytes_(desc.bytes, 0)
{
    // Segments hold whole frames; the last one takes the remainder.
    const u32 frames = desc.bytes / desc.blockAlign;
    // Never more segments than frames, so each segment holds at least one frame. Example: 1000
    // bytes at blockAlign 4 is 250 frames; with 4 segments each is 62 frames (248 bytes), at
    // starts 0, 248, 496 and 744, and the last takes 256.
    const u32 count = desc.streamed ? (frames < kRingSegments ? frames : kRingSegments) : 1;
    const u32 each = frames / count * desc.blockAlign;
    segments_.resize(count);
    for (u32 i = 0; i < count; ++i) {
        segments_[i].start = i * each;
        segments_[i].bytes = i + 1 == count ? desc.bytes - i * each : each;
    }
    // One channel of the largest segment, the last one.
    side_.resize(segments_.back().bytes / desc.channels);
}

bool AlAudioBuffer::MakeSources()
{
    // Clears any earlier error, so that the check below sees only the error of this call.
    alGetError();
    alGenSources(2, sources_);
    if (alGetError() != AL_NO_ERROR) {
        sources_[0] = sources_[1] = 0;
        return false;
    }
    for (Segment& segment : segments_) {
        // A mono segment shares one buffer between both sources. A stereo segment gets a separate
        // buffer for the right side, because Upload splits the channels.
        alGenBuffers(1, &segment.left);
        segment.right = segment.left;
        if (desc_.channels == 2) alGenBuffers(1, &segment.right);
    }
    for (int side = 0; side < 2; ++side) {
        const ALuint source = sources_[side];
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        // Relative, at unit distance on either side, with no rolloff, so that only ApplyGains sets
        // each side's level.
        alSource3f(source, AL_POSITION, side == 0 ? -1.0f : 1.0f, 0.0f, 0.0f);
        alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
    }
    ApplyGains();
    return alGetError() == AL_NO_ERROR;
}

AlAudioBuffer::~AlAudioBuffer()
{
    effects_.Clear();
    // Sources are detached from their buffers before deletion, because OpenAL will not delete a
    // buffer that a source still holds.
    if (sources_[0]) {
        alSourceStopv(2, sources_);
        alSourcei(sources_[0], AL_BUFFER, 0);
        alSourcei(sources_[1], AL_BUFFER, 0);
        alDeleteSources(2, sources_);
    }
    for (Segment& segment : segments_) {
        // In mono, right equals left, so the shared buffer is deleted only once.
        if (segment.right != segment.left) alDeleteBuffers(1, &segment.right);
        if (segment.left) alDeleteBuffers(1, &segment.left);
    }
}

int AlAudioBuffer::QueryInterface(const u64*, void** out)
{
    *out = nullptr;
    return VL_NOINTERFACE;
}

int AlAudioBuffer::AddRef() { return ++refs_; }

int AlAudioBuffer::Release()
{
    const int left = --refs_;
    if (left == 0) delete this;
    return left;
}

// Pan law of the buffers this stands in for: the far side falls by the pan in
// hundredths of a decibel, the near side stays at full level.
void AlAudioBuffer::ApplyGains()
{
    // Volume and pan are hundredths of a decibel, turned into a factor by 10^(mb/2000). Example:
    // volume -2000 gives gain 0.1; pan 1000 gives the left side about 0.316 and leaves the right
    // at 1.
    const float gain = MilliBelToGain(volume_);
    const float left = pan_ > 0 ? MilliBelToGain(-pan_) : 1.0f;
    const float right = pan_ < 0 ? MilliBelToGain(pan_) : 1.0f;
    alSourcef(sources_[0], AL_GAIN, gain * left);
    alSourcef(sources_[1], AL_GAIN, gain * right);
}

void AlAudioBuffer::Upload(const Segment& segment, u64 firstFrame)
{
    // Each source plays a single channel, so the buffer format is always mono at the frame's
    // sample width.
    const ALenum format = desc_.bitsPerSample == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
    const u32 frames = segment.bytes / desc_.blockAlign;
    const u8* from = bytes_.data() + segment.start;
    // firstFrame is the running count of frames queued since the ring was last reset, so that the
    // effects keep their phase across segment boundaries.
    if (compressor_.On() || gargle_.On()) {
        // The ring keeps what was written: the shaped copy goes to the mixer.
        shaped_.assign(from, from + frames * desc_.blockAlign);
        if (gargleFirst_) gargle_.Apply(shaped_.data(), frames, desc_.channels, desc_.bitsPerSample, firstFrame,
                                        desc_.sampleRate);
        compressor_.Apply(shaped_.data(), frames, desc_.channels, desc_.bitsPerSample, firstFrame, desc_.sampleRate);
        if (!gargleFirst_) gargle_.Apply(shaped_.data(), frames, desc_.channels, desc_.bitsPerSample, firstFrame,
                                         desc_.sampleRate);
        from = shaped_.data();
    }
    if (desc_.channels == 1) {
        alBufferData(segment.left, format, from, static_cast<ALsizei>(frames * desc_.blockAlign),
                     static_cast<ALsizei>(desc_.sampleRate));
        return;
    }
    // Stereo frames are de-interleaved into side_, one channel at a time, and each channel is
    // uploaded to its own source's buffer.
    const u32 sample = desc_.bitsPerSample / 8;
    for (int side = 0; side < 2; ++side) {
        for (u32 f = 0; f < frames; ++f)
            std::memcpy(side_.data() + f * sample, from + f * desc_.blockAlign + side * sample, sample);
        alBufferData(side == 0 ? segment.left : segment.right, format, side_.data(),
                     static_cast<ALsizei>(frames * sample), static_cast<ALsizei>(desc_.sampleRate));
    }
}

void AlAudioBuffer::Reshape()
{
    // A streamed ring picks up new shaping as its next segments are queued; only a static buffer
    // already in the voice must be re-uploaded now.
    if (desc_.streamed || !segments_[0].queued) return;
    const ALint state = SourceState();
    ALint offset = 0;
    alGetSourcei(sources_[0], AL_SAMPLE_OFFSET, &offset);
    // A buffer can be given new samples only once no source holds it.
    alSourceStopv(2, sources_);
    ResetRing();
    QueueNext();
    // The saved sample offset is put back on both sources after the re-upload. A paused voice is
    // started and then paused again, so that it keeps its paused state at the old offset.
    alSourcei(sources_[0], AL_SAMPLE_OFFSET, offset);
    alSourcei(sources_[1], AL_SAMPLE_OFFSET, offset);
    if (state == AL_PLAYING || state == AL_PAUSED) alSourcePlayv(2, sources_);
    if (state == AL_PAUSED) alSourcePausev(2, sources_);
}

ALint AlAudioBuffer::SourceState()
{
    ALint state = AL_INITIAL;
    // Only source 0 is read: both sources are always stopped, played and paused together through
    // the two-source calls.
    alGetSourcei(sources_[0], AL_SOURCE_STATE, &state);
    return state;
}

u32 AlAudioBuffer::PlayCursor()
{
    if (queue_.empty()) return segments_[nextToQueue_].start;
    ALint offset = 0;
    alGetSourcei(sources_[0], AL_BYTE_OFFSET, &offset);
    // AL_BYTE_OFFSET counts bytes of a mono buffer, so it is scaled by channels to get ring bytes.
    // Example: in stereo 16-bit, front segment at 2048 and offset 100 give cursor 2248.
    const u64 position = segments_[queue_.front()].start + static_cast<u64>(offset) * desc_.channels;
    return static_cast<u32>(position % desc_.bytes);
}

void AlAudioBuffer::CountWrite(u32 offset, u32 bytes)
{
    for (Segment& segment : segments_) {
        const u32 from = offset > segment.start ? offset : segment.start;
        // The written span [offset, offset+bytes) is counted only where it overlaps this segment.
        // Example: with segments 0-248 and 248-496, a write of 100 bytes at 200 adds 48 to the
        // first and 52 to the second.
        const u32 end = offset + bytes < segment.start + segment.bytes ? offset + bytes : segment.start + segment.bytes;
        if (end > from) segment.rewritten += end - from;
    }
}

// Takes the played segments off the queue and puts back, in ring order, those
// whose bytes were all rewritten; restarts a voice that ran dry meanwhile.
void AlAudioBuffer::Pump()
{
    if (desc_.streamed) {
        ALint processed = 0;
        alGetSourcei(sources_[0], AL_BUFFERS_PROCESSED, &processed);
        for (; processed > 0 && !queue_.empty(); --processed) {
            Segment& segment = segments_[queue_.front()];
            alSourceUnqueueBuffers(sources_[0], 1, &segment.left);
            alSourceUnqueueBuffers(sources_[1], 1, &segment.right);
            segment.queued = false;
            queue_.pop_front();
        }
    }
    // Queuing stops at the first segment not yet wholly rewritten, so segments always play in ring
    // order. A segment that QueueNext has just queued ends the loop.
    while (!segments_[nextToQueue_].queued && segments_[nextToQueue_].rewritten >= segments_[nextToQueue_].bytes)
        QueueNext();
    if (!desc_.streamed || !playing_) return;
    // A ring whose writer fell behind plays on with what it holds, as the
    // original does, so that its play cursor keeps moving.
    if (queue_.empty()) QueueNext();
    // Restarts sources that stopped because their queue ran out.
    if (SourceState() != AL_PLAYING) alSourcePlayv(2, sources_);
}

void AlAudioBuffer::QueueNext()
{
    Segment& segment = segments_[nextToQueue_];
    Upload(segment, queuedFrames_);
    queuedFrames_ += segment.bytes / desc_.blockAlign;
    alSourceQueueBuffers(sources_[0], 1, &segment.left);
    alSourceQueueBuffers(sources_[1], 1, &segment.right);
    segment.queued = true;
    // The segment must be written whole again before it can be queued again.
    segment.rewritten = 0;
    queue_.push_back(nextToQueue_);
    nextToQueue_ = (nextToQueue_ + 1) % segments_.size();
}

void AlAudioBuffer::ResetRing()
{
    // Rewound, not stopped: buffers queued on a stopped source count as played.
    alSourceRewindv(2, sources_);
    // Setting AL_BUFFER to 0 empties each source's queue, which matches the cleared queue_ below.
    alSourcei(sources_[0], AL_BUFFER, 0);
    alSourcei(sources_[1], AL_BUFFER, 0);
    for (Segment& segment : segments_) {
        segment.queued = false;
        segment.rewritten = 0;
    }
    queue_.clear();
    nextToQueue_ = 0;
    queuedFrames_ = 0;
}

int AlAudioBuffer::Lock(u32 offset, u32 bytes, void** first, u32* firstBytes, void** second, u32* secondBytes,
                        u32 flags)
{
    if (flags & VL_AUDIO_LOCK_ENTIREBUFFER) {
        offset = 0;
        bytes = desc_.bytes;
    }
    // A span may not start past the end or be longer than the whole ring. A span that runs past
    // the end wraps to the start. Example: ring 1000, offset 900, bytes 300 gives 100 bytes at 900
    // and 200 bytes at 0.
    if (offset >= desc_.bytes || bytes > desc_.bytes) return VL_AUDIO_E_INVALIDPARAM;
    const u32 head = bytes < desc_.bytes - offset ? bytes : desc_.bytes - offset;
    *first = bytes_.data() + offset;
    *firstBytes = head;
    if (second) *second = bytes > head ? bytes_.data() : nullptr;
    if (secondBytes) *secondBytes = bytes - head;
    return VL_AUDIO_OK;
}

int AlAudioBuffer::Unlock(void* first, u32 firstBytes, void* second, u32 secondBytes)
{
    std::lock_guard<std::mutex> hold(mutex_);
    const u8* base = bytes_.data();
    const u8* p1 = static_cast<const u8*>(first);
    // The second part is taken to begin at the ring's start, as Lock hands it out.
    if (!p1 || p1 < base || p1 + firstBytes > base + desc_.bytes || secondBytes > desc_.bytes)
        return VL_AUDIO_E_INVALIDPARAM;
    CountWrite(static_cast<u32>(p1 - base), firstBytes);
    if (second && secondBytes) CountWrite(0, secondBytes);
    // A whole buffer rewritten while it sits in the voice is uploaded again in place.
    if (!desc_.streamed && segments_[0].queued && segments_[0].rewritten >= segments_[0].bytes) ResetRing();
    Pump();
    return VL_AUDIO_OK;
}

int AlAudioBuffer::GetCurrentPosition(u32* play, u32* write)
{
    std::lock_guard<std::mutex> hold(mutex_);
    if (desc_.streamed) Pump();
    const u32 cursor = PlayCursor();
    if (play) *play = cursor;
    // The write cursor is reported at the play cursor.
    if (write) *write = cursor;
    return VL_AUDIO_OK;
}

int AlAudioBuffer::SetCurrentPosition(u32 position)
{
    std::lock_guard<std::mutex> hold(mutex_);
    if (position >= desc_.bytes) return VL_AUDIO_E_INVALIDPARAM;
    if (desc_.streamed) {
        // The ring starts again from its first segment once it was written anew.
        ResetRing();
        return VL_AUDIO_OK;
    }
    const ALint state = SourceState();
    alSourceRewindv(2, sources_);
    // The ring position is turned into bytes of a mono buffer. Example: stereo 16-bit at position
    // 1000 is 250 frames, or 500 bytes into each side's buffer.
    const ALint frameOffset = static_cast<ALint>(position / desc_.blockAlign * (desc_.bitsPerSample / 8));
    if (frameOffset > 0) {
        alSourcei(sources_[0], AL_BYTE_OFFSET, frameOffset);
        alSourcei(sources_[1], AL_BYTE_OFFSET, frameOffset);
    }
    // Rewinding leaves the sources in their initial state, so they are restarted only if they were
    // playing.
    if (state == AL_PLAYING) alSourcePlayv(2, sources_);
    return VL_AUDIO_OK;
}

int AlAudioBuffer::Play(u32 flags)
{
    std::lock_guard<std::mutex> hold(mutex_);
    looping_ = (flags & VL_AUDIO_PLAY_LOOPING) != 0;
    playing_ = true;
    if (!desc_.streamed) {
        alSourcei(sources_[0], AL_LOOPING, looping_ ? AL_TRUE : AL_FALSE);
        alSourcei(sources_[1], AL_LOOPING, looping_ ? AL_TRUE : AL_FALSE);
        // A static buffer starts only once its single segment has been written whole and queued.
        if (!queue_.empty() && SourceState() != AL_PLAYING) alSourcePlayv(2, sources_);
        return VL_AUDIO_OK;
    }
    Pump();
    return VL_AUDIO_OK;
}

int AlAudioBuffer::Stop()
{
    std::lock_guard<std::mutex> hold(mutex_);
    playing_ = false;
    // Paused rather than stopped, so that the sources keep their offset and Play resumes from
    // there.
    if (SourceState() == AL_PLAYING) alSourcePausev(2, sources_);
    return VL_AUDIO_OK;
}

int AlAudioBuffer::GetStatus(u32* status)
{
    std::lock_guard<std::mutex> hold(mutex_);
    bool playing = playing_;
    // A streamed buffer reports playing_ after pumping. A static buffer must also be playing in
    // OpenAL, so a one-shot that has ended reports 0.
    if (desc_.streamed)
        Pump();
    else
        playing = playing_ && SourceState() == AL_PLAYING;
    *status = playing ? VL_AUDIO_STATUS_PLAYING | (looping_ ? u32{VL_AUDIO_STATUS_LOOPING} : 0u) : 0u;
    return VL_AUDIO_OK;
}

int AlAudioBuffer::SetVolume(s32 volume)
{
    if (volume < -10000 || volume > 0) return VL_AUDIO_E_INVALIDPARAM;
    std::lock_guard<std::mutex> hold(mutex_);
    volume_ = volume;
    ApplyGains();
    return VL_AUDIO_OK;
}

int AlAudioBuffer::GetVolume(s32* volume)
{
    *volume = volume_;
    return VL_AUDIO_OK;
}

int AlAudioBuffer::SetPan(s32 pan)
{
    if (pan < -10000 || pan > 10000) return VL_AUDIO_E_INVALIDPARAM;
    std::lock_guard<std::mutex> hold(mutex_);
    pan_ = pan;
    ApplyGains();
    return VL_AUDIO_OK;
}

int AlAudioBuffer::GetPan(s32* pan)
{
    *pan = pan_;
    return VL_AUDIO_OK;
}

int AlAudioBuffer::SetFrequency(u32 hz)
{
    if (hz != 0 && (hz < kMinRate || hz > kMaxRate)) return VL_AUDIO_E_INVALIDPARAM;
    std::lock_guard<std::mutex> hold(mutex_);
    frequency_ = hz;
    // 0 restores the buffer's own rate. Otherwise pitch is the ratio of rates; for example, 22050
    // Hz on a 44100 Hz buffer gives 0.5.
    const float pitch = hz == 0 ? 1.0f : static_cast<float>(hz) / static_cast<float>(desc_.sampleRate);
    alSourcef(sources_[0], AL_PITCH, pitch);
    alSourcef(sources_[1], AL_PITCH, pitch);
    return VL_AUDIO_OK;
}

int AlAudioBuffer::GetFrequency(u32* hz)
{
    *hz = frequency_ == 0 ? desc_.sampleRate : frequency_;
    return VL_AUDIO_OK;
}

int AlAudioBuffer::GetCaps(u32* flags)
{
    *flags = desc_.flags;
    return VL_AUDIO_OK;
}

bool AlAudioBuffer::InstallEffects(u32 count, const u32* types)
{
    std::vector<u32> mixed;
    bool compressor = false;
    bool gargle = false;
    for (u32 i = 0; i < count; ++i) {
        // Compressor and gargle are applied in software by Upload; every other type is handed to
        // effects_ on the sources.
        if (types[i] == AlCompressor::kType) {
            compressor = true;
        } else if (types[i] == AlGargle::kType) {
            // The gargle runs before the compressor only when no compressor precedes it in the
            // list.
            gargleFirst_ = !compressor;
            gargle = true;
        } else {
            mixed.push_back(types[i]);
        }
    }
    bool installed = true;
    if (mixed.empty())
        effects_.Clear();
    else
        installed = effects_.Install(sources_, static_cast<u32>(mixed.size()), mixed.data());
    // If effects_ could not install the other types, the software effects are turned off too. The
    // queued data is reshaped only when one of them was turned on or off.
    const bool changed = compressor_.On() != (installed && compressor) || gargle_.On() != (installed && gargle);
    compressor_.SetOn(installed && compressor);
    gargle_.SetOn(installed && gargle);
    if (changed) Reshape();
    return installed;
}

int AlAudioBuffer::SetFX(u32 count, const u32* effectTypes)
{
    // Effects may be set only on a buffer created with the effects control flag.
    if (!(desc_.flags & VL_AUDIO_CTRLFX)) return VL_AUDIO_E_INVALIDCALL;
    std::lock_guard<std::mutex> hold(mutex_);
    return InstallEffects(count, effectTypes) ? VL_AUDIO_OK : VL_AUDIO_E_OUTOFMEMORY;
}

int AlAudioBuffer::SetEffectParameters(u32 effectType, const float* values, u32 count)
{
    std::lock_guard<std::mutex> hold(mutex_);
    if (effectType == AlCompressor::kType && compressor_.On()) {
        compressor_.SetParameters(values, count);
    } else if (effectType == AlGargle::kType && gargle_.On()) {
        gargle_.SetParameters(values, count);
    } else {
        return effects_.SetParameters(effectType, values, count) ? VL_AUDIO_OK : VL_AUDIO_E_INVALIDCALL;
    }
    // New parameters for a software effect reshape the queued static buffer, whereas parameters
    // passed to effects_ need no re-upload.
    Reshape();
    return VL_AUDIO_OK;
}

} // namespace vlaudio
