// TrueType fonts and the Unicode text unit on the recording device: the
// text files' two encodings and their refusals, the font resources, and the
// unit's texture compared with the same text rendered by FreeType here,
// glyph by glyph: white, with alpha equal to coverage, overlaps combined by OR.
#include <cctype>
#include <climits>
#include <fstream>
#include <iterator>
#include "FreeTypeReference.h"
#include "GuiFixture.h"
#include "gui/VLGUITextFileDecoder.h"
#include "gui/VLGUITtfFont.h"
#include "gui/VLGUIUnicodeText.h"
#include "vlx/IVLDataResourceReader.h"

namespace {

using namespace vlxtest;
using vlx::u16;
using vlx::u32;
using vlx::VLGUIUnicodeText;

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Utf16(const std::u16string& text)
{
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

// The resource cache keeps its paths in lower case, drive letter included.
std::string Lower(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

struct DecodeCase {
    const char* name;
    std::string bytes;
    int result;
    std::vector<u16> text;
};

TEST(UnicodeTextFileTest, DecodesTheTwoKindsAndRefusesTheRest)
{
    const DecodeCase cases[] = {
        {"utf-16", Utf16(u"H\u03A9"), 0, {'H', 0x03A9}},
        {"utf-16, odd last byte dropped", std::string("\xFF\xFEH\x00\x41", 5), 0, {'H'}},
        {"utf-16, mark only", "\xFF\xFE", 1, {}},
        // UTF-8 is decoded from the first byte, mark included.
        {"utf-8", "\xEF\xBB\xBF" "A\xC3\xA9\xE2\x82\xAC", 0, {0xFEFF, 'A', 0xE9, 0x20AC}},
        {"utf-8, cut in a character", "\xEF\xBB\xBF" "AB\xE2\x82", 0, {0xFEFF, 'A', 'B'}},
        {"utf-8, two-byte lead at the end", "\xEF\xBB\xBF" "AB\xC3", 0, {0xFEFF, 'A', 'B'}},
        // Stray continuation bytes stand for themselves; a four-byte lead is read as three.
        {"utf-8, stray bytes", "\xEF\xBB\xBF" "A\x80\xF0\x9F\x98", 0, {0xFEFF, 'A', 0x80, 0x07D8}},
        {"utf-8 mark and A only", "\xEF\xBB\xBF" "A", 1, {}},
        {"utf-8 without the A", "\xEF\xBB\xBF" "BC", 1, {}},
        {"plain bytes", "Hello", 1, {}},
        {"empty", "", 1, {}},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<u16> text{1, 2, 3};
        EXPECT_EQ(vlx::VLGUITextFileDecoder::Decode(reinterpret_cast<const vlx::u8*>(c.bytes.data()), c.bytes.size(),
                                                     &text),
                  c.result);
        EXPECT_EQ(text, c.text);
    }
}

class UnicodeTextTest : public GuiFixture {
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        dir.Write("DejaVuSans.ttf", ReadAll(kDejaVuSans));
    }
    VLGUIUnicodeText* MakeUnicode(const std::string& file, const std::string& bytes)
    {
        VLGUIUnicodeText* unit = Make<VLGUIUnicodeText>(unicodeClass, "U");
        dir.Write(file, bytes);
        Set(unit, "Font@True type font files|*.ttf", Engine("DejaVuSans.ttf"));
        Set(unit, "TextFile@Text files|*.txt", Engine(file));
        return unit;
    }
    RecordingTexture* TextureOf(VLGUIUnicodeText* unit)
    {
        vlx::IVLResourceTexture* resource = unit->ExternalTexture();
        return resource ? static_cast<RecordingTexture*>(resource->GetTexture()) : nullptr;
    }

    FreeTypeReference reference;
};

TEST_F(UnicodeTextTest, TheTextureIsWhiteWithTheGlyphsCoverageAsAlpha)
{
    // Greek, an accent, and 'j' and '_', whose boxes overhang their neighbours.
    const std::u16string text = u"Hj_j \u00E9\u03A9\u03BC";
    VLGUIUnicodeText* unit = MakeUnicode("hello.txt", Utf16(text));
    ASSERT_NE(unit->Font(), nullptr);
    RecordingTexture* texture = TextureOf(unit);
    ASSERT_NE(texture, nullptr);
    const TextRaster r = reference.Render(text, 16);
    ASSERT_EQ(texture->desc.width, r.width);
    ASSERT_EQ(texture->desc.height, r.height);
    // Texels inside a glyph box are white, outside any box untouched.
    int mismatches = 0, inked = 0;
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            const vlx::u8 a = r.alpha[std::size_t(y) * r.width + x];
            const u32 got = texture->Pixel(x, y);
            inked += a != 0;
            const bool good = (got >> 24) == a && (got == 0 || (got & 0x00FFFFFFu) == 0x00FFFFFFu);
            if (!good && mismatches++ < 4)
                ADD_FAILURE() << "texel " << x << "," << y << std::hex << " got " << got << " want alpha " << int(a);
        }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(inked, 100);
    // AutoDimension sizes the unit to the texture.
    EXPECT_EQ(unit->GetDimension()[0], r.width);
    EXPECT_EQ(unit->GetDimension()[1], r.height);

    // Drawn as one quad at the position plus the text's corner.
    const vlx::s32 at[2] = {40, 50};
    unit->SetPosition(at);
    device.draws.clear();
    unit->Draw();
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].destinations[0].x, 40 + unit->TextOrigin()[0]);
    EXPECT_EQ(device.draws[0].destinations[0].y, 50 + unit->TextOrigin()[1]);
    EXPECT_EQ(device.draws[0].sources[0].right, r.width);
}

