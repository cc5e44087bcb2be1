/*
 * Reads a movie through the engine's file chain, with the size learned and the file rewound once
 * in Open. Read and Seek keep their own position_ instead of asking the chain for it. Counts and
 * offsets are kept within INT_MAX because the chain takes a u32 count and an s32 offset.
 */
#include "platform/media/MediaChainSource.h"
#include <algorithm>
#include <climits>

namespace vlmedia {

std::unique_ptr<MediaChainSource> MediaChainSource::Open(vlx::IVLFile* files, const std::string& enginePath)
{
    vlx::VLFileHandle handle = nullptr;
    if (!files || files->Open(enginePath, vlx::VL_FILE_READ, &handle) != 0 || !handle) return nullptr;
    vlx::u32 size = 0;
    if (files->GetSize(handle, &size) != 0 || files->Seek(handle, 0, 0) != 0) {
        files->Close(handle);
        return nullptr;
    }
    return std::unique_ptr<MediaChainSource>(new MediaChainSource(files, handle, size));
}

MediaChainSource::MediaChainSource(vlx::IVLFile* files, vlx::VLFileHandle handle, std::int64_t size)
    : files_(files), handle_(handle), size_(size)
{
}

MediaChainSource::~MediaChainSource()
{
    // Open builds an object only after a non-null handle has been opened, so there is always a
    // handle to close here.
    files_->Close(handle_);
}

// The chain answers the end of a file and a failed read alike: both end the movie's bytes.
std::int64_t MediaChainSource::Read(void* buffer, std::size_t size)
{
    const std::int64_t left = size_ - position_;
    if (left <= 0) return 0;
    const vlx::u32 wanted =
        static_cast<vlx::u32>(std::min<std::int64_t>({static_cast<std::int64_t>(size), left, INT_MAX}));
    vlx::u32 count = 0;
    // The call's result is not checked: the count is clamped to what was asked for, so position_
    // never runs past the request.
    files_->Read(handle_, buffer, wanted, &count);
    count = std::min(count, wanted);
    position_ += count;
    return count;
}

bool MediaChainSource::Seek(std::int64_t position)
{
    // Seeking exactly to size_ is allowed; the next Read then returns 0.
    if (position < 0 || position > size_ || position > INT_MAX) return false;
    if (files_->Seek(handle_, static_cast<vlx::s32>(position), 0) != 0) return false;
    position_ = position;
    return true;
}

} // namespace vlmedia
