#include "platform/media/MediaGraph.h"
#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include "platform/media/MediaAudioRenderer.h"
#include "platform/media/MediaSource.h"
#include "platform/media/MediaVideoRenderer.h"
extern "C" {
#include <libavutil/error.h>
}

namespace vlmedia {

namespace {

// The longest the worker sleeps between two looks at its clock, which may be
// a clock that tests move by hand.
constexpr std::int64_t kMaxSleepMicroseconds = 5000;

} // namespace

MediaGraph::~MediaGraph()
{
    if (!worker_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

int MediaGraph::RenderFile(std::unique_ptr<MediaSource> source, MediaVideoRenderer* renderer, const MediaClock* clock,
                           MediaAudioRenderer* sound)
{
    if (worker_.joinable() || !renderer) return AVERROR(EINVAL); // one movie per graph, and a renderer for it
    MediaMovie::Options options;
    options.soundTrack = sound ? 0 : -1;
    // Closing the graph ends a read that a damaged file would keep going.
    options.interrupt = &quit_;
    const int result = movie_.Open(std::move(source), options, clock);
    if (result != 0) return result;
    movie_.Pause(true);
    renderer_ = renderer;
    sound_ = movie_.HasSound() && sound->SetFormat(movie_.SoundRate()) ? sound : nullptr;
    stride_ = static_cast<long>((movie_.Width() * 3 + 3) & ~3u);
    bitmap_.assign(static_cast<std::size_t>(stride_) * movie_.Height(), 0);
    renderer_->SetMediaType(movie_.Width(), movie_.Height());
    worker_ = std::thread(&MediaGraph::Work, this);
    return 0;
}

void MediaGraph::Run()
{
    running_ = true;
    wake_.notify_all();
}

void MediaGraph::Pause()
{
    running_ = false;
    wake_.notify_all();
}

void MediaGraph::Stop()
{
    running_ = false;
    SetCurrentPosition(0.0);
}

void MediaGraph::SetCurrentPosition(double seconds)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        seekRequested_ = true;
        seekSeconds_ = seconds;
    }
    wake_.notify_all();
}

bool MediaGraph::GetEvent(long* code)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (events_.empty()) return false;
    *code = events_.front();
    events_.pop_front();
    return true;
}

void MediaGraph::Post(long code)
{
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(code);
}

void MediaGraph::Work()
{
    // After the last frame has been shown for its time the stream is
    // complete: nothing more is shown until the position is set again.
    bool lastShown = false;
    bool complete = false;
    for (;;) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (quit_) return;
        const bool seek = seekRequested_;
        const double seconds = seekSeconds_;
        seekRequested_ = false;
        lock.unlock();

        if (seek) {
            // A script's position can be any double: not a number is the start,
            // and a frame past the integer range is past the last, which Goto
            // takes as the last.
            const double frame = seconds * movie_.RateNumerator() / movie_.RateDenominator();
            const double lastIndex = std::numeric_limits<unsigned>::max() - 1.0;
            unsigned target = 0;
            if (frame >= lastIndex)
                target = std::numeric_limits<unsigned>::max();
            else if (frame > 0)
                target = static_cast<unsigned>(std::floor(frame + 1e-6)) + 1;
            movie_.Goto(target);
            if (sound_) sound_->Flush();
            lastShown = complete = false;
        }
        const bool running = running_;
        if (running == movie_.IsPaused()) {
            // The sound starts from a full ring, at the moment the picture does.
            FeedSound();
            movie_.Pause(!running);
            if (sound_ && running) sound_->Run();
            if (sound_ && !running) sound_->Pause();
        }
        FeedSound();
        if (running && !complete && !movie_.Wait()) {
            if (lastShown) {
                complete = true;
                Post(kEventComplete);
            } else {
                Render();
                lastShown = movie_.NextFrame();
            }
            continue;
        }

        std::int64_t sleep = movie_.TimeUntilDue();
        if (sleep < 0 || sleep > kMaxSleepMicroseconds || complete) sleep = kMaxSleepMicroseconds;
        lock.lock();
        wake_.wait_for(lock, std::chrono::microseconds(sleep),
                       [this, running] { return quit_ || seekRequested_ || running_ != running; });
    }
}

// Keeps the sound renderer's ring written ahead of the picture; once the
// sound track has run out, with silence, so that its last part is heard.
void MediaGraph::FeedSound()
{
    if (!sound_) return;
    const std::size_t room = sound_->Room();
    if (room == 0) return;
    movie_.FillSound(room);
    samples_.resize(room * MediaAudioDecoder::kChannels);
    std::size_t frames = movie_.ReadSound(samples_.data(), room);
    if (frames == 0 && movie_.SoundEnded()) {
        std::fill(samples_.begin(), samples_.end(), 0);
        frames = room;
    }
    sound_->Write(samples_.data(), frames);
}

void MediaGraph::Render()
{
    if (!movie_.DoFrame()) return;
    const long last = stride_ * (static_cast<long>(movie_.Height()) - 1);
    if (!movie_.CopyToBuffer(bitmap_.data() + last, -stride_, movie_.Height(), MediaPixelFormat::Bgr24)) return;
    renderer_->DoRenderSample(bitmap_.data(), bitmap_.size());
}

} // namespace vlmedia