TEST_F(UnicodeTextTest, CharSizeRendersAgainAtTheNewSize)
{
    VLGUIUnicodeText* unit = MakeUnicode("size.txt", Utf16(u"Hx"));
    ASSERT_NE(TextureOf(unit), nullptr);
    const int small = TextureOf(unit)->desc.height;
    Set(unit, "CharSize~Width~Height", "32");
    factory->SetAttributeFromText(unit->GetIndex(), Attr(unit, "CharSize~Width~Height"), 1, "32", false);
    const TextRaster r = reference.Render(u"Hx", 32);
    ASSERT_NE(TextureOf(unit), nullptr);
    EXPECT_GT(TextureOf(unit)->desc.height, small);
    EXPECT_EQ(TextureOf(unit)->desc.width, r.width);
    EXPECT_EQ(TextureOf(unit)->desc.height, r.height);
    EXPECT_EQ(unit->GetDimension()[1], r.height);
}

TEST_F(UnicodeTextTest, AutoScaleStretchesAndTheWindowCuts)
{
    VLGUIUnicodeText* unit = MakeUnicode("scaled.txt", Utf16(u"Hx"));
    ASSERT_NE(TextureOf(unit), nullptr);
    const int w = TextureOf(unit)->desc.width, h = TextureOf(unit)->desc.height;
    for (int element = 0; element < 2; ++element)
        factory->SetAttributeFromText(unit->GetIndex(), Attr(unit, "AutoDimension~X~Y"), element, "false", false);
    const vlx::s32 size[2] = {2 * w, h};
    unit->SetDimension(size);
    Set(unit, "AutoScale", "true");
    device.draws.clear();
    unit->Draw();
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].scale[0], 2.0f);
    EXPECT_EQ(device.draws[0].scale[1], 1.0f);
    // A window ending 4 screen pixels into the text keeps 2 texels of it.
    const int left = unit->AbsolutePosition()[0] + unit->TextOrigin()[0];
    const vlx::s32 window[4] = {0, 0, left + 4, 1000};
    unit->SetWindow(window);
    device.draws.clear();
    unit->Draw();
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].sources[0].left, 0);
    EXPECT_EQ(device.draws[0].sources[0].right, 2);
    // A window that misses the text draws nothing.
    const vlx::s32 away[4] = {0, 0, left, 1000};
    unit->SetWindow(away);
    device.draws.clear();
    unit->Draw();
    EXPECT_TRUE(device.draws.empty());
}

// A text placed at the ends of the int range is drawn there, and a window at
// the other end cuts it all away, rather than its offsets wrapping.
TEST_F(UnicodeTextTest, ATextAtTheIntEndsIsDrawnThereAndCutByAFarWindow)
{
    VLGUIUnicodeText* unit = MakeUnicode("far.txt", Utf16(u"Hx"));
    ASSERT_NE(TextureOf(unit), nullptr);
    // The glyphs' box begins below the line's top: its offset is added.
    ASSERT_GT(unit->TextOrigin()[1], 0);
    const vlx::s32 corner[2] = {INT_MAX, INT_MAX};
    unit->SetPosition(corner);
    device.draws.clear();
    unit->Draw();
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].destinations[0].x, INT_MAX);
    EXPECT_EQ(device.draws[0].destinations[0].y, INT_MAX);
    const vlx::s32 other[2] = {INT_MIN, INT_MIN};
    unit->SetPosition(other);
    const vlx::s32 window[4] = {INT_MAX - 10, INT_MAX - 10, INT_MAX, INT_MAX};
    unit->SetWindow(window);
    device.draws.clear();
    unit->Draw();
    EXPECT_TRUE(device.draws.empty());
}

