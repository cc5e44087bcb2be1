/*
 * Drives VLAttributeManipulator one attribute type at a time through Value, which fills an
 * SAttributeEntry, makes its manipulator and owns a value from CreateValue until FreeClone. The
 * tests read and write single elements as text, check the in-memory size written into the entry,
 * pack values and read them back, and feed Unpack truncated or oversized input. Unpack's last
 * argument chooses between comparing the bytes with the value, answering whether they match, and
 * storing them; the tests compare, store, then compare again. Unit references pack with the
 * target's uid and index, and units made at run time are left out of unit arrays.
 */
#include <cmath>
#include <cstring>
#include "UnitsFixture.h"
#include "vlx/VL2DTempl.h"

namespace {

using namespace vlxtest;
using vlx::SAttributeEntry;
using vlx::VLAttributeManipulator;
using vlx::VLByteReader;
using vlx::VLByteWriter;

// One value of one attribute type, made and freed by its manipulator.
class Value {
public:
    // After construction entry.valueSize holds the value's size in memory, which several tests
    // check.
    Value(vlx::AttributeType type, vlx::u32 count = 1, vlx::s32 unitIndex = -1)
    {
        entry.type = type;
        entry.count = count;
        entry.uid = 0xABC;
        m = VLAttributeManipulator::Make(unitIndex, &entry);
        m->Init();
        data = m->CreateValue();
    }
    ~Value() { m->FreeClone(data); }
    // The text starts as "unchanged" and stays so when GetElement gives no element or
    // ElementToText writes nothing, the marker tests compare against.
    std::string Text(int element = 0)
    {
        std::string text = "unchanged";
        const vlx::u8* cursor = static_cast<const vlx::u8*>(m->GetElement(data, element));
        if (cursor) m->ElementToText(&text, &cursor, element);
        return text;
    }
    void Read(const std::string& text, int element = 0) { m->ElementFromText(data, text, element); }
    // Also checks that GetPackedSize agrees with the bytes Pack wrote.
    std::vector<vlx::u8> Pack()
    {
        VLByteWriter out;
        m->Pack(data, &out);
        EXPECT_EQ(out.Size(), m->GetPackedSize(data));
        return out.Bytes();
    }
    // The caller must name the type the manipulator stores, std::vector<VLPos2D> for a point array
    // for instance.
    template <class T>
    T& As()
    {
        return *static_cast<T*>(data);
    }

