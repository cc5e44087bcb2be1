#pragma once
// Opens a container over a MediaSource through our own read and seek callbacks.
// Only the containers movies come in are accepted, and a container may not open
// anything else (playlists, references to other files): the source is all it sees.
// A damaged file can keep a read going through all its bytes while the
// container searches it: opening, each packet and each seek read at most
// kMaxReadPerCall bytes, and the caller's interrupt flag ends any read once it
// is set. Such a read fails like the end of the stream.
#include <atomic>
#include <cstdint>

struct AVFormatContext;
struct AVIOContext;
struct AVPacket;
struct AVStream;

namespace vlmedia {

class MediaSource;

class MediaDemuxer {
public:
    // Twice the largest raw picture a movie may have (4096 x 4096 pixels of
    // 8 bytes), and far more than opening probes.
    static constexpr std::int64_t kMaxReadPerCall = std::int64_t{256} << 20;

    MediaDemuxer() = default;
    MediaDemuxer(const MediaDemuxer&) = delete;
    MediaDemuxer& operator=(const MediaDemuxer&) = delete;
    ~MediaDemuxer();

    // 0, or a negative error code. The source, and the interrupt flag when
    // there is one, must outlive the demuxer.
    int Open(MediaSource* source, const std::atomic<bool>* interrupt = nullptr);
    void Close();

    // The index of the best stream of the type (an AVMediaType) and its n-th
    // stream of that type; negative when there is none.
    int FindBestStream(int type) const;
    int FindNthStream(int type, int n) const;
    AVStream* Stream(int index) const;
    // The container's duration in microseconds, 0 when it does not tell.
    std::int64_t Duration() const;
    // The demuxer skips the packets of every other stream (-1: none).
    void KeepOnly(int video, int audio);

    // 0 with the next packet, AVERROR_EOF at the end, or an error code.
    int ReadPacket(AVPacket* packet);
    // Moves to the key frame at or before timestamp (in the stream's time base).
    int SeekBackward(int stream, std::int64_t timestamp);
    // Back to the first byte, for containers that cannot seek by time.
    int Rewind();

    // The program's quit flag, which the movie modules get from the core:
    // once it is set every read of every demuxer ends, as with a demuxer's
    // own interrupt flag. It must live as long as the demuxers.
    static void SetProgramQuitFlag(const std::atomic<bool>* flag);
    bool Interrupted() const;
    MediaSource* Source() const { return source_; }
    // The container's reads, through the source, within the bounds above.
    int ReadBytes(std::uint8_t* buffer, int size);

private:
    MediaSource* source_ = nullptr;
    const std::atomic<bool>* interrupt_ = nullptr;
    static std::atomic<const std::atomic<bool>*> s_programQuit;
    std::int64_t readLeft_ = 0; // of the current call
    AVFormatContext* format_ = nullptr;
    AVIOContext* io_ = nullptr;
};

} // namespace vlmedia
