/*
 * Runs the container library over a MediaSource. Open builds a custom I/O context whose read, seek
 * and interrupt callbacks lead back into this demuxer. It allows only the listed containers when
 * probing, refuses nested opens, then reads the stream information. After Open, the stream
 * queries, KeepOnly, ReadPacket and the two seeks work on the open format context, and each call
 * that reads starts a fresh byte budget in readLeft_. Close frees both contexts; Open and the
 * destructor call it, so a demuxer can be reopened.
 */
#include "platform/media/MediaDemuxer.h"
#include <cerrno>
#include <cstdio>
#include <mutex>
#include "platform/media/MediaSource.h"
extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

namespace vlmedia {

namespace {

// Size of the I/O buffer handed to the library. It comes from av_malloc because the library owns
// it afterwards and may replace it.
constexpr int kIoBufferSize = 32768;

// Demuxers of the containers that movies come in; probing chooses among these only.
constexpr const char* kContainers = "avi,matroska,mov,mpeg,mpegts,mpegvideo,asf,ogg,bink,nut,m4v,h264,flv";

int ReadSource(void* opaque, std::uint8_t* buffer, int size)
{
    return static_cast<MediaDemuxer*>(opaque)->ReadBytes(buffer, size);
}

std::int64_t SeekSource(void* opaque, std::int64_t offset, int whence)
{
    // The opaque pointer is the demuxer given to avio_alloc_context.
    MediaSource* source = static_cast<const MediaDemuxer*>(opaque)->Source();
    const std::int64_t size = source->Size();
    // AVSEEK_SIZE asks only for the size; a source with a negative size has none to give.
    if (whence & AVSEEK_SIZE) return size >= 0 ? size : AVERROR(ENOSYS);
    std::int64_t target;
    // AVSEEK_FORCE is ignored because every seek here is handled the same way.
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET: target = offset; break;
    case SEEK_CUR: target = source->Tell() + offset; break;
    case SEEK_END:
        if (size < 0) return AVERROR(ENOSYS);
        target = size + offset;
        break;
    default: return AVERROR(EINVAL);
    }
    // Returns the position reached, or an error when the source refuses it, as MediaFileSource
    // does past the end of its window.
    if (!source->Seek(target)) return AVERROR(EINVAL);
    return target;
}

int InterruptRequested(void* opaque)
{
    return static_cast<const MediaDemuxer*>(opaque)->Interrupted() ? 1 : 0;
}

// Installed as io_open, so any container that tries to open another resource fails with EPERM.
int RefuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**)
{
    return AVERROR(EPERM);
}

} // namespace

int MediaDemuxer::ReadBytes(std::uint8_t* buffer, int size)
{
    // Once the current call's budget is spent or a flag is set, the read ends with AVERROR_EXIT.
    // With 256 MiB per call and 32 KiB reads, that is 8192 full reads.
    if (Interrupted() || readLeft_ <= 0) return AVERROR_EXIT;
    const std::int64_t got = source_->Read(buffer, static_cast<std::size_t>(size));
    // A failing source becomes EIO, and a zero-byte read becomes the end of the stream.
    if (got < 0) return AVERROR(EIO);
    if (got == 0) return AVERROR_EOF;
    readLeft_ -= got;
    return static_cast<int>(got);
}

MediaDemuxer::~MediaDemuxer()
{
    Close();
}

// Atomic because the main thread sets it while streaming workers read it.
std::atomic<const std::atomic<bool>*> MediaDemuxer::s_programQuit{nullptr};

void MediaDemuxer::SetProgramQuitFlag(const std::atomic<bool>* flag) { s_programQuit.store(flag); }

bool MediaDemuxer::Interrupted() const
{
    // The demuxer's own flag is checked before the program-wide one.
    if (interrupt_ && interrupt_->load()) return true;
    const std::atomic<bool>* quit = s_programQuit.load();
    return quit && quit->load();
}

