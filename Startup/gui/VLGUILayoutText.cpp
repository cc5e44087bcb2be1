// The text layout of the GUI manager: lines, alignment and clipping of the
// glyphs of a text. The pen moves in floats; positions and widths become
// pixels at the moments the format fixes, which existing texts rely on.
#include <algorithm>
#include "VLGUI.h"
#include "vlx/VLMath.h"

namespace vlx {

namespace {

constexpr u32 kBackslash = 92;
constexpr u32 kTab = 9;
constexpr u32 kLineFeed = 10;
constexpr u32 kSpace = 32;
// Tabs move the pen by four cells of the font, scaled, whatever the glyph widths or FixedWidth.
constexpr int kTabCells = 4;

// Empty only when empty on both axes, so a rectangle with width but no height still counts as a
// clip.
bool IsEmptyRect(const s32* r) { return r[0] >= r[2] && r[1] >= r[3]; }

// One axis of a clip region: whether the glyph at pos of size extent (in
// pixels, scaled) shows, and how its source interval [from, to) is cut.
bool ClipAxis(s32 low, s32 high, float scale, s32* pos, float extent, s32* from, s32* to)
{
    // Hidden when it starts at or past high or ends at or before low. The cut past high uses the
    // original pos, before pos moves to low: pos 90, extent 20, high 100 and scale 2 give a cut of
    // 10 screen pixels, so to drops by 5 source pixels.
    if (*pos >= high || static_cast<float>(*pos) + extent <= static_cast<float>(low)) return false;
    if (static_cast<float>(*pos) + extent > static_cast<float>(high)) {
        const float cut = static_cast<float>(*pos) + extent - static_cast<float>(high);
        *to = SaturatedSum(*to, -s64(RoundToInt(cut / scale)));
    }
    // Example: pos -4, low 0 and scale 2 move from on by 2 source pixels and set pos to 0.
    if (*pos < low) {
        *from = SaturatedSum(*from, RoundToInt(static_cast<float>(SaturatedSum(low, -s64(*pos))) / scale));
        *pos = low;
    }
    return true;
}

} // namespace

int VLGUI::LayoutText(const int* origin, const VLGUITextSettings& settings, VLGUITextProvider& provider,
                      VLGUITextLayout& out)
{
    const int n = provider.GetLength();
    // An empty text, like a zero scale below, returns before out is cleared, so out keeps the
    // previous layout.
    if (n <= 0) return 0;
    const float sx = settings.scaleX, sy = settings.scaleY;
    if (sx == 0.0f || sy == 0.0f) return 1;
    out.destinations.clear();
    out.sources.clear();
    out.indices.clear();
    out.lineCount = 0;
    out.box[0] = out.box[1] = VLGUITextLayout::kEmptyMin;
    out.box[2] = out.box[3] = VLGUITextLayout::kEmptyMax;

    // The clip region, relative to the origin.
    const s32 x0 = origin[0], y0 = origin[1];
    const s32 maxW = settings.maxWidth, maxH = settings.maxHeight;
    bool clipX = false, clipY = false;
    s32 region[4] = {0, 0, 0, 0};
    // The clip is shifted to be relative to the origin and capped by the max size; an empty result
    // returns 0 with out cleared and nothing placed.
    if (!IsEmptyRect(settings.clip)) {
        region[0] = SaturatedSum(settings.clip[0], -s64(x0));
        region[1] = SaturatedSum(settings.clip[1], -s64(y0));
        region[2] = SaturatedSum(settings.clip[2], -s64(x0));
        region[3] = SaturatedSum(settings.clip[3], -s64(y0));
        if (maxW && maxW < region[2]) region[2] = maxW;
        if (maxH && maxH < region[3]) region[3] = maxH;
        if (IsEmptyRect(region)) return 0;
        clipX = clipY = true;
    } else if (maxW) {
        region[2] = maxW;
        clipX = true;
        if (maxH) {
            region[3] = maxH;
            clipY = true;
        }
    }

    int cell[2] = {0, 0};
    provider.GetCellSize(cell);
    const float cellW = static_cast<float>(cell[0]);
    const float lineHeight = static_cast<float>(cell[1]) * sy + static_cast<float>(settings.lineSpacing);
    const bool fixed = settings.fixedWidth != 0;
    const bool wrap = settings.wordWrap != 0 && (maxW != 0 || maxH != 0);

    glyphs_.clear();
    lines_.clear();
    float penX = 0, penY = 0, lastEnd = 0;
    // afterSpace: a space or tab came before on this line (a justification
    // gap); breakable: the character just before was one (a wrap point).
    bool afterSpace = false, breakable = false;
    s32 gaps = 0;
    std::size_t lineStart = 0;
    // Each line records its first glyph, its glyph count, its rounded end and its number of word
    // gaps, for alignment later.
    const auto closeLine = [&](float end) {
        lines_.push_back(Line{lineStart, glyphs_.size() - lineStart, RoundToInt(end), gaps});
        lineStart = glyphs_.size();
        gaps = 0;
    };
    // A break uses lastEnd, the end of the last glyph, so spaces before the break do not widen the
    // line.
    const auto newLine = [&] {
        closeLine(lastEnd);
        penX = lastEnd = 0;
        penY += lineHeight;
        afterSpace = breakable = false;
    };

    VLGUIGlyph glyph;
    for (int i = 0; i < n; ++i) {
        u32 c = provider.GetChar(i);
        bool lineBreak = false, tab = false;
        // \n breaks and \t tabs; any other escaped character stands for itself, and a backslash as
        // the last character is dropped.
        if (c == kBackslash) {
            if (i + 1 >= n) break;
            c = provider.GetChar(++i);
            lineBreak = c == 'n';
            tab = c == 't';
        }
        provider.GetGlyph(settings.page, i, &glyph);
        if (lineBreak || (c == kLineFeed && !tab)) {
            newLine();
            continue;
        }
        if (tab || c == kTab) {
            penX += kTabCells * cellW * sx;
            afterSpace = breakable = true;
            continue;
        }
        if (c == kSpace) {
            penX += fixed ? cellW * sx : static_cast<float>(SaturatedSum(glyph.advance, settings.charSpacing)) * sx;
            afterSpace = breakable = true;
            continue;
        }
        // At the first character after a space or tab, the word up to the next character at or
        // below space is measured; if pen plus word rounds past maxW, the line breaks. Example:
        // maxW 100, penX 70 and word 40 give 110 and a wrap. The first word of a line never wraps,
        // so a word wider than maxW stays whole.
        if (wrap && breakable) {
            float word = 0;
            VLGUIGlyph next;
            for (int j = i; j < n && provider.GetChar(j) > kSpace; ++j) {
                if (fixed) {
                    word += cellW * sx;
                } else {
                    provider.GetGlyph(settings.page, j, &next);
                    word += static_cast<float>(next.advance) * sx + static_cast<float>(settings.charSpacing);
                }
            }
            if (maxW < RoundToInt(word + penX)) newLine();
        }
        // Other characters up to the space give no glyph, a carriage return
        // included; a wrap before them breaks the line all the same, and the
        // word after them is no longer after a space.
        breakable = false;
        if (c < kSpace) continue;
        // With the cell grid, the character code picks the cell: 'A' (65) in 8 x 12 cells is
        // column 1, row 4, so the cell starts at 8, 48. The glyph box is added, and its inclusive
        // right and bottom become exclusive.
        const s32 h = settings.cellGrid ? static_cast<s32>(c % 16) * cell[0] : 0;
        const s32 b = settings.cellGrid ? static_cast<s32>(c / 16) * cell[1] : 0;
        PlacedGlyph placed;
        placed.source = VLRect2D{SaturatedSum(h, glyph.left), SaturatedSum(b, glyph.top),
                                 SaturatedSum(h, s64(glyph.right) + 1), SaturatedSum(b, s64(glyph.bottom) + 1)};
        // On the grid the pen marks the glyph's first visible column; otherwise the glyph box's
        // offset is added.
        placed.x = SaturatedSum(RoundToInt(penX), settings.cellGrid ? 0 : glyph.left);
        placed.y = SaturatedSum(RoundToInt(penY), settings.cellGrid ? 0 : glyph.top);
        placed.index = i;
        placed.firstAfterSpace = afterSpace;
        if (afterSpace) ++gaps;
        glyphs_.push_back(placed);
        // FixedWidth advances one cell and ignores CharSpacing.
        const s32 advance = fixed ? cell[0] : SaturatedSum(glyph.advance, settings.charSpacing);
        penX += static_cast<float>(advance) * sx;
        lastEnd = penX;
        afterSpace = false;
    }
    // Trailing spaces count in the last line's width.
    closeLine(penX);
    out.lineCount = static_cast<s32>(lines_.size());

    // The last line that holds glyphs, or the line count when none does; justification leaves that
    // line and later lines ragged.
    std::size_t lastWithGlyphs = lines_.size();
    for (std::size_t l = 0; l < lines_.size(); ++l)
        if (lines_[l].count) lastWithGlyphs = l;

    for (std::size_t l = 0; l < lines_.size(); ++l) {
        const Line& line = lines_[l];
        const s32 room = SaturatedSum(maxW, -s64(line.width));
        s32 offset = 0;
        s32 extra = 0, gapsLeft = 0;
        switch (settings.alignment) {
        // Both halves are truncated: maxW 101 and width 40 give 50 - 20 = 30. Without a max width,
        // room is negative, so right alignment ends the line at the origin.
        case 1: offset = maxW / 2 - line.width / 2; break;
        case 2: offset = room; break;
        case 3:
            if (l < lastWithGlyphs && line.width <= maxW && line.gaps > 0) {
                extra = room;
                gapsLeft = line.gaps;
            }
            break;
        default: break;
        }
        s32 shift = 0;
        for (std::size_t k = line.first; k < line.first + line.count; ++k) {
            const PlacedGlyph& g = glyphs_[k];
            if (gapsLeft > 0 && g.firstAfterSpace) {
                // The room is shared over the gaps, with the remainder going to the later ones:
                // room 10 over 3 gaps gives 3, 3 and 4, and each word moves by the sum so far.
                const s32 share = extra / gapsLeft;
                shift += share;
                extra -= share;
                --gapsLeft;
            }
            s32 rx = SaturatedSum(SaturatedSum(g.x, offset), shift), ry = g.y;
            VLRect2D source = g.source;
            const float width = static_cast<float>(SaturatedSum(source.right, -s64(source.left))) * sx;
            const float height = static_cast<float>(SaturatedSum(source.bottom, -s64(source.top))) * sy;
            // The box takes in each glyph before clipping, so clipped parts still count in the
            // extent; with no glyphs the box keeps its starting values.
            out.box[0] = std::min(out.box[0], SaturatedSum(x0, rx));
            out.box[1] = std::min(out.box[1], SaturatedSum(y0, ry));
            out.box[2] = std::max(out.box[2], SaturatedSum(SaturatedSum(x0, rx), RoundToInt(width)));
            out.box[3] = std::max(out.box[3], SaturatedSum(SaturatedSum(y0, ry), RoundToInt(height)));
            // Clipping may move the destination and trim the source rectangle; a hidden glyph is
            // skipped.
            if (clipX && !ClipAxis(region[0], region[2], sx, &rx, width, &source.left, &source.right)) continue;
            if (clipY && !ClipAxis(region[1], region[3], sy, &ry, height, &source.top, &source.bottom)) continue;
            out.destinations.push_back(VLPoint2D{SaturatedSum(x0, rx), SaturatedSum(y0, ry)});
            out.sources.push_back(source);
            // The index of the character in the text; for an escape it is the index of the
            // character after the backslash.
            out.indices.push_back(g.index);
        }
    }
    return 0;
}

} // namespace vlx