TEST_F(UnicodeTextTest, ATextureLostWithTheDeviceIsRenderedAgainAtTheNextDraw)
{
    VLGUIUnicodeText* unit = MakeUnicode("lost.txt", Utf16(u"Hx"));
    ASSERT_NE(TextureOf(unit), nullptr);
    const std::vector<vlx::u8> before = TextureOf(unit)->bytes;
    resources.UnloadResourcesOfType(0);
    // The next use makes a blank texture and flags the restore.
    RecordingTexture* blank = TextureOf(unit);
    ASSERT_NE(blank, nullptr);
    EXPECT_NE(blank->bytes, before);
    unit->Draw();
    ASSERT_NE(TextureOf(unit), nullptr);
    EXPECT_EQ(TextureOf(unit)->bytes, before);
}

TEST_F(UnicodeTextTest, UnreadableFilesAreLoggedAndShowNothing)
{
    VLGUIUnicodeText* ansi = MakeUnicode("ansi.txt", "Hello");
    EXPECT_EQ(ansi->ExternalTexture(), nullptr);
    EXPECT_EQ(log.Count(Engine("ansi.txt") + " unknown unicode text file type"), 1);

    VLGUIUnicodeText* utf8 = MakeUnicode("utf8.txt", "\xEF\xBB\xBF" "Ab\xC3\xA9");
    EXPECT_EQ(utf8->Characters(), (std::vector<u16>{0xFEFF, 'A', 'b', 0xE9}));
    EXPECT_NE(utf8->ExternalTexture(), nullptr);

    VLGUIUnicodeText* missing = Make<VLGUIUnicodeText>(unicodeClass, "M");
    Set(missing, "Font@True type font files|*.ttf", Engine("DejaVuSans.ttf"));
    Set(missing, "TextFile@Text files|*.txt", Engine("none.txt"));
    EXPECT_EQ(log.Count("Unable to open " + Engine("none.txt")), 1);
    EXPECT_EQ(missing->ExternalTexture(), nullptr);

    // Larger than the device takes.
    std::u16string wide(400, u'W');
    VLGUIUnicodeText* large = MakeUnicode("wide.txt", Utf16(wide));
    EXPECT_EQ(large->ExternalTexture(), nullptr);
    EXPECT_EQ(log.Count(Engine("wide.txt") + " unable to create text texture (text is too large ?)"), 1);
}

// A file that gives fewer bytes than its size said (it shrank meanwhile) is
// taken as far as it was read: its cut last character is dropped, rather
// than completed with a zero byte into another one (here a subscript zero).
TEST_F(UnicodeTextTest, AFileThatShrankIsTakenAsFarAsItWasRead)
{
    VLGUIUnicodeText* unit = Make<VLGUIUnicodeText>(unicodeClass, "U");
    dir.Write("shrank.txt", "\xEF\xBB\xBF" "AB\xE2\x82\xAC");
    Set(unit, "Font@True type font files|*.ttf", Engine("DejaVuSans.ttf"));
    disk.fault = FaultyDisk::ShortReads;
    Set(unit, "TextFile@Text files|*.txt", Engine("shrank.txt"));
    disk.fault = FaultyDisk::None;
    EXPECT_EQ(unit->Characters(), (std::vector<u16>{0xFEFF, 'A', 'B'}));
    VLGUIUnicodeText* whole = MakeUnicode("ab.txt", "\xEF\xBB\xBF" "AB");
    ASSERT_NE(TextureOf(unit), nullptr);
    ASSERT_NE(TextureOf(whole), nullptr);
    EXPECT_EQ(TextureOf(unit)->desc.width, TextureOf(whole)->desc.width);
}

