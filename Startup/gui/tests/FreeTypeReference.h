/*
 * Builds the expected raster for a line of text straight from FreeType, for tests to compare with
 * the engine's texture. Render loads each character at a square pixel size and places its bitmap
 * at the pen plus bitmap_left, and at the cell height minus bitmap_top. It grows one bounding box
 * over all placed bitmaps, then ORs them into a raster cropped to that box.
 */
#pragma once
// A line of text rendered by FreeType directly, for comparison with what the
// engine makes: each glyph at the pen (whole-pixel advances) plus its bitmap
// offset, coverage combined by OR.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "GuiFixture.h"

namespace vlxtest {

struct TextRaster {
    int width = 0;
    int height = 0;
    std::vector<vlx::u8> alpha;
    // alpha is row-major with no padding: (x, y) is at y * width + x.
    vlx::u8 At(int x, int y) const { return alpha[std::size_t(y) * width + x]; }
};

class FreeTypeReference {
public:
    FreeTypeReference()
    {
        // Failures count as test failures, but construction goes on.
        EXPECT_EQ(FT_Init_FreeType(&library_), 0);
        EXPECT_EQ(FT_New_Face(library_, kDejaVuSans, 0, &face_), 0);
    }
    ~FreeTypeReference()
    {
        FT_Done_Face(face_);
        FT_Done_FreeType(library_);
    }
    FreeTypeReference(const FreeTypeReference&) = delete;
    FreeTypeReference& operator=(const FreeTypeReference&) = delete;

    TextRaster Render(const std::u16string& text, int pixels)
    {
        FT_Set_Pixel_Sizes(face_, pixels, pixels);
        struct Placed {
            int x, y, w, h, pitch;
            std::vector<vlx::u8> bits;
        };
        std::vector<Placed> glyphs;
        // The extremes start at plus or minus 2^30, so the first placed glyph sets them.
        int pen = 0, minX = 1 << 30, minY = 1 << 30, maxX = -(1 << 30), maxY = -(1 << 30);
        for (char16_t c : text) {
            EXPECT_EQ(FT_Load_Char(face_, c, FT_LOAD_RENDER), 0);
            const FT_GlyphSlot slot = face_->glyph;
            // Space and control characters move the pen but add no bitmap and no box.
            if (c > 32) {
                // Rows count down from the cell top: size 32 and bitmap_top 23 give row 9,
                // matching the engine's height minus yMax.
                Placed p{pen + slot->bitmap_left, pixels - slot->bitmap_top, int(slot->bitmap.width),
                         int(slot->bitmap.rows), slot->bitmap.pitch, {}};
                p.bits.assign(slot->bitmap.buffer, slot->bitmap.buffer + std::size_t(p.pitch) * p.h);
                minX = std::min(minX, p.x);
                minY = std::min(minY, p.y);
                maxX = std::max(maxX, p.x + p.w);
                maxY = std::max(maxY, p.y + p.h);
                glyphs.push_back(std::move(p));
            }
            // advance.x is 26.6 fixed point; >> 6 keeps whole pixels, as MeasureGlyph does.
            pen += int(slot->advance.x >> 6);
        }
        TextRaster r;
        r.width = maxX - minX;
        r.height = maxY - minY;
        r.alpha.assign(std::size_t(r.width) * r.height, 0);
        for (const Placed& p : glyphs)
            for (int y = 0; y < p.h; ++y)
                for (int x = 0; x < p.w; ++x)
                    r.alpha[std::size_t(p.y - minY + y) * r.width + p.x - minX + x] |= p.bits[std::size_t(y) * p.pitch + x];
        return r;
    }

private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

} // namespace vlxtest
