#pragma once
// Writes "SPRP" sprite packs: the header, the directory of sprite names with
// their rectangles, the page table and the pages' compressed blocks. Pages
// made by SolidPage have one colour and one alpha, so that what a test reads
// back from a page is known.
#include <cstdint>
#include <string>
#include <vector>

namespace vlxtools {

class SprPakWriter {
public:
    struct Sprite {
        std::string name;
        std::uint32_t left = 0, top = 0, right = 0, bottom = 0;
        std::uint32_t page = 0;
    };

    std::string magic = "SPRP";
    // 0 or 1: DXT1 blocks, 2: DXT3, 3: DXT5; not 0 means the sprites have alpha.
    std::uint32_t pixelFormat = 1;
    std::uint32_t pageWidth = 8, pageHeight = 8;
    std::uint32_t lastPageWidth = 8, lastPageHeight = 8;
    std::vector<Sprite> sprites;
    std::vector<std::vector<std::uint8_t>> pages; // each page's bytes, stored in this order

    std::vector<std::uint8_t> Build() const;
    std::string BuildString() const;

    // The blocks of a width x height page of one colour (RGB 5:6:5) and, for
    // DXT3 and DXT5, one alpha.
    static std::vector<std::uint8_t> SolidPage(std::uint32_t width, std::uint32_t height, std::uint32_t pixelFormat,
                                               std::uint16_t colour565, std::uint8_t alpha);
};

} // namespace vlxtools
