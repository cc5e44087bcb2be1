#pragma once
// The video renderer of a "Video" unit: the graph's streaming thread hands it
// each picture (a bottom-up 24-bit bitmap), which it keeps in its buffer under
// its own lock; the main thread converts the newest one into the sprite's
// texture when the unit is drawn.
#include <mutex>
#include <vector>
#include "platform/media/MediaVideoRenderer.h"
#include "vlx/VLTypes.h"

namespace vlx {

class IVLUnitSprite;

class VLSpriteRenderer final : public vlmedia::MediaVideoRenderer {
public:
    explicit VLSpriteRenderer(IVLUnitSprite* sprite) : sprite_(sprite) {}

    // The size and buffer; the texture is made on the main thread, in Upload.
    void SetMediaType(unsigned width, unsigned height) override;
    void DoRenderSample(const std::uint8_t* data, std::size_t size) override;

    // Main thread: the sprite's texture of the picture's size, then the newest
    // picture into it, top row first, as 0xFF000000 | R << 16 | G << 8 | B.
    void Upload();

    u32 Width() const { return width_; }
    u32 Height() const { return height_; }
    u32 Stride() const { return stride_; }

private:
    IVLUnitSprite* sprite_;
    std::mutex lock_;
    u32 width_ = 0;
    u32 height_ = 0;
    u32 stride_ = 0;
    bool resized_ = false;
    std::vector<u8> buffer_;
};

} // namespace vlx