// Glyphs cut by the unit's own size (AutoDimension off) show only their part
// inside it: the 'j' overhanging the left edge and the descenders at the
// bottom are cut, and the texture keeps the whole text's box.
TEST_F(UnicodeTextTest, TheUnitsSizeCutsTheGlyphsAtItsEdges)
{
    const std::u16string text = u"j_Hj";
    VLGUIUnicodeText* unit = MakeUnicode("cut.txt", Utf16(text));
    const TextRaster r = reference.Render(text, 16);
    const int originX = unit->TextOrigin()[0], originY = unit->TextOrigin()[1];
    ASSERT_LT(originX, 0);
    for (int element = 0; element < 2; ++element)
        factory->SetAttributeFromText(unit->GetIndex(), Attr(unit, "AutoDimension~X~Y"), element, "false", false);
    const vlx::s32 size[2] = {originX + r.width - 3, originY + r.height - 2};
    unit->SetDimension(size);
    RecordingTexture* texture = TextureOf(unit);
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->desc.width, r.width);
    ASSERT_EQ(texture->desc.height, r.height);
    int mismatches = 0, cut = 0;
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            const bool inside = x + originX >= 0 && x + originX < size[0] && y + originY < size[1];
            const vlx::u8 want = inside ? r.At(x, y) : 0;
            cut += !inside && r.At(x, y) != 0;
            if ((texture->Pixel(x, y) >> 24) != want && mismatches++ < 4)
                ADD_FAILURE() << "texel " << x << "," << y << " got " << (texture->Pixel(x, y) >> 24) << " want "
                              << int(want);
        }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(cut, 10);
}

// A text whose glyph has no pixels (a no-break space) is a text of no size:
// it gets no texture, shows nothing and measures 0 x 0, and nothing is
// logged, since no texture was refused. A texture that refuses its lock is
// left untouched, the unit still taking the text's size.
TEST_F(UnicodeTextTest, ATextOfBlankGlyphsShowsNothingAndALockRefusedWritesNothing)
{
    VLGUIUnicodeText* unit = MakeUnicode("blank.txt", Utf16(u"HH"));
    ASSERT_GT(unit->GetDimension()[0], 0);
    dir.Write("blank.txt", Utf16(u"\u00A0"));
    unit->UpdateText();
    EXPECT_EQ(unit->Characters(), std::vector<u16>{0xA0});
    EXPECT_EQ(unit->ExternalTexture(), nullptr);
    EXPECT_EQ(unit->GetDimension()[0], 0);
    EXPECT_EQ(unit->GetDimension()[1], 0);
    EXPECT_EQ(log.Count(Engine("blank.txt")), 0);
    device.draws.clear();
    unit->Draw();
    EXPECT_TRUE(device.draws.empty());

    device.refuseLocks = true;
    VLGUIUnicodeText* unlocked = MakeUnicode("unlocked.txt", Utf16(u"Hx"));
    device.refuseLocks = false;
    RecordingTexture* texture = TextureOf(unlocked);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->Pixel(0, 0), 0xCDCDCDCDu);
    EXPECT_EQ(unlocked->GetDimension()[0], texture->desc.width);
}

// A negative CharSize reaches FreeType as the unsigned size it stands for,
// FreeType's largest: it makes no glyph objects that large, so the glyphs
// have no box but keep their advance, the text has no height, and nothing is
// shown or logged.
TEST_F(UnicodeTextTest, ANegativeCharSizeShowsNothing)
{
    VLGUIUnicodeText* unit = MakeUnicode("negative.txt", Utf16(u"HH"));
    ASSERT_NE(unit->ExternalTexture(), nullptr);
    for (int element = 0; element < 2; ++element)
        factory->SetAttributeFromText(unit->GetIndex(), Attr(unit, "CharSize~Width~Height"), element, "-16", false);
    EXPECT_EQ(unit->ExternalTexture(), nullptr);
    EXPECT_EQ(log.Count(Engine("negative.txt")), 0);
    vlx::VLGUIGlyph glyph;
    unit->GetGlyph(0, 1, &glyph);
    EXPECT_GT(glyph.advance, 16);
    EXPECT_EQ(glyph.right, glyph.left - 1);
}

// A file beyond the size limit is refused before a byte of it is read or a
// glyph of it is measured; one at the limit is read.
TEST_F(UnicodeTextTest, HugeFilesAreRefusedBeforeTheyAreRead)
{
    const std::string tooLarge = " unable to create text texture (text is too large ?)";
    const std::size_t limit = VLGUIUnicodeText::kMaxTextFileBytes;
    const struct {
        const char* name;
        std::size_t bytes;
    } cases[] = {{"over.txt", limit + 2}, {"huge.txt", 50u * 1024 * 1024}};
    for (const auto& c : cases) {
        std::string text(c.bytes, 'i');
        for (std::size_t i = 3; i < text.size(); i += 2) text[i] = '\0';
        text[0] = '\xFF';
        text[1] = '\xFE';
        VLGUIUnicodeText* unit = MakeUnicode(c.name, text);
        EXPECT_EQ(unit->ExternalTexture(), nullptr) << c.name;
        EXPECT_TRUE(unit->Characters().empty()) << c.name;
        EXPECT_EQ(log.Count(Engine(c.name) + tooLarge), 1) << c.name;
    }
    // At the limit the bytes are read, and here refused for what they hold.
    MakeUnicode("limit.txt", std::string(limit, 'x'));
    EXPECT_EQ(log.Count(Engine("limit.txt") + tooLarge), 0);
    EXPECT_EQ(log.Count(Engine("limit.txt") + " unknown unicode text file type"), 1);
}

