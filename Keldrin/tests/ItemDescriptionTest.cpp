// Item descriptions, valid and broken, read into quads or refused with the reason.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "KdItemDescription.h"

namespace keldrintest {

using vlx::KdItemDescription;
using vlx::KdItemQuad;

namespace {

KdItemDescription Parse(const std::string& body)
{
    KdItemDescription description;
    description.Parse(("<Item>" + body + "</Item>").c_str());
    return description;
}

void ExpectRect(const KdItemQuad& quad, float x1, float y1, float x2, float y2)
{
    EXPECT_NEAR(quad.x1, x1, 1e-6f);
    EXPECT_NEAR(quad.y1, y1, 1e-6f);
    EXPECT_NEAR(quad.x2, x2, 1e-6f);
    EXPECT_NEAR(quad.y2, y2, 1e-6f);
}

} // namespace

TEST(ItemDescription, ElementsBecomeQuadsOrAreRefusedWithTheirReason)
{
    const struct {
        const char* body;
        int quads;       // quads made
        const char* why; // the one refusal, or empty
    } cases[] = {
        {R"(<Image faceindex="2" Path="bg\f2.tga"/>)", 1, ""},
        {R"(<Image faceindex="2"/>)", 0, "Image needs a Path"},
        {R"(<ImageList><Frame Path="a.tga" nbframe="0"/></ImageList>)", 0, "ImageList needs a faceindex from 0 to 5"},
        {R"(<SimpleArea faceindex="6"/>)", 0, "SimpleArea needs a faceindex from 0 to 5"},
        {R"(<SimpleArea faceindex="-1"/>)", 0, "SimpleArea needs a faceindex from 0 to 5"},
        // Numbers are read from their leading digits; text that is no number reads 0.
        {R"(<SimpleArea faceindex="face"/>)", 1, ""},
        {R"(<SimpleArea faceindex="3rd"/>)", 1, ""},
        {R"(<Bink faceindex="1"><Coord x="0" y="0" width="8" height="8"/></Bink>)", 0, "Bink needs a Path"},
        {R"(<ImageList faceindex="0"><Frame Path="a.tga"/></ImageList>)", 0, "Frame needs Path and nbframe"},
        {R"(<ImageList faceindex="0"><Frame nbframe="1"/></ImageList>)", 0, "Frame needs Path and nbframe"},
        {R"(<ImageList faceindex="0"><Frame Path="a.tga" nbframe="-1"/></ImageList>)", 0,
         "Frame nbframe out of range: -1"},
        {R"(<ImageList faceindex="0"><Frame Path="a.tga" nbframe="2000000000"/></ImageList>)", 0,
         "Frame nbframe out of range: 2000000000"},
        // Names are compared exactly; other elements and attributes are passed over.
        {R"(<image faceindex="0" Path="a.tga"/><Sound faceindex="0"/><SimpleArea faceindex="0" colour="red"/>)", 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const KdItemDescription d = Parse(c.body);
        EXPECT_EQ(static_cast<int>(d.quads.size()), c.quads);
        EXPECT_EQ(d.refusals, std::string(c.why).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.why});
    }
}

TEST(ItemDescription, TextThatIsNoDocumentIsRefusedWhole)
{
    for (const char* text : {"", "no markup at all", "<?xml version=\"1.0\"?>", "<!-- only a comment -->"}) {
        SCOPED_TRACE(text);
        KdItemDescription d;
        EXPECT_FALSE(d.Parse(text));
        EXPECT_TRUE(d.quads.empty());
        ASSERT_EQ(d.refusals.size(), 1u);
        EXPECT_EQ(d.refusals[0].rfind("not an item description: ", 0), 0u) << d.refusals[0];
    }
    // Cut or mismatched markup keeps what was read before the damage: no quad here.
    for (const char* text : {"<Item><Image faceindex=\"0\" Path=\"a\"", "<Item></Other>", "<Item><SimpleArea faceindex="}) {
        SCOPED_TRACE(text);
        KdItemDescription d;
        d.Parse(text);
        EXPECT_TRUE(d.quads.empty());
    }
    KdItemDescription empty;
    EXPECT_TRUE(empty.Parse("<AnyRoot/>"));
    EXPECT_TRUE(empty.quads.empty());
}

// A file's text ends at its first zero byte, also where the byte cuts a UTF-8
// character short: what follows it in memory is never read.
TEST(ItemDescription, TextEndsAtItsFirstZeroByteEvenInsideACharacter)
{
    const std::string declaration = "<?xml version=\"1.0\"?><Item>";
    const std::string beyond = R"(<Pos3D x="1" y="2" z="3"/></Item>)";
    // Lead bytes of two, three and four byte characters, each cut by the zero
    // byte; the filler puts the bytes beyond where a whole character would end.
    for (const std::string& cut : {std::string("\xC3\0", 2), std::string("\xE2\0x", 3), std::string("\xF0\0xx", 4)}) {
        SCOPED_TRACE(static_cast<int>(cut.size()));
        const std::string text = declaration + cut + beyond;
        KdItemDescription d;
        d.Parse(text.c_str());
        EXPECT_FALSE(d.hasPosition);
    }
}

TEST(ItemDescription, QuadsLieInFaceSpace)
{
    const KdItemDescription d = Parse(R"(
        <Image faceindex="4" Path="full.tga"><Coord x="0" y="0" width="8" height="8"/></Image>
        <SimpleArea faceindex="1"><Coord x="0" y="0" width="512" height="256"/><Desc name="door" type="exit"/></SimpleArea>
        <SimpleArea faceindex="5"><Coord x="0" y="0" width="512"/></SimpleArea>
        <Bink faceindex="3" Path="m.mkv"><Coord x="256" y="512" width="256" height="512"/><Desc name="tv"/></Bink>)");
    ASSERT_EQ(d.quads.size(), 4u);
    // An Image covers its face and a little more, whatever its children say.
    EXPECT_EQ(d.quads[0].type, vlx::KD_RECORD_IMAGE);
    EXPECT_EQ(d.quads[0].face, 4);
    ExpectRect(d.quads[0], -1.003f, -1.003f, 1.003f, 1.003f);
    // The top quarter of the left half: y counts downwards in pixels, upwards on the face.
    EXPECT_EQ(d.quads[1].type, vlx::KD_RECORD_SIMPLE_AREA);
    ExpectRect(d.quads[1], -1.0f, 0.5f, 0.0f, 1.0f);
    EXPECT_EQ(d.quads[1].name, "door");
    EXPECT_EQ(d.quads[1].kind, "exit");
    // A Coord without all four values leaves the whole face.
    ExpectRect(d.quads[2], -1.0f, -1.0f, 1.0f, 1.0f);
    EXPECT_EQ(d.quads[3].type, vlx::KD_RECORD_BINK);
    EXPECT_EQ(d.quads[3].face, 3);
    ExpectRect(d.quads[3], -0.5f, -1.0f, 0.0f, 0.0f);
    EXPECT_EQ(d.quads[3].paths, std::vector<std::string>{"m.mkv"});
    EXPECT_EQ(d.quads[3].name, "tv");
    EXPECT_EQ(d.quads[3].kind, "");
}

TEST(ItemDescription, FramesBuildTheFrameMap)
{
    const KdItemDescription d = Parse(R"(
        <ImageList faceindex="0">
          <Frame Path="f0.tga" nbframe="0"/><Frame Path="f2.tga" nbframe="2"/><Frame Path="f5.tga" nbframe="5"/>
        </ImageList>
        <ImageList faceindex="0">
          <Frame Path="f0.tga" nbframe="0"/><Frame Path="f2.tga" nbframe="2"/><Frame Path="f5.tga" nbframe="5"/>
          <Frame Path="f1.tga" nbframe="1"/>
        </ImageList>)");
    ASSERT_EQ(d.quads.size(), 2u);
    EXPECT_EQ(d.quads[0].frameMap, (std::vector<int>{0, -1, 1, -1, -1, 2}));
    EXPECT_EQ(d.quads[0].paths, (std::vector<std::string>{"f0.tga", "f2.tga", "f5.tga"}));
    // A lower frame number cuts the map back.
    EXPECT_EQ(d.quads[1].frameMap, (std::vector<int>{0, 3}));
    EXPECT_EQ(d.quads[1].paths.size(), 4u);
}

TEST(ItemDescription, PositionAndGlobalValuesOnlyWhenGiven)
{
    const struct {
        const char* body;
        bool position;
        bool size;
        bool layer;
    } cases[] = {
        {R"(<Pos3D x="1" y="2" z="3"/>)", true, false, false},
        {R"(<Pos3D x="1" y="2"/>)", false, false, false},
        {R"(<Global layer="3"/>)", false, false, true},
        {R"(<Global SizeFactor="2.5"/>)", false, true, false},
        {R"(<Global SizeFactor="0.5" layer="-2"/>)", false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const KdItemDescription d = Parse(c.body);
        EXPECT_EQ(d.hasPosition, c.position);
        EXPECT_EQ(d.hasSizeFactor, c.size);
        EXPECT_EQ(d.hasLayer, c.layer);
        EXPECT_TRUE(d.quads.empty());
    }
    const KdItemDescription d = Parse(R"(<Pos3D x="1.5" y="-2" z="3e1"/><Global SizeFactor="2.5x" layer="7"/>)");
    EXPECT_FLOAT_EQ(d.position.x, 1.5f);
    EXPECT_FLOAT_EQ(d.position.y, -2.0f);
    EXPECT_FLOAT_EQ(d.position.z, 30.0f);
    EXPECT_FLOAT_EQ(d.sizeFactor, 2.5f);
    EXPECT_EQ(d.layer, 7);
}

namespace {

std::string Repeat(const std::string& text, std::size_t count)
{
    std::string out;
    out.reserve(text.size() * count);
    for (std::size_t i = 0; i < count; ++i) out += text;
    return out;
}

// One SimpleArea with `count` attributes beside its faceindex.
std::string AreaWithAttributes(std::size_t count)
{
    std::string area = "<SimpleArea faceindex=\"0\"";
    for (std::size_t i = 1; i < count; ++i) area += " a" + std::to_string(i) + "=\"1\"";
    return area + "/>";
}

} // namespace

TEST(ItemDescription, DeepNestingAndAttributeFloodsAreRefusedBeforeParsing)
{
    const struct {
        const char* name;
        std::string text;
        const char* why; // the one refusal, or empty when the quad is read
    } cases[] = {
        {"256 levels", "<Item><SimpleArea faceindex=\"0\"/>" + Repeat("<a>", 255) + Repeat("</a>", 255) + "</Item>", ""},
        {"257 levels", "<Item>" + Repeat("<a>", 256) + Repeat("</a>", 256) + "</Item>",
         "not an item description: elements nest deeper than 256 levels"},
        // Deep enough to overflow the stack of a parser that recursed into it.
        {"1,000,000 levels unclosed", Repeat("<a>", 1000000),
         "not an item description: elements nest deeper than 256 levels"},
        {"1,024 attributes", "<Item>" + AreaWithAttributes(1024) + "</Item>", ""},
        {"1,025 attributes", "<Item>" + AreaWithAttributes(1025) + "</Item>",
         "not an item description: an element holds more than 1024 attributes"},
        // Markup inside comments and quoted values is no element.
        {"hidden markup", "<Item><!--" + Repeat("<a>", 300) + "--><SimpleArea faceindex=\"0\" d=\"" +
                              Repeat("<b x='1'>", 300) + "\"/></Item>",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KdItemDescription d;
        const bool read = d.Parse(c.text.c_str());
        EXPECT_EQ(read, std::string(c.why).empty());
        EXPECT_EQ(d.quads.size(), read ? 1u : 0u);
        EXPECT_EQ(d.refusals, read ? std::vector<std::string>{} : std::vector<std::string>{c.why});
    }
}

TEST(ItemDescription, ADescriptionHoldsABoundedNumberOfQuadsAndPictures)
{
    const std::string overQuads =
        "<SimpleArea faceindex=\"1\"/>" + Repeat("<Image faceindex=\"0\" Path=\"p.tga\"/>", 1100);
    // Three lists of 1,500 frames: the third would bring the pictures past 4,096.
    std::string list = "<ImageList faceindex=\"2\">";
    for (int i = 0; i < 1500; ++i)
        list += "<Frame Path=\"f" + std::to_string(i) + ".tga\" nbframe=\"" + std::to_string(i) + "\"/>";
    list += "</ImageList>";
    const struct {
        const char* name;
        std::string body;
        std::size_t quads;
        std::size_t pictures;
    } cases[] = {
        {"quads", overQuads, KdItemDescription::kMaxQuads, KdItemDescription::kMaxQuads - 1},
        {"pictures", Repeat(list, 3) + "<SimpleArea faceindex=\"1\"/>", 2, 3000},
        // Each map within its own bound, but not all of them together.
        {"frames",
         "<SimpleArea faceindex=\"1\"/>" +
             Repeat("<ImageList faceindex=\"2\"><Frame Path=\"f.tga\" nbframe=\"60000\"/></ImageList>", 3),
         2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const KdItemDescription d = Parse(c.body);
        EXPECT_EQ(d.quads.size(), c.quads);

        std::size_t pictures = 0;
        for (const KdItemQuad& quad : d.quads) pictures += quad.paths.size();
        EXPECT_EQ(pictures, c.pictures);
        EXPECT_EQ(d.refusals, std::vector<std::string>{"more than 1024 quads, 4096 pictures or 100000 frames: the "
                                                       "rest of the description is passed over"});
    }
}

} // namespace keldrintest
