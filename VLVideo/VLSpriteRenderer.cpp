/*
 * Keeps the newest picture from the streaming thread under a lock and turns it into the sprite's
 * texture on the main thread. SetMediaType sizes the buffer and marks a resize, DoRenderSample
 * copies pictures in, and Upload remakes the texture after a resize, then converts the rows.
 */
#include "VLSpriteRenderer.h"
#include <algorithm>
#include <cstring>
#include "vlx/IVLUnitSprite.h"

namespace vlx {

void VLSpriteRenderer::SetMediaType(unsigned width, unsigned height)
{
    std::lock_guard<std::mutex> guard(lock_);
    width_ = width;
    height_ = height;
    // Rows of 3-byte pixels rounded up to 4 bytes: width 5 gives 15 bytes, padded to 16.
    stride_ = (width * 3 + 3) & ~3u;
    buffer_.assign(static_cast<std::size_t>(stride_) * height_, 0);
    resized_ = true;
}

void VLSpriteRenderer::DoRenderSample(const std::uint8_t* data, std::size_t size)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (buffer_.empty()) return;
    // A larger sample is cut to the buffer; a smaller one leaves the rest of the previous picture.
    std::memcpy(buffer_.data(), data, size < buffer_.size() ? size : buffer_.size());
}

void VLSpriteRenderer::Upload()
{
    std::lock_guard<std::mutex> guard(lock_);
    if (!sprite_) return;
    if (resized_) {
        const s32 size[2] = {static_cast<s32>(width_), static_cast<s32>(height_)};
        // The texture is remade only after a size change.
        sprite_->SetExternalTexture(size, true);
        resized_ = false;
    }
    void* bits = nullptr;
    s32 pitch = 0;
    s32 locked[2] = {0, 0};
    if (sprite_->LockTexture(nullptr, &bits, &pitch, locked) != 0 || !bits) return;
    // A frame image shown in the movie's place can be smaller than the
    // picture: it takes the picture's top-left part.
    const u32 columns = std::min(width_, static_cast<u32>(locked[0]));
    const u32 rows = std::min(height_, static_cast<u32>(locked[1]));
    for (u32 y = 0; y < rows; ++y) {
        // The buffer is bottom-up: texture row 0 reads the buffer's last row.
        const u8* source = buffer_.data() + static_cast<std::size_t>(height_ - 1 - y) * stride_;
        u32* row = reinterpret_cast<u32*>(static_cast<u8*>(bits) + static_cast<std::size_t>(y) * pitch);
        for (u32 x = 0; x < columns; ++x, source += 3)
            row[x] = 0xFF000000u | u32(source[2]) << 16 | u32(source[1]) << 8 | source[0];
    }
    sprite_->UnlockTexture();
}

} // namespace vlx
