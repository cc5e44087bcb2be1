/*
 * Serializes a sprite pack into little-endian bytes in this order: a 40-byte header, one directory
 * entry per sprite, a table of absolute page offsets, and the page bytes. Build reads only the
 * public fields, so a test sets them and then calls Build or BuildString. SolidPage makes page
 * data whose every block is identical.
 */
#include "SprPakWriter.h"

namespace vlxtools {

namespace {

// Little-endian: 0x01020304 is written as 04 03 02 01.
void Put32(std::vector<std::uint8_t>* out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

} // namespace

std::vector<std::uint8_t> SprPakWriter::Build() const
{
    // Resize makes the magic exactly 4 bytes: a shorter one is padded with zeros and a longer one
    // is cut.
    std::vector<std::uint8_t> out(magic.begin(), magic.end());
    out.resize(4, 0);
    Put32(&out, 0);
    Put32(&out, static_cast<std::uint32_t>(pages.size()));
    Put32(&out, static_cast<std::uint32_t>(sprites.size()));
    Put32(&out, pageWidth);
    Put32(&out, pageHeight);
    Put32(&out, lastPageWidth);
    Put32(&out, lastPageHeight);
    Put32(&out, pixelFormat);
    Put32(&out, 0);
    for (const Sprite& sprite : sprites) {
        // The length counts the terminating zero, so "ab" writes 3, then 'a', 'b', 0.
        Put32(&out, static_cast<std::uint32_t>(sprite.name.size() + 1));
        out.insert(out.end(), sprite.name.begin(), sprite.name.end());
        out.push_back(0);
        // Each entry ends with six words: the rectangle, the page and a zero.
        for (std::uint32_t word : {sprite.left, sprite.top, sprite.right, sprite.bottom, sprite.page, 0u})
            Put32(&out, word);
    }
    // Offsets count from the start of the output and skip the 4-byte-per-page table. For example,
    // 40 header bytes plus one sprite "ab" (4+3+24) make 71, so two pages give a first offset of
    // 79.
    std::uint32_t offset = static_cast<std::uint32_t>(out.size() + 4 * pages.size());
    for (const std::vector<std::uint8_t>& page : pages) {
        Put32(&out, offset);
        offset += static_cast<std::uint32_t>(page.size());
    }
    for (const std::vector<std::uint8_t>& page : pages) out.insert(out.end(), page.begin(), page.end());
    return out;
}

std::string SprPakWriter::BuildString() const
{
    const std::vector<std::uint8_t> bytes = Build();
    return std::string(bytes.begin(), bytes.end());
}

std::vector<std::uint8_t> SprPakWriter::SolidPage(std::uint32_t width, std::uint32_t height,
                                                  std::uint32_t pixelFormat, std::uint16_t colour565,
                                                  std::uint8_t alpha)
{
    std::vector<std::uint8_t> block;
    if (pixelFormat == 2) {
        // Sixteen explicit 4-bit alphas.
        const std::uint8_t nibbles = static_cast<std::uint8_t>((alpha >> 4) * 0x11);
        block.assign(8, nibbles);
    } else if (pixelFormat == 3) {
        // Both end points the alpha, every index 0.
        block = {alpha, alpha, 0, 0, 0, 0, 0, 0};
    }
    // Colour end points equal, every index 0.
    const std::uint8_t lo = static_cast<std::uint8_t>(colour565 & 0xFF);
    const std::uint8_t hi = static_cast<std::uint8_t>(colour565 >> 8);
    for (std::uint8_t b : {lo, hi, lo, hi, std::uint8_t(0), std::uint8_t(0), std::uint8_t(0), std::uint8_t(0)})
        block.push_back(b);
    // Counts 4x4 blocks, rounding each side up: 8x8 gives 4 and 5x3 gives 2x1 = 2. Each block is
    // 16 bytes for formats 2 and 3, and 8 bytes otherwise.
    const std::uint32_t blocks = (width + 3) / 4 * ((height + 3) / 4);
    std::vector<std::uint8_t> page;
    for (std::uint32_t i = 0; i < blocks; ++i) page.insert(page.end(), block.begin(), block.end());
    return page;
}

} // namespace vlxtools