int MediaDemuxer::Open(MediaSource* source, const std::atomic<bool>* interrupt)
{
    // The callers report failures themselves, in the engine's log.
    static std::once_flag quiet;
    // Silences the library's log once per process, even when many demuxers open.
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
    Close();
    source_ = source;
    interrupt_ = interrupt;
    // A single budget covers both avformat_open_input and avformat_find_stream_info.
    readLeft_ = kMaxReadPerCall;
    std::uint8_t* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferSize));
    if (!buffer) return AVERROR(ENOMEM);
    io_ = avio_alloc_context(buffer, kIoBufferSize, 0, this, ReadSource, nullptr, SeekSource);
    if (!io_) {
        av_free(buffer);
        return AVERROR(ENOMEM);
    }
    // Only a source that knows its size is marked seekable.
    io_->seekable = source->Size() >= 0 ? AVIO_SEEKABLE_NORMAL : 0;
    format_ = avformat_alloc_context();
    if (!format_) {
        Close();
        return AVERROR(ENOMEM);
    }
    format_->pb = io_;
    // With this flag avformat_close_input leaves pb alone, which is why Close frees io_ itself.
    format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    format_->io_open = RefuseNestedOpen;
    format_->interrupt_callback = AVIOInterruptCB{InterruptRequested, this};
    AVDictionary* options = nullptr;
    av_dict_set(&options, "format_whitelist", kContainers, 0);
    av_dict_set(&options, "protocol_whitelist", "", 0);
    int result = avformat_open_input(&format_, nullptr, nullptr, &options);
    av_dict_free(&options);
    if (result < 0) {
        // avformat_open_input has freed the context on failure.
        format_ = nullptr;
        Close();
        return result;
    }
    // Reads into the stream information within the budget left over from opening.
    result = avformat_find_stream_info(format_, nullptr);
    if (result < 0) {
        Close();
        return result;
    }
    return 0;
}

void MediaDemuxer::Close()
{
    // The input is closed first because closing it may still use io_.
    if (format_) avformat_close_input(&format_);
    if (io_) {
        // Frees through io_->buffer rather than the original pointer, since the library may have
        // swapped the buffer.
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
}

int MediaDemuxer::FindBestStream(int type) const
{
    return av_find_best_stream(format_, static_cast<AVMediaType>(type), -1, -1, nullptr, 0);
}

int MediaDemuxer::FindNthStream(int type, int n) const
{
    // n counts down over matching streams only. For audio at indexes 2 and 4, n = 1 returns 4.
    for (unsigned i = 0; i < format_->nb_streams; ++i) {
        if (format_->streams[i]->codecpar->codec_type != type) continue;
        if (n-- == 0) return static_cast<int>(i);
    }
    return AVERROR_STREAM_NOT_FOUND;
}

AVStream* MediaDemuxer::Stream(int index) const
{
    return format_->streams[index];
}

std::int64_t MediaDemuxer::Duration() const
{
    // AV_NOPTS_VALUE is negative, so an unknown duration also gives 0.
    return format_->duration > 0 ? format_->duration : 0;
}

void MediaDemuxer::KeepOnly(int video, int audio)
{
    for (unsigned i = 0; i < format_->nb_streams; ++i) {
        const int index = static_cast<int>(i);
        // An argument of -1 matches no index, so that track is discarded too.
        format_->streams[i]->discard = index == video || index == audio ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }
}

int MediaDemuxer::ReadPacket(AVPacket* packet)
{
    // Each packet read starts with a full budget.
    readLeft_ = kMaxReadPerCall;
    return av_read_frame(format_, packet);
}

int MediaDemuxer::SeekBackward(int stream, std::int64_t timestamp)
{
    readLeft_ = kMaxReadPerCall;
    return av_seek_frame(format_, stream, timestamp, AVSEEK_FLAG_BACKWARD);
}

int MediaDemuxer::Rewind()
{
    readLeft_ = kMaxReadPerCall;
    // Seeks by byte to offset 0 on no particular stream.
    return av_seek_frame(format_, -1, 0, AVSEEK_FLAG_BYTE);
}

} // namespace vlmedia
