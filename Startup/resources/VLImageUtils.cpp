#include "VLImageUtils.h"

namespace vlx {

namespace {

// Average of a block of pixels, each of the four bytes on its own.
u32 BlockAverage(const VLImageBuffer& source, int left, int top, int columns, int rows)
{
    u64 sums[4] = {0, 0, 0, 0};
    for (int y = 0; y < rows; ++y) {
        const u32* row = source.pixels + static_cast<s64>(top + y) * source.pitch + left;
        for (int x = 0; x < columns; ++x)
            for (int byte = 0; byte < 4; ++byte) sums[byte] += (row[x] >> (8 * byte)) & 0xFF;
    }
    const u64 count = static_cast<u64>(columns) * static_cast<u64>(rows);
    u32 pixel = 0;
    for (int byte = 0; byte < 4; ++byte) pixel |= static_cast<u32>(sums[byte] / count) << (8 * byte);
    return pixel;
}

int Clamp(int value, int low, int high)
{
    return value < low ? low : value > high ? high : value;
}

} // namespace

int VLImageUtils::QueryInterface(const u64* id, void** out)
{
    if (AnswerInterface<IVLImageUtils>(id, out, this)) return 0;
    *out = nullptr;
    return 2;
}

int VLImageUtils::Resample(const VLImageBuffer* source, VLImageBuffer* destination)
{
    // An empty image on either side has nothing to sample or to fill, and its
    // zero width would divide the ratio by zero.
    if (!source || !destination || !source->pixels || !destination->pixels) return 0;
    if (source->width <= 0 || source->height <= 0 || destination->width <= 0 || destination->height <= 0) return 0;

    const float sx = static_cast<float>(source->width) / static_cast<float>(destination->width);
    const float sy = static_cast<float>(source->height) / static_cast<float>(destination->height);
    const int bx = static_cast<int>(sx);
    const int by = static_cast<int>(sy);
    const bool box = bx >= 1 && by >= 1;

    // Rounding of the running positions must never step outside the source.
    float y = 0.0f;
    for (int i = 0; i < destination->height; ++i, y += sy) {
        u32* out = destination->pixels + static_cast<s64>(i) * destination->pitch;
        float x = 0.0f;
        for (int j = 0; j < destination->width; ++j, x += sx) {
            if (box) {
                const int left = Clamp(static_cast<int>(x), 0, source->width - bx);
                const int top = Clamp(static_cast<int>(y), 0, source->height - by);
                out[j] = BlockAverage(*source, left, top, bx, by);
            } else {
                const int column = Clamp(static_cast<int>(x), 0, source->width - 1);
                const int row = Clamp(static_cast<int>(y), 0, source->height - 1);
                out[j] = source->pixels[static_cast<s64>(row) * source->pitch + column];
            }
        }
    }
    return 0;
}

} // namespace vlx
