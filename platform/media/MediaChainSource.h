#pragma once
// A movie read through the engine's file chain (the disk, the packs in front
// of it), by an engine path. Reads happen on whichever thread decodes: the
// chain's file must allow that, or the caller passes a source of its own.
#include <cstdint>
#include <memory>
#include <string>
#include "platform/media/MediaSource.h"
#include "vlx/IVLFile.h"

namespace vlmedia {

class MediaChainSource : public MediaSource {
public:
    // Null when the chain does not open the file or cannot tell its size.
    static std::unique_ptr<MediaChainSource> Open(vlx::IVLFile* files, const std::string& enginePath);
    ~MediaChainSource() override;

    std::int64_t Read(void* buffer, std::size_t size) override;
    bool Seek(std::int64_t position) override;
    std::int64_t Tell() const override { return position_; }
    std::int64_t Size() const override { return size_; }

private:
    MediaChainSource(vlx::IVLFile* files, vlx::VLFileHandle handle, std::int64_t size);

    vlx::IVLFile* files_;
    vlx::VLFileHandle handle_;
    std::int64_t size_;
    std::int64_t position_ = 0;
};

} // namespace vlmedia
