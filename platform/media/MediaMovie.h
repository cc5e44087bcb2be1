#pragma once
// A movie played frame by frame: the calls a movie unit makes of its player
// (open, pause, go to a frame, decode the frame at the position, advance, ask
// whether the next frame is due, copy the picture, the changed rectangles),
// with its sound decoded to 16-bit stereo PCM for the caller to queue on a voice.
//
// Not locked: one thread at a time, which the caller's own lock ensures when a
// worker decodes. No device is called here; the caller copies the picture into
// its texture or buffer.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include "platform/media/MediaAudioDecoder.h"
#include "platform/media/MediaDecoder.h"
#include "platform/media/MediaDemuxer.h"
#include "platform/media/MediaPixelFormat.h"
#include "platform/media/MediaScaler.h"

namespace vlmedia {

class MediaClock;
class MediaSource;

class MediaMovie {
public:
    struct Options {
        bool alpha = false;          // keep the picture's alpha plane
        bool singleThreaded = false; // decode on the calling thread only
        int soundTrack = 0;          // the n-th sound track (0 = the first); negative: no sound
        // Once this holds true every read fails, so that a long one ends (may be null).
        const std::atomic<bool>* interrupt = nullptr;
    };
    struct Rect {
        int left, top, width, height;
    };

    MediaMovie();
    MediaMovie(const MediaMovie&) = delete;
    MediaMovie& operator=(const MediaMovie&) = delete;
    ~MediaMovie();

    // 0, or a negative error code (DescribeMediaError). The movie keeps the
    // source until Close. The clock (the machine's when null) must outlive the movie.
    // The movie opens playing, positioned at its first frame, nothing decoded.
    int Open(std::unique_ptr<MediaSource> source, const Options& options, const MediaClock* clock = nullptr);
    void Close();
    bool IsOpen() const { return source_ != nullptr; }

    unsigned Width() const { return width_; }
    unsigned Height() const { return height_; }
    // From the container's header, or its duration times the rate where it
    // tells no count. Corrected while the first pass plays: raised when a
    // frame turns up beyond an estimated count, lowered to the frames really
    // found when decoding runs into the end of the stream. Read it again after
    // each DoFrame. 0 when the container tells nothing.
    unsigned FrameCount() const { return frameCount_; }
    // The frame rate as a fraction.
    int RateNumerator() const { return rateNumerator_; }
    int RateDenominator() const { return rateDenominator_; }

    // 1-based number of the frame at the position, the one DoFrame decodes.
    unsigned CurrentFrame() const { return position_ + 1; }
    // 0-based index of the picture held for copying, -1 before the first decode.
    long DecodedFrame() const { return decodedIndex_; }

    // A paused movie is never due; resuming keeps the time that was left.
    void Pause(bool pause);
    bool IsPaused() const { return paused_; }
    // Positions at a 1-based frame (0 is the first as well, beyond the last the
    // last); the frame is due at once. Drops the queued sound.
    void Goto(unsigned frame);
    // Decodes the frame at the position. False when it cannot be decoded (the
    // stream ended before it, or the file is damaged): the last picture stays.
    bool DoFrame();
    // Advances the position by one; true when it wrapped to the first frame.
    bool NextFrame();
    // True while the frame at the position is not yet due, and while paused.
    bool Wait() const;
    // Microseconds until the frame at the position is due (0 when it is), -1 while paused.
    std::int64_t TimeUntilDue() const;
    // True once decoding ran into the end of the stream, until the next seek.
    bool EndOfStream() const { return ended_; }

    // The whole frame after a DoFrame that decoded a new picture, else nothing:
    // the count of rectangles written to out (room for one).
    int GetRects(Rect* out) const;
    // Copies the held picture into the first `rows` rows of dest; a negative
    // pitch writes bottom-up from dest. False with no picture or a short pitch.
    bool CopyToBuffer(void* dest, long pitch, unsigned rows, MediaPixelFormat format);

    bool HasSound() const { return audio_.IsOpen(); }
    // Reads on ahead of the picture until `frames` of sound are queued: the
    // picture's packets met on the way are held for DoFrame (within a bound,
    // where reading stops early).
    void FillSound(std::size_t frames);
    // True once the whole sound track was decoded and read, until the next seek.
    bool SoundEnded() const { return readEnded_ && audio_.QueuedFrames() == 0; }
    // Frames per second of the sound; its samples are interleaved stereo.
    int SoundRate() const { return audio_.SampleRate(); }
    std::size_t QueuedSoundFrames() const { return audio_.QueuedFrames(); }
    std::size_t ReadSound(std::int16_t* out, std::size_t frames) { return audio_.Read(out, frames); }

private:
    int OpenStreams(const Options& options);
    void ReadRateAndCount(const AVStream* video);
    std::int64_t Now() const;
    std::int64_t DueTime() const;
    bool NeedsSeek(long target) const;
    bool SeekTo(unsigned index);
    bool ReadPacket();
    bool NextVideoPacket();
    void DropHeldPackets();
    bool DecodeAhead();
    void CountFoundFrames();
    bool DecodeNext();
    long IndexOf(const AVFrame* frame) const;

    std::unique_ptr<MediaSource> source_;
    const MediaClock* clock_ = nullptr;
    MediaDemuxer demuxer_;
    MediaDecoder video_;
    MediaAudioDecoder audio_;
    MediaScaler scaler_;
    AVPacket* packet_ = nullptr;
    std::deque<AVPacket*> held_; // the picture's packets read ahead with the sound
    std::size_t heldBytes_ = 0;
    bool readEnded_ = false;     // the container has no packet left
    AVFrame* current_ = nullptr;
    AVFrame* incoming_ = nullptr;
    int videoStream_ = -1;
    int audioStream_ = -1;
    bool alpha_ = false;
    unsigned width_ = 0;
    unsigned height_ = 0;
    unsigned frameCount_ = 0;
    int rateNumerator_ = 25;
    int rateDenominator_ = 1;
    std::int64_t startPts_ = 0;

    unsigned position_ = 0;
    long decodedIndex_ = -1;
    long nextIndex_ = 0; // the index the decoder is expected to give next
    bool countKnown_ = false;
    // incoming_ holds a picture decoded ahead, to learn whether the count goes on.
    bool pending_ = false;
    long pendingIndex_ = -1;
    bool newPicture_ = false;
    bool draining_ = false;
    bool ended_ = false;

    // Pacing: the frame at the position is due `framesSinceAnchor_` frame
    // periods after `anchor_`.
    bool paused_ = false;
    std::int64_t anchor_ = 0;
    std::int64_t framesSinceAnchor_ = 0;
    std::int64_t pausedAt_ = 0;
};

} // namespace vlmedia
