/*
 * Decodes DXT blocks into B, G, R, A bytes. Each format has one 8-byte colour block, and DXT2 to
 * DXT5 put an 8-byte alpha block before it, either explicit or interpolated. DecodeBlock picks the
 * decoders per format, the alpha pass overwriting only the alpha bytes that the colour pass wrote,
 * and Decode walks an image block by block, cutting the blocks on its edges.
 */
#include "DxtDecoder.h"
#include <cstring>

namespace d9 {

namespace {

// 5-6-5 to 8 bits per channel by bit replication, as the hardware expands.
void Expand565(unsigned c, unsigned rgb[3])
{
    // Bit replication maps the ends of each range to 0 and 255: red 31 gives 248 | 7 = 255, green
    // 63 gives 252 | 3 = 255, and 0 stays 0.
    const unsigned r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    rgb[0] = (r << 3) | (r >> 2);
    rgb[1] = (g << 2) | (g >> 4);
    rgb[2] = (b << 3) | (b >> 2);
}

} // namespace

void DxtDecoder::DecodeColours(const unsigned char* block, bool threeColourMode, unsigned char out[64])
{
    // Both end colours are little-endian 16-bit values; the comparison of c0 and c1 below uses
    // these raw values, not the expanded ones.
    const unsigned c0 = unsigned(block[0]) | unsigned(block[1]) << 8;
    const unsigned c1 = unsigned(block[2]) | unsigned(block[3]) << 8;
    unsigned palette[4][4];
    Expand565(c0, palette[0]);
    Expand565(c1, palette[1]);
    palette[0][3] = palette[1][3] = 255;
    // DXT1 with c0 <= c1 has three colours and transparent black; DXT2 to
    // DXT5 always interpolate four colours. The formats leave the rounding of
    // the in-between entries to the hardware; we round to nearest.
    const bool three = threeColourMode && c0 <= c1;
    // Worked example with red 255 in c0 and 0 in c1: three-colour mode gives (255 + 0 + 1) / 2 =
    // 128; four-colour mode gives (510 + 0 + 1) / 3 = 170 and (255 + 0 + 1) / 3 = 85.
    for (int k = 0; k < 3; ++k) {
        if (three) {
            palette[2][k] = (palette[0][k] + palette[1][k] + 1) / 2;
            palette[3][k] = 0;
        } else {
            palette[2][k] = (2 * palette[0][k] + palette[1][k] + 1) / 3;
            palette[3][k] = (palette[0][k] + 2 * palette[1][k] + 1) / 3;
        }
    }
    palette[2][3] = 255;
    // In three-colour mode index 3 is transparent black: colour 0 was set above and alpha 0 is set
    // here.
    palette[3][3] = three ? 0 : 255;
    // Thirty-two bits of 2-bit indices, one per pixel; pixel 0 is in the lowest two bits and
    // pixels run row by row.
    const unsigned bits = unsigned(block[4]) | unsigned(block[5]) << 8 | unsigned(block[6]) << 16 |
                          unsigned(block[7]) << 24;
    for (unsigned i = 0; i < 16; ++i) {
        const unsigned* p = palette[(bits >> (2 * i)) & 3];
        // The palette holds R, G, B, A, while the output is written B, G, R, A to match a D3DCOLOR
        // in memory.
        out[i * 4 + 0] = static_cast<unsigned char>(p[2]);
        out[i * 4 + 1] = static_cast<unsigned char>(p[1]);
        out[i * 4 + 2] = static_cast<unsigned char>(p[0]);
        out[i * 4 + 3] = static_cast<unsigned char>(p[3]);
    }
}

void DxtDecoder::DecodeExplicitAlpha(const unsigned char* block, unsigned char out[64])
{
    for (unsigned i = 0; i < 16; ++i) {
        // Four bits per pixel, low nibble first; multiplying by 17 spreads 0..15 over 0..255 (15 *
        // 17 = 255).
        const unsigned nibble = (block[i / 2] >> ((i & 1) * 4)) & 15;
        out[i * 4 + 3] = static_cast<unsigned char>(nibble * 17);
    }
}

void DxtDecoder::DecodeInterpolatedAlpha(const unsigned char* block, unsigned char out[64])
{
    const unsigned a0 = block[0], a1 = block[1];
    unsigned palette[8] = {a0, a1};
    // a0 > a1 selects eight interpolated levels; otherwise six levels, with 0 and 255 as entries 6
    // and 7. With a0 = 255 and a1 = 0, entry 2 is (6 * 255 + 3) / 7 = 219.
    if (a0 > a1) {
        for (unsigned k = 2; k < 8; ++k) palette[k] = ((8 - k) * a0 + (k - 1) * a1 + 3) / 7;
    } else {
        for (unsigned k = 2; k < 6; ++k) palette[k] = ((6 - k) * a0 + (k - 1) * a1 + 2) / 5;
        palette[6] = 0;
        palette[7] = 255;
    }
    // 48 bits of 3-bit indices, little-endian.
    std::uint64_t bits = 0;
    // Reads bytes 7 down to 2 so that byte 2 ends up lowest, giving pixel 0 the lowest three bits.
    for (int b = 7; b >= 2; --b) bits = bits << 8 | block[b];
    for (unsigned i = 0; i < 16; ++i) out[i * 4 + 3] = static_cast<unsigned char>(palette[(bits >> (3 * i)) & 7]);
}

void DxtDecoder::DecodeBlock(Format format, const unsigned char* block, unsigned char out[64])
{
    switch (format) {
    case FMT_DXT1:
        DecodeColours(block, true, out);
        break;
    case FMT_DXT2:
    case FMT_DXT3:
        // Alpha occupies the first 8 bytes, so the colour block starts at byte 8, and colours are
        // decoded without the three-colour mode.
        DecodeColours(block + 8, false, out);
        DecodeExplicitAlpha(block, out);
        break;
    // DXT4 and DXT5 land here, with colours at byte 8 and an interpolated alpha block in front.
    default:
        DecodeColours(block + 8, false, out);
        DecodeInterpolatedAlpha(block, out);
        break;
    }
}

bool DxtDecoder::Decode(Format format, const unsigned char* blocks, std::size_t blockPitch, std::size_t blocksSize,
                        unsigned width, unsigned height, unsigned char* out, std::size_t outPitch)
{
    // The output must hold at least width * 4 bytes per row.
    if (!IsCompressed(format) || !blocks || !out || width == 0 || height == 0 || outPitch < std::size_t(width) * 4)
        return false;
    const unsigned columns = (width + 3) / 4, rows = (height + 3) / 4;
    const std::size_t blockBytes = BlockBytes(format);
    // The last block row needs only columns * blockBytes, not a whole pitch. For DXT1 at 10 x 6: 3
    // columns and 2 rows, so blockPitch must be at least 24 and blocksSize at least blockPitch +
    // 24.
    if (blockPitch < columns * blockBytes || blocksSize < (rows - 1) * blockPitch + columns * blockBytes)
        return false;
    unsigned char pixels[64];
    for (unsigned by = 0; by < rows; ++by)
        for (unsigned bx = 0; bx < columns; ++bx) {
            DecodeBlock(format, blocks + by * blockPitch + bx * blockBytes, pixels);
            // Blocks on the right and bottom edges of a size not divisible by 4 are cut.
            for (unsigned y = 0; y < 4 && by * 4 + y < height; ++y) {
                // Right-edge blocks copy only the pixels that remain: at width 10, block column 2
                // copies 10 - 8 = 2 pixels.
                const unsigned count = width - bx * 4 < 4 ? width - bx * 4 : 4;
                // Each block covers 4 pixels of 4 bytes, hence bx * 16 within the output row, and
                // y * 16 within the 64 decoded bytes.
                std::memcpy(out + (by * 4 + y) * outPitch + bx * 16, pixels + y * 16, count * 4);
            }
        }
    return true;
}

} // namespace d9
