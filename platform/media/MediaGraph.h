#pragma once
// A movie played by a streaming thread of its own, in the manner of a filter
// graph: run, pause, stop, a position in seconds, pictures pushed to a video
// renderer as they fall due, the sound track written ahead into a sound
// renderer that runs and pauses with the pictures, and an event when the
// stream is complete.
//
// The calls below come from one thread (the engine's main thread); the worker
// alone touches the movie once it runs. Pictures and sound leave the worker
// only through the renderers, and no graphic device is called on it.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>
#include "platform/media/MediaMovie.h"

namespace vlmedia {

class MediaAudioRenderer;
class MediaClock;
class MediaSource;
class MediaVideoRenderer;

class MediaGraph {
public:
    // The event of a stream played to its end.
    static constexpr long kEventComplete = 1;

    MediaGraph() = default;
    MediaGraph(const MediaGraph&) = delete;
    MediaGraph& operator=(const MediaGraph&) = delete;
    ~MediaGraph();

    // 0, or a negative error code (DescribeMediaError). Tells the renderers
    // the picture size and the sound's rate, then starts the worker, stopped
    // at the first frame. A movie without a sound track, or whose sound the
    // sound renderer (none when null) refuses, plays silent. Renderers and
    // clock (the machine's when null) must outlive the graph.
    int RenderFile(std::unique_ptr<MediaSource> source, MediaVideoRenderer* renderer,
                   const MediaClock* clock = nullptr, MediaAudioRenderer* sound = nullptr);
    bool HasSound() const { return sound_ != nullptr; }
    bool IsBuilt() const { return worker_.joinable(); }

    void Run();
    void Pause();
    // Holds playback and goes back to the start.
    void Stop();
    void SetCurrentPosition(double seconds);
    // The oldest event not yet taken; false when there is none.
    bool GetEvent(long* code);

private:
    void Work();
    void Render();
    void FeedSound();
    void Post(long code);

    // Before the movie, which reads it until it is closed.
    std::atomic<bool> quit_{false};
    MediaMovie movie_;
    MediaVideoRenderer* renderer_ = nullptr;
    MediaAudioRenderer* sound_ = nullptr;
    std::vector<std::int16_t> samples_; // the worker's: sound on its way to the renderer
    std::vector<std::uint8_t> bitmap_;
    long stride_ = 0;
    std::thread worker_;

    std::mutex mutex_; // guards the requests, the events and the worker's wake-ups
    std::condition_variable wake_;
    std::atomic<bool> running_{false};
    bool seekRequested_ = false;
    double seekSeconds_ = 0;
    std::deque<long> events_;
};

} // namespace vlmedia
