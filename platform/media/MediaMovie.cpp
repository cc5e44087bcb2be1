/*
 * Plays one movie from a MediaSource frame by frame. The demuxer feeds a video decoder, and an
 * optional sound decoder through audio_. Pacing uses anchor_ plus framesSinceAnchor_ at the
 * stream's rate. Pause, Goto and NextFrame move that anchor, while Wait and TimeUntilDue read it.
 * DoFrame decodes up to position_: it decodes forward when the target is a little ahead and seeks
 * when it lies behind or far ahead. FillSound reads the container ahead for sound and holds back
 * the video packets it passes, which NextVideoPacket then hands out before reading on. Open must
 * succeed before any other call has effect, and CopyToBuffer needs a decoded picture.
 */
#include "platform/media/MediaMovie.h"
#include <climits>
#include "platform/media/MediaClock.h"
#include "platform/media/MediaSource.h"
#include "platform/media/MediaSteadyClock.h"
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
}

namespace vlmedia {

namespace {

// UsableRate compares the integer quotient with this. For 30000/1001 the quotient is 29 and
// passes; 1000/1 fails.
constexpr int kMaxFramesPerSecond = 1000;
constexpr int kMaxSide = 16384;
// Going forward by more than this many frames seeks instead of decoding all of them.
constexpr long kForwardLimit = 32;
// How much of the picture may wait while the sound is read ahead of it.
constexpr std::size_t kMaxHeldPackets = 256;
// 32 MiB of held video packets.
constexpr std::size_t kMaxHeldBytes = 32u << 20;

bool UsableRate(AVRational rate)
{
    return rate.num > 0 && rate.den > 0 && rate.num / rate.den < kMaxFramesPerSecond;
}

bool UsableSize(int width, int height)
{
    // The product is taken in 64 bits. 16384 x 16384 passes the side checks but exceeds 4096 x
    // 4096 and is refused.
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
           static_cast<std::int64_t>(width) * height <= MediaDecoder::kMaxPixels;
}

unsigned ToFrameCount(std::int64_t frames)
{
    if (frames <= 0) return 0;
    // Capped at INT_MAX so the count still fits the long comparisons made in DoFrame.
    return frames > INT_MAX ? INT_MAX : static_cast<unsigned>(frames);
}

} // namespace

MediaMovie::MediaMovie() = default;

MediaMovie::~MediaMovie()
{
    Close();
}

int MediaMovie::Open(std::unique_ptr<MediaSource> source, const Options& options, const MediaClock* clock)
{
    // Closing first means a reopened movie starts from a clean state.
    Close();
    if (!source) return AVERROR(EINVAL);
    source_ = std::move(source);
    // Without an injected clock, the steady clock paces playback.
    clock_ = clock ? clock : &MediaSteadyClock::Instance();
    const int result = OpenStreams(options);
    if (result < 0) {
        Close();
        return result;
    }
    // Anchoring after opening makes frame 0 due at once.
    anchor_ = Now();
    return 0;
}

int MediaMovie::OpenStreams(const Options& options)
{
    int result = demuxer_.Open(source_.get(), options.interrupt);
    if (result < 0) return result;
    videoStream_ = demuxer_.FindBestStream(AVMEDIA_TYPE_VIDEO);
    // Without a video stream, the negative result of FindBestStream is returned as the error.
    if (videoStream_ < 0) return videoStream_;
    const AVStream* video = demuxer_.Stream(videoStream_);
    const AVCodecParameters* parameters = video->codecpar;
    // The stated size is checked before a decoder is built for it.
    if (!UsableSize(parameters->width, parameters->height)) return AVERROR_INVALIDDATA;
    result = video_.Open(video, options.singleThreaded ? 1 : 0);
    if (result < 0) return result;
    packet_ = av_packet_alloc();
    current_ = av_frame_alloc();
    incoming_ = av_frame_alloc();
    // On any failure here, Open's Close frees whatever was allocated.
    if (!packet_ || !current_ || !incoming_) return AVERROR(ENOMEM);
    width_ = static_cast<unsigned>(parameters->width);
    height_ = static_cast<unsigned>(parameters->height);
    alpha_ = options.alpha;
    ReadRateAndCount(video);
    if (options.soundTrack >= 0) {
        const int track = demuxer_.FindNthStream(AVMEDIA_TYPE_AUDIO, options.soundTrack);
        // A movie whose sound does not decode still plays, silent.
        if (track >= 0 && audio_.Open(demuxer_.Stream(track)) >= 0) audioStream_ = track;
    }
    // audioStream_ stays -1 when there is no usable track, so KeepOnly discards every sound
    // stream.
    demuxer_.KeepOnly(videoStream_, audioStream_);
    return 0;
}

// The rate the stream states, else the one its timestamps show, else 25. The
// count the container states, else its duration at that rate: an estimate
// that DoFrame corrects.
void MediaMovie::ReadRateAndCount(const AVStream* video)
{
    AVRational rate = video->avg_frame_rate;
    if (!UsableRate(rate)) rate = video->r_frame_rate;
    if (!UsableRate(rate)) rate = AVRational{25, 1};
    rateNumerator_ = rate.num;
    rateDenominator_ = rate.den;
    startPts_ = video->start_time != AV_NOPTS_VALUE ? video->start_time : 0;
    const AVRational frameTime = av_inv_q(rate);
    countKnown_ = video->nb_frames > 0;
    if (countKnown_) {
        frameCount_ = ToFrameCount(video->nb_frames);
    } else if (video->duration > 0 && video->duration != AV_NOPTS_VALUE) {
        // Worked case: rate 30000/1001 and a duration of 900000 in time base 1/90000 (10 s) gives
        // 299.7 frames, rounded to 300.
        frameCount_ = ToFrameCount(av_rescale_q_rnd(video->duration, video->time_base, frameTime, AV_ROUND_NEAR_INF));
    } else {
        frameCount_ = ToFrameCount(av_rescale_q_rnd(demuxer_.Duration(), AV_TIME_BASE_Q, frameTime, AV_ROUND_NEAR_INF));
    }
}

void MediaMovie::Close()
{
    DropHeldPackets();
    readEnded_ = false;
    audio_.Close();
    video_.Close();
    demuxer_.Close();
    av_packet_free(&packet_);
    av_frame_free(&current_);
    av_frame_free(&incoming_);
    source_.reset();
    videoStream_ = audioStream_ = -1;
    width_ = height_ = frameCount_ = 0;
    // Resetting the rate to 25/1 keeps DueTime's divisor nonzero after Close.
    rateNumerator_ = 25;
    rateDenominator_ = 1;
    startPts_ = 0;
    position_ = 0;
    decodedIndex_ = -1;
    nextIndex_ = 0;
    newPicture_ = draining_ = ended_ = paused_ = countKnown_ = pending_ = false;
    pendingIndex_ = -1;
    anchor_ = framesSinceAnchor_ = pausedAt_ = 0;
}

std::int64_t MediaMovie::Now() const
{
    return clock_->NowMicroseconds();
}

std::int64_t MediaMovie::DueTime() const
{
    // At 30/1 with framesSinceAnchor_ = 3, the due time is anchor_ + 100000 microseconds.
    return anchor_ + av_rescale(framesSinceAnchor_, 1000000LL * rateDenominator_, rateNumerator_);
}

void MediaMovie::Pause(bool pause)
{
    // A repeated pause or resume changes nothing.
    if (!IsOpen() || pause == paused_) return;
    if (pause) {
        pausedAt_ = Now();
    } else {
        // Moves the anchor forward by the time spent paused, so a 2 s pause adds 2000000 and the
        // next frame is due as if no time had passed.
        anchor_ += Now() - pausedAt_;
    }
    paused_ = pause;
}

void MediaMovie::Goto(unsigned frame)
{
    if (!IsOpen()) return;
    // frame counts from 1, so 0 and 1 both give index 0. With 100 frames known, frame 4294967295
    // gives index 99.
    unsigned index = frame == 0 ? 0 : frame - 1;
    if (frameCount_ > 0 && index >= frameCount_) index = frameCount_ - 1;
    position_ = index;
    audio_.Flush();
    // The sound read ahead is gone with the queue: the container is read
    // again from the new position.
    if (audio_.IsOpen()) SeekTo(index);
    // Pacing restarts from the new position.
    anchor_ = Now();
    framesSinceAnchor_ = 0;
    // While paused, the anchor and pausedAt_ match, so resuming adds only the time paused after
    // the Goto.
    if (paused_) pausedAt_ = anchor_;
}

bool MediaMovie::NextFrame()
{
    if (!IsOpen()) return false;
    ++framesSinceAnchor_;
    // After a stall the movie goes on at its own pace instead of racing to catch up.
    const std::int64_t now = Now();
    // Re-anchors only when more than one whole frame behind. At 25/1, if the next due time plus
    // 40000 microseconds is already past, the clock restarts from now.
    if (!paused_ && DueTime() + av_rescale(1, 1000000LL * rateDenominator_, rateNumerator_) < now) {
        anchor_ = now;
        framesSinceAnchor_ = 0;
    }
    ++position_;
    // Wrapping past the last frame returns true and starts over at 0. MediaGraph takes that as the
    // last frame having been shown.
    if (frameCount_ > 0 && position_ >= frameCount_) {
        position_ = 0;
        return true;
    }
    return false;
}

bool MediaMovie::Wait() const
{
    // True while there is nothing to show: closed, paused, or the next frame not yet due.
    return !IsOpen() || paused_ || Now() < DueTime();
}

std::int64_t MediaMovie::TimeUntilDue() const
{
    if (!IsOpen() || paused_) return -1;
    const std::int64_t left = DueTime() - Now();
    // -1 means no frame is due at all; 0 means due now or overdue.
    return left > 0 ? left : 0;
}

bool MediaMovie::DoFrame()
{
    if (!IsOpen()) return false;
    newPicture_ = false;
    const long target = static_cast<long>(position_);
    // The picture at the target is already in current_.
    if (decodedIndex_ == target) return true;
    // With nextIndex_ = 10, a target of 42 is decoded forward, while 43 or 9 seeks.
    if (NeedsSeek(target) && !SeekTo(position_)) return false;
    // Pictures before the target are decoded and dropped.
    while (DecodeNext()) {
        if (decodedIndex_ < target) continue;
        newPicture_ = true;
        // At the last frame of an estimated count, look one picture ahead.
        if (!countKnown_ && decodedIndex_ + 1 >= static_cast<long>(frameCount_) && DecodeAhead() &&
            pendingIndex_ >= static_cast<long>(frameCount_)) {
            frameCount_ = ToFrameCount(pendingIndex_ + 1);
        }
        // At the end of the stream, the count becomes the last decoded index plus one and is
        // final.
        if (ended_) CountFoundFrames();
        return true;
    }
    if (ended_) CountFoundFrames();
    return false;
}

void MediaMovie::CountFoundFrames()
{
    // Nothing decoded yet leaves the count as it was.
    if (decodedIndex_ < 0) return;
    frameCount_ = ToFrameCount(decodedIndex_ + 1);
    countKnown_ = true;
}

bool MediaMovie::NeedsSeek(long target) const
{
    return target < nextIndex_ || target > nextIndex_ + kForwardLimit;
}

bool MediaMovie::SeekTo(unsigned index)
{
    const AVStream* video = demuxer_.Stream(videoStream_);
    // Index 50 at 25/1 in time base 1/1000 gives startPts_ + 2000.
    const std::int64_t timestamp =
        startPts_ + av_rescale_q(index, AVRational{rateDenominator_, rateNumerator_}, video->time_base);
    // When the time seek fails, reading restarts at byte 0. Frames then take their indexes from
    // their timestamps, and DoFrame skips those before the target.
    if (demuxer_.SeekBackward(videoStream_, timestamp) < 0 && demuxer_.Rewind() < 0) return false;
    video_.Flush();
    audio_.Restart();
    DropHeldPackets();
    // Everything the decoders and the queue held belongs to the old position.
    draining_ = ended_ = pending_ = readEnded_ = false;
    av_frame_unref(incoming_);
    decodedIndex_ = -1;
    nextIndex_ = static_cast<long>(index);
    return true;
}

bool MediaMovie::DecodeNext()
{
    // Moves the picture waiting in incoming_ into current_ and records its index.
    if (!DecodeAhead()) return false;
    av_frame_unref(current_);
    av_frame_move_ref(current_, incoming_);
    pending_ = false;
    decodedIndex_ = pendingIndex_;
    nextIndex_ = decodedIndex_ + 1;
    return true;
}

bool MediaMovie::DecodeAhead()
{
    // A picture already decoded ahead is used before the decoder is asked again.
    if (pending_) return true;
    for (;;) {
        const int received = video_.Receive(incoming_);
        if (received == 0) {
            pending_ = true;
            pendingIndex_ = IndexOf(incoming_);
            return true;
        }
        // Once draining has begun, any error counts as the end, like AVERROR_EOF.
        if (received == AVERROR_EOF || (received < 0 && draining_)) {
            ended_ = true;
            return false;
        }
        // The decoder wants a packet, or dropped a damaged picture: feed it on.
        if (!NextVideoPacket()) {
            // The null packet makes the decoder give up the pictures it still holds.
            video_.Send(nullptr);
            draining_ = true;
            continue;
        }
        video_.Send(packet_);
        av_packet_unref(packet_);
    }
}

// The next packet of the picture into packet_: one held back while the sound
// was read ahead, else read on. False at the end of the stream.
bool MediaMovie::NextVideoPacket()
{
    // Held packets come out in the order they were read.
    if (!held_.empty()) {
        AVPacket* held = held_.front();
        held_.pop_front();
        heldBytes_ -= static_cast<std::size_t>(held->size);
        av_packet_move_ref(packet_, held);
        av_packet_free(&held);
        return true;
    }
    while (ReadPacket()) {
        // Other packets are dropped here; ReadPacket has already decoded the sound ones.
        if (packet_->stream_index == videoStream_) return true;
        av_packet_unref(packet_);
    }
    return false;
}

// The next packet of the container into packet_, its sound decoded at once.
// False at the end, where the sound decoder gives up what it still holds.
bool MediaMovie::ReadPacket()
{
    // Stays set until SeekTo clears it, so the end of the container is reported only once.
    if (readEnded_) return false;
    if (demuxer_.ReadPacket(packet_) < 0) {
        readEnded_ = true;
        // The sound decoder is drained once, at the end.
        if (audio_.IsOpen()) audio_.Drain();
        return false;
    }
    if (packet_->stream_index == audioStream_) audio_.Decode(packet_);
    return true;
}

void MediaMovie::FillSound(std::size_t frames)
{
    if (!IsOpen() || !audio_.IsOpen()) return;
    // Stops once enough sound is queued, at 256 held packets or 32 MiB, or at the end of the
    // container.
    while (audio_.QueuedFrames() < frames && held_.size() < kMaxHeldPackets && heldBytes_ < kMaxHeldBytes &&
           ReadPacket()) {
        if (packet_->stream_index != videoStream_) {
            av_packet_unref(packet_);
            continue;
        }
        AVPacket* held = av_packet_alloc();
        if (!held) {
            av_packet_unref(packet_);
            return;
        }
        // The video packet waits in held_ until NextVideoPacket takes it out.
        av_packet_move_ref(held, packet_);
        heldBytes_ += static_cast<std::size_t>(held->size);
        held_.push_back(held);
    }
}

void MediaMovie::DropHeldPackets()
{
    for (AVPacket* held : held_) av_packet_free(&held);
    held_.clear();
    heldBytes_ = 0;
}

long MediaMovie::IndexOf(const AVFrame* frame) const
{
    const std::int64_t pts = frame->best_effort_timestamp;
    // A frame without a timestamp takes the next expected index.
    if (pts == AV_NOPTS_VALUE) return nextIndex_;
    const AVStream* video = demuxer_.Stream(videoStream_);
    // pts 3003 in 1/90000 at 30000/1001 gives index 1. AV_ROUND_PASS_MINMAX lets the int64
    // extremes through unchanged.
    const std::int64_t index = av_rescale_q_rnd(pts - startPts_, video->time_base,
                                                AVRational{rateDenominator_, rateNumerator_},
                                                static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
    if (index < 0) return 0;
    // Negative indexes become 0 and large ones INT_MAX.
    return index > INT_MAX ? INT_MAX : static_cast<long>(index);
}

int MediaMovie::GetRects(Rect* out) const
{
    // The rectangle is reported only after a DoFrame call that produced a new picture.
    if (!newPicture_) return 0;
    *out = Rect{0, 0, static_cast<int>(width_), static_cast<int>(height_)};
    return 1;
}

bool MediaMovie::CopyToBuffer(void* dest, long pitch, unsigned rows, MediaPixelFormat format)
{
    // No picture has been decoded yet.
    if (!current_ || !current_->data[0]) return false;
    return scaler_.Convert(current_, static_cast<int>(width_), static_cast<int>(height_), format, alpha_, dest, pitch,
                           rows);
}

} // namespace vlmedia