TEST_F(UnicodeTextTest, FontsAreSharedResourcesAndBadFilesAreRefused)
{
    vlx::VLGUITtfFont* a = nullptr;
    vlx::VLGUITtfFont* b = nullptr;
    ASSERT_EQ(gui.GetFont(Engine("DejaVuSans.ttf"), &a), 0);
    ASSERT_EQ(gui.GetFont(Engine("DejaVuSans.ttf"), &b), 0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->RefCount(), 2);
    EXPECT_EQ(a->GetType(), 3);
    a->Release();
    b->Release();

    vlx::VLGUITtfFont* none = nullptr;
    EXPECT_EQ(gui.GetFont(Engine("missing.ttf"), &none), 1);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(log.Count("Unable to open " + Lower(Engine("missing.ttf"))), 1);
    dir.Write("bad.ttf", "this is not a font");
    EXPECT_EQ(gui.GetFont(Engine("bad.ttf"), &none), 1);
    EXPECT_EQ(log.Count("Error while loading " + Lower(Engine("bad.ttf"))), 1);
}

// A font file that opens but does not read is refused as a file that is no
// font: FreeType finds no face in the bytes it did not get.
TEST_F(UnicodeTextTest, AFontFileThatDoesNotReadIsNoFont)
{
    class UnreadableFile : public vlx::IVLDataResourceReader {
    public:
        int QueryInterface(const vlx::u64* id, void** out) override
        {
            if (vlx::AnswerInterface<vlx::IVLDataResourceReader>(id, out, this)) return 0;
            *out = nullptr;
            return 2;
        }
        int Open(const std::string&, vlx::VLReaderHandle* out) override
        {
            *out = this;
            return 0;
        }
        int Close(vlx::VLReaderHandle) override { return 0; }
        int Read(vlx::VLReaderHandle, void*, vlx::u32) override { return 1; }
        bool AcceptsExtension(const std::string&) override { return true; }
        vlx::u32 GetSize(vlx::VLReaderHandle) override { return 64; }
    } reader;
    vlx::IVLResource* font = nullptr;
    bool managed = false;
    vlx::u32 size = 0;
    EXPECT_EQ(gui.Produce("C:\\fonts\\cut.ttf", &reader, &font, &managed, &size), 1);
    EXPECT_EQ(font, nullptr);
    EXPECT_EQ(log.Count("Error while loading C:\\fonts\\cut.ttf"), 1);
    EXPECT_EQ(log.Count("Unable to open C:\\fonts\\cut.ttf"), 0);
}

// A path the cache holds as a font is no texture, and one it holds as a
// texture is no font: each loader refuses the other's resource.
TEST_F(UnicodeTextTest, APathHeldAsOneKindOfResourceDoesNotLoadAsTheOther)
{
    vlx::VLGUITtfFont* font = nullptr;
    const std::string fontPath = Engine("DejaVuSans.ttf");
    ASSERT_EQ(gui.GetFont(fontPath, &font), 0);
    vlx::IVLResourceTexture* texture = nullptr;
    EXPECT_EQ(graphic.LoadTexture(fontPath.c_str(), nullptr, &texture, false), 1);
    EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(font->RefCount(), 1);
    font->Release();

    const std::string image = WriteImage("page.tga", Filled(4, 4, 0xFFFFFFFFu));
    ASSERT_EQ(graphic.LoadTexture(image.c_str(), nullptr, &texture, false), 0);
    vlx::VLGUITtfFont* none = nullptr;
    EXPECT_EQ(gui.GetFont(image, &none), 1);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(texture->AddRef(), 2);
    texture->Release();
    texture->Release();
}

// A font released after the manager's last stage still has its library.
TEST_F(UnicodeTextTest, AFontOutlivesTheManager)
{
    vlx::VLGUITtfFont* font = nullptr;
    ASSERT_EQ(gui.GetFont(Engine("DejaVuSans.ttf"), &font), 0);
    gui.Release(3);
    EXPECT_EQ(FT_Set_Pixel_Sizes(font->Face(), 12, 12), 0);
    font->Release();
}

} // namespace
