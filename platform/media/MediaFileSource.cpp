/*
 * Reads a regular file, or a window of one, by absolute offsets. Open checks the window against
 * the file size. Read and Seek keep position_ between 0 and length_, relative to offset_.
 */
#include "platform/media/MediaFileSource.h"
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vlmedia {

std::unique_ptr<MediaFileSource> MediaFileSource::Open(const std::string& nativePath, std::int64_t offset,
                                                       std::int64_t length)
{
    // Opened without waiting, as a named pipe or a device would hold the
    // thread in open() until a writer came; only a regular file goes on, and
    // it reads blocking as usual.
    const int descriptor = ::open(nativePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // The checks below turn blocking back on only for a regular file, and require the window to
    // start inside it.
    if (descriptor < 0) return nullptr;
    struct stat info;
    const int status = ::fcntl(descriptor, F_GETFL);
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || status < 0 ||
        ::fcntl(descriptor, F_SETFL, status & ~O_NONBLOCK) != 0 || offset < 0 || offset > info.st_size) {
        ::close(descriptor);
        return nullptr;
    }
    const std::int64_t available = info.st_size - offset;
    // A negative length means the window runs to the end of the file. A length reaching past the
    // end is refused.
    if (length < 0) length = available;
    if (length > available) {
        ::close(descriptor);
        return nullptr;
    }
    return std::unique_ptr<MediaFileSource>(new MediaFileSource(descriptor, offset, length));
}

MediaFileSource::MediaFileSource(int descriptor, std::int64_t offset, std::int64_t length)
    : descriptor_(descriptor), offset_(offset), length_(length)
{
}

MediaFileSource::~MediaFileSource()
{
    ::close(descriptor_);
}

std::int64_t MediaFileSource::Read(void* buffer, std::size_t size)
{
    const std::int64_t left = length_ - position_;
    if (left <= 0) return 0;
    // Clamps the request to what is left of the window, so a read never goes past its end.
    if (static_cast<std::uint64_t>(size) > static_cast<std::uint64_t>(left)) size = static_cast<std::size_t>(left);
    ssize_t got;
    do {
        // pread takes the absolute offset, so reads never depend on the descriptor's shared file
        // position. Interrupted calls are retried.
        got = ::pread(descriptor_, buffer, size, offset_ + position_);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return -1;
    position_ += got;
    return got;
}

bool MediaFileSource::Seek(std::int64_t position)
{
    // position == length_ is allowed, and the next Read returns 0.
    if (position < 0 || position > length_) return false;
    position_ = position;
    return true;
}

} // namespace vlmedia