    SAttributeEntry entry;
    std::unique_ptr<VLAttributeManipulator> m;
    void* data = nullptr;
};

class AttributeTypesTest : public UnitsFixture {};

TEST_F(AttributeTypesTest, TextFormsOfEveryType)
{
    const struct {
        vlx::AttributeType type;
        int element;
        const char* in;
        const char* out;
    } cases[] = {
        {vlx::ATTRIBUTE_U32, 0, "42", "42"},
        {vlx::ATTRIBUTE_U32, 0, "  -1", "4294967295"},
        {vlx::ATTRIBUTE_U32, 0, "4294967297", "1"},
        {vlx::ATTRIBUTE_U32, 0, "abc", "0"},
        {vlx::ATTRIBUTE_S32, 0, "-5", "-5"},
        {vlx::ATTRIBUTE_S32, 0, "4294967295", "-1"},
        {vlx::ATTRIBUTE_ENUM, 0, "+3", "3"},
        {vlx::ATTRIBUTE_COLOR, 0, "FF00ff80", "ff00ff80"},
        {vlx::ATTRIBUTE_COLOR, 0, "zz", "00000000"},
        {vlx::ATTRIBUTE_COLOR, 0, "123456789", "23456789"},
        {vlx::ATTRIBUTE_F32, 0, "1.5", "1.5"},
        {vlx::ATTRIBUTE_F32, 0, "0.333333333", "0.333333"},
        {vlx::ATTRIBUTE_F32, 0, "x", "0"},
        {vlx::ATTRIBUTE_F32_ROTATION, 0, "180", "180"},
        {vlx::ATTRIBUTE_BOOLEAN, 0, "TRUE", "true"},
        {vlx::ATTRIBUTE_BOOLEAN, 0, "1", "false"},
        {vlx::ATTRIBUTE_FLAGS, 2, "yes", "true"},
        {vlx::ATTRIBUTE_FLAGS, 0, "0", "true"},
        {vlx::ATTRIBUTE_FLAGS, 31, "false", "false"},
        {vlx::ATTRIBUTE_STRING, 0, "hello world", "hello world"},
        {vlx::ATTRIBUTE_PATH, 0, "a\\b.lua", "a\\b.lua"},
        {vlx::ATTRIBUTE_PATHS, 0, "a;b", "a;b"},
        {vlx::ATTRIBUTE_UNIT, 0, "", "4294967295"},
        {vlx::ATTRIBUTE_UNIT, 0, "4294967295", "4294967295"},
        {vlx::ATTRIBUTE_UNIT, 0, "3", "3"},
        {vlx::ATTRIBUTE_ARRAY_UNIT, 0, "3|7", "3|7"},
        {vlx::ATTRIBUTE_ARRAY_UNIT, 0, "3|7|", "3|7|0"},
        {vlx::ATTRIBUTE_ARRAY_UNIT, 0, "", ""},
        {vlx::ATTRIBUTE_ARRAY_STRING, 0, "a||b|", "a||b"},
        {vlx::ATTRIBUTE_ARRAY_STRING, 0, "", ""},
        {vlx::ATTRIBUTE_DATA, 0, "ff", "unchanged"},
        {vlx::ATTRIBUTE_ARRAY_VLPOS2D, 0, "1|2", "unchanged"},
    };
    // Examples: U32 "-1" wraps to 4294967295 and "4294967297" (2^32 + 1) to 1; a colour keeps the
    // last eight hex digits of "123456789"; a boolean takes "TRUE" but not "1", while a flag is
    // set by "yes" and even "0"; a unit array's trailing empty element reads 0, a string array's
    // is dropped; data and point arrays have no text form.
    for (const auto& c : cases) {
        Value v(c.type, 1);
        v.Read(c.in, c.element);
        EXPECT_EQ(v.Text(c.element), c.out) << "type " << c.type << " text '" << c.in << "'";
    }
}

TEST_F(AttributeTypesTest, RotationsAreShownInDegrees)
{
    // Stored in radians, shown in degrees: 1.5707964 reads 90, and 180 written to element 2 stores
    // π; three floats take 12 bytes.
    Value v(vlx::ATTRIBUTE_F32_ROTATION, 3);
    v.As<float>() = 1.5707964f;
    EXPECT_EQ(v.Text(0), "90");
    v.Read("180", 2);
    EXPECT_FLOAT_EQ((&v.As<float>())[2], 3.1415927f);
    EXPECT_EQ(v.entry.valueSize, 12u);
}

TEST_F(AttributeTypesTest, FlagsAddressBitsOfOneWord)
{
    Value v(vlx::ATTRIBUTE_FLAGS, 6);
    EXPECT_EQ(v.entry.valueSize, 4u);
    // Six flags share one 32-bit word. From 0x4: bit 2 reads true, bit 0 false; "0" at 0 gives
    // 0x5, "false" at 2 gives 0x1, and element 40, past the word, leaves 0x1.
    v.As<vlx::u32>() = 0x4;
    EXPECT_EQ(v.Text(2), "true");
    EXPECT_EQ(v.Text(0), "false");
    v.Read("0", 0);
    EXPECT_EQ(v.As<vlx::u32>(), 0x5u);
    v.Read("false", 2);
    EXPECT_EQ(v.As<vlx::u32>(), 0x1u);
    v.Read("true", 40);
    EXPECT_EQ(v.As<vlx::u32>(), 0x1u);
}

// An element past the value's own (a name listing more elements than the
// attribute holds) is neither read nor written.
TEST_F(AttributeTypesTest, ElementsOutsideTheValueAreNeitherReadNorWritten)
{
    const struct {
        vlx::AttributeType type;
        vlx::u32 count;
        int element;
        const char* text;
    } cases[] = {
        {vlx::ATTRIBUTE_U32, 2, 2, "5"},          {vlx::ATTRIBUTE_S32, 1, -1, "5"},
        {vlx::ATTRIBUTE_F32, 3, 3, "1.5"},        {vlx::ATTRIBUTE_F32_ROTATION, 1, 1, "90"},
        {vlx::ATTRIBUTE_COLOR, 1, 1, "ff00ff00"}, {vlx::ATTRIBUTE_ENUM, 1, 4, "2"},
        {vlx::ATTRIBUTE_BOOLEAN, 2, 2, "true"},   {vlx::ATTRIBUTE_UNIT, 1, 1, "0"},
        {vlx::ATTRIBUTE_DATA, 8, 1, ""},
    };
    // Each element is one past the value's last, or -1; the packed bytes before and after the
    // attempts must be identical.
    for (const auto& c : cases) {
        Value v(c.type, c.count);
        const std::vector<vlx::u8> before = v.Pack();
        v.Read(c.text, c.element);
        EXPECT_EQ(v.Text(c.element), "unchanged") << c.type;
        // Bytes that change any element they land in; no reference for units.
        const vlx::u32 bits = c.type == vlx::ATTRIBUTE_UNIT ? 0u : 0x01010101u;
        const vlx::u32 source[2] = {bits, bits};
        v.m->SetElement(v.data, c.element, source);
        EXPECT_EQ(v.Pack(), before) << c.type;
    }
}

TEST_F(AttributeTypesTest, ValueSizesFollowTheElementsInMemory)
{
    const struct {
        vlx::AttributeType type;
        vlx::u32 count;
        vlx::u32 size;
    } cases[] = {
        {vlx::ATTRIBUTE_U32, 3, 12},     {vlx::ATTRIBUTE_BOOLEAN, 2, 2},
        {vlx::ATTRIBUTE_DATA, 8, 8},     {vlx::ATTRIBUTE_UNIT, 2, 2 * sizeof(void*)},
        {vlx::ATTRIBUTE_FLAGS, 6, 4},    {vlx::ATTRIBUTE_STRING, 1, sizeof(std::string)},
    };
    // Booleans take a byte each, units a pointer each, DATA one byte per count, and flags one word
    // whatever their count.
    for (const auto& c : cases) EXPECT_EQ(Value(c.type, c.count).entry.valueSize, c.size) << c.type;
}

TEST_F(AttributeTypesTest, PackedFormsRoundTripAndCompare)
{
    const struct {
        vlx::AttributeType type;
        const char* text;
        size_t packedSize;
    } cases[] = {
        {vlx::ATTRIBUTE_U32, "7", 4},           {vlx::ATTRIBUTE_S32, "-7", 4},
        {vlx::ATTRIBUTE_F32, "2.5", 4},         {vlx::ATTRIBUTE_COLOR, "80ff00ff", 4},
        {vlx::ATTRIBUTE_ENUM, "2", 4},          {vlx::ATTRIBUTE_F32_ROTATION, "45", 4},
        {vlx::ATTRIBUTE_BOOLEAN, "true", 1},    {vlx::ATTRIBUTE_FLAGS, "true", 4},
        {vlx::ATTRIBUTE_STRING, "", 4},         {vlx::ATTRIBUTE_STRING, "hello", 12},
        {vlx::ATTRIBUTE_STRING, "a text past the short form", 32},
        {vlx::ATTRIBUTE_PATH, "abcd", 8},       {vlx::ATTRIBUTE_PATHS, "abcdefgh", 12},
        {vlx::ATTRIBUTE_ARRAY_STRING, "a|bcdef", 4 + 8 + 12},
    };
    // The sizes fit a 4-byte length followed by the text padded to a multiple of 4: "" gives 4,
    // "hello" 4 + 8, the 26-character text 4 + 28; a string array adds a 4-byte count, so
    // "a|bcdef" is 4 + 8 + 12.
    for (const auto& c : cases) {
        Value source(c.type);
        source.Read(c.text);
        const std::vector<vlx::u8> packed = source.Pack();
        EXPECT_EQ(packed.size(), c.packedSize) << c.type << " " << c.text;
        Value target(c.type);
        VLByteReader probe(packed.data(), packed.size());
        vlx::u32 size = 0;
        // GetPackedSizeAt reads the size from the bytes alone, the size a reader needs to step
        // over a value.
        EXPECT_TRUE(target.m->GetPackedSizeAt(probe, &size));
        EXPECT_EQ(size, packed.size());
        VLByteReader compare(packed.data(), packed.size());
        // The target still holds its default, so the compare answers true only when the source
        // text equals it, as for the empty string.
        const bool wasEqual = target.m->Unpack(target.data, &compare, true);
        EXPECT_EQ(wasEqual, target.Text() == source.Text());
        VLByteReader in(packed.data(), packed.size());
        target.m->Unpack(target.data, &in, false);
        EXPECT_FALSE(in.Failed());
        EXPECT_EQ(in.Remaining(), 0u);
        EXPECT_EQ(target.Text(), source.Text()) << c.type;
        VLByteReader again(packed.data(), packed.size());
        // Once stored, the same bytes compare equal.
        EXPECT_TRUE(target.m->Unpack(target.data, &again, true));
    }
}

TEST_F(AttributeTypesTest, PackedValuesThatDoNotFitChangeNothing)
{
    const struct {
        vlx::AttributeType type;
        std::string bytes;
    } cases[] = {
        {vlx::ATTRIBUTE_STRING, Le32(100) + "abc"},
        {vlx::ATTRIBUTE_STRING, Le32(0xFFFFFFFF)},
        {vlx::ATTRIBUTE_ARRAY_UNIT, Le32(0x10000000) + std::string(16, '\0')},
        {vlx::ATTRIBUTE_ARRAY_VLPOS2D, Le32(3) + std::string(16, '\0')},
        {vlx::ATTRIBUTE_ARRAY_STRING, Le32(2) + Le32(1) + "x\0\0\0" + Le32(9)},
        {vlx::ATTRIBUTE_ARRAY_STRING, Le32(1) + Le32(0xFFFFFFFD)},
        {vlx::ATTRIBUTE_U32, "ab"},
        {vlx::ATTRIBUTE_UNIT, std::string(15, '\0')},
    };
    // Each case claims more than it holds: 100 string bytes with 3 present, 0x10000000 unit
    // entries in 16 bytes, 3 points where one takes 8 bytes, a second string running past the end,
    // two bytes for a U32, 15 of a unit reference's 16. The reader must fail, the value keep its
    // text and no size that fits be reported.
    for (const auto& c : cases) {
        Value v(c.type);
        const std::string before = v.Text();
        VLByteReader in(c.bytes.data(), c.bytes.size());
        v.m->Unpack(v.data, &in, false);
        EXPECT_TRUE(in.Failed()) << c.type;
        EXPECT_EQ(v.Text(), before) << c.type;
        vlx::u32 size = 0;
        VLByteReader probe(c.bytes.data(), c.bytes.size());
        EXPECT_FALSE(v.m->GetPackedSizeAt(probe, &size) && size <= c.bytes.size()) << c.type;
    }
    // A value a file declares with an element count whose bytes pass 4 GiB
    // has no size to be stepped over by, rather than a wrapped one.
    const std::string eight(8, '\0');
    VLByteReader probe(eight.data(), eight.size());
    vlx::u32 size = 0;
    // 0x40000001 elements of 4 bytes make 0x100000004 bytes, which would wrap to 4 in 32 bits; no
    // size is given.
    EXPECT_FALSE(VLAttributeManipulator::PackedSizeOf(vlx::ATTRIBUTE_U32, 0x40000001u, probe, &size));
}

TEST_F(AttributeTypesTest, StoredBooleanBytesReadAsTrueOrFalse)
{
    Value v(vlx::ATTRIBUTE_BOOLEAN);
    const vlx::u8 stored = 7;
    VLByteReader in(&stored, 1);
    // A stored 7 reads as true and packs back as 1.
    v.m->Unpack(v.data, &in, false);
    EXPECT_EQ(v.Text(), "true");
    EXPECT_EQ(v.Pack(), (std::vector<vlx::u8>{1}));
}

// Values of many elements are made valid off the stack: they round-trip and
// compare as the small ones do.
TEST_F(AttributeTypesTest, ValuesOfManyElementsRoundTripAndAreMadeValid)
{
    Value source(vlx::ATTRIBUTE_U32, 20);
    for (int e = 0; e < 20; ++e) source.Read(std::to_string(3 * e + 1), e);
    const std::vector<vlx::u8> packed = source.Pack();
    Value target(vlx::ATTRIBUTE_U32, 20);
    VLByteReader compare(packed.data(), packed.size());
    // Twenty values 1, 4, ..., 58 differ from the target's fresh value, so the first compare is
    // false.
    EXPECT_FALSE(target.m->Unpack(target.data, &compare, true));
    VLByteReader in(packed.data(), packed.size());
    target.m->Unpack(target.data, &in, false);
    EXPECT_EQ(in.Remaining(), 0u);
    for (int e = 0; e < 20; ++e) EXPECT_EQ(target.Text(e), source.Text(e)) << e;
    VLByteReader again(packed.data(), packed.size());
    EXPECT_TRUE(target.m->Unpack(target.data, &again, true));

    Value flags(vlx::ATTRIBUTE_BOOLEAN, 70);
    std::vector<vlx::u8> stored(70, 7);
    stored[3] = 0;
    VLByteReader bytes(stored.data(), stored.size());
    // Seventy stored 7s with a 0 at place 3 read as true and false and pack back as 1s with the 0
    // kept.
    flags.m->Unpack(flags.data, &bytes, false);
    EXPECT_EQ(flags.Text(3), "false");
    EXPECT_EQ(flags.Text(69), "true");
    std::vector<vlx::u8> valid(70, 1);
    valid[3] = 0;
    EXPECT_EQ(flags.Pack(), valid);
}

TEST_F(AttributeTypesTest, UnitReferenceWithoutTargetPacksAsNone)
{
    Value v(vlx::ATTRIBUTE_UNIT);
    // A reference with no target packs as 16 bytes: a zero uid, index -1 and four zero bytes; with
    // a target the first fields are its uid and index.
    EXPECT_EQ(v.Pack(), (std::vector<vlx::u8>{0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));
    vlx::VLUnit* target = MakeUnit();
    v.Read(std::to_string(target->GetIndex()));
    VLByteReader in(v.Pack().data(), 16);
    const std::vector<vlx::u8> packed = v.Pack();
    VLByteReader fields(packed.data(), packed.size());
    EXPECT_EQ(fields.ReadU64(), target->Uid());
    EXPECT_EQ(fields.ReadS32(), target->GetIndex());
}

TEST_F(AttributeTypesTest, ArrayOfUnitsLeavesRunTimeAndMissingTargetsOut)
{
    vlx::VLUnit* saved = MakeUnit();
    vlx::VLUnit* runTime = MakeRunTimeUnit();
    vlx::VLUnit* last = MakeUnit();
    Value v(vlx::ATTRIBUTE_ARRAY_UNIT);
    v.Read(std::to_string(saved->GetIndex()) + "|" + std::to_string(runTime->GetIndex()) + "|" +
           std::to_string(last->GetIndex()));
    const std::vector<vlx::u8> packed = v.Pack();
    // The run-time unit is dropped, so the count is 2 and the size 4 + 2 × 16 = 36.
    EXPECT_EQ(packed.size(), 36u);
    EXPECT_EQ(packed[0], 2);
    Value copy(vlx::ATTRIBUTE_ARRAY_UNIT);
    VLByteReader in(packed.data(), packed.size());
    EXPECT_FALSE(copy.m->Unpack(copy.data, &in, false));
    EXPECT_EQ(copy.Text(), std::to_string(saved->GetIndex()) + "|" + std::to_string(last->GetIndex()));
}

TEST_F(AttributeTypesTest, PointArrayOfAnotherLengthComparesUnequalAndStaysAsItWas)
{
    Value v(vlx::ATTRIBUTE_ARRAY_VLPOS2D);
    auto& points = v.As<std::vector<vlx::VLPos2D>>();
    points = {{1, 2}, {3, 4}};
    const std::string stored = Le32(1) + Le32(5) + Le32(6);
    VLByteReader in(stored.data(), stored.size());
    // A one-point array against two points compares unequal and leaves both points; storing then
    // gives the single point (5, 6), packed in 4 + 8 = 12 bytes.
    EXPECT_FALSE(v.m->Unpack(v.data, &in, true));
    EXPECT_EQ(points.size(), 2u);
    VLByteReader set(stored.data(), stored.size());
    v.m->Unpack(v.data, &set, false);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].x, 5);
    EXPECT_EQ(v.Pack().size(), 12u);
}

TEST_F(AttributeTypesTest, CopiesAreSeparateValues)
{
    vlx::VLUnit* target = MakeUnit();
    const std::string index = std::to_string(target->GetIndex());
    const vlx::AttributeType types[] = {vlx::ATTRIBUTE_STRING, vlx::ATTRIBUTE_UNIT, vlx::ATTRIBUTE_ARRAY_UNIT,
                                        vlx::ATTRIBUTE_ARRAY_STRING, vlx::ATTRIBUTE_ARRAY_VLPOS2D, vlx::ATTRIBUTE_U32};
    for (vlx::AttributeType type : types) {
        Value v(type);
        v.Read(index);
        void* copy = v.m->CloneValue(v.data);
        std::string copied = "unchanged";
        const vlx::u8* cursor = static_cast<const vlx::u8*>(v.m->GetElement(copy, 0));
        v.m->ElementToText(&copied, &cursor, 0);
        EXPECT_EQ(copied, v.Text()) << type;
        // Overwriting the original with empty text leaves the clone as it was, and SetElement from
        // the clone brings the copied text back.
        v.Read("");
        v.m->SetElement(v.data, 0, copy);
        EXPECT_EQ(v.Text(), copied) << type;
        v.m->FreeClone(copy);
    }
}

} // namespace
