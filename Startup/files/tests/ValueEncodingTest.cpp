/*
 * Tests the value encodings of VLValueEncoding in both file forms. Each kind of value is written
 * into one binary chunk or one XML element, and the stored bytes or printed element are compared
 * with a fixed expected form. The value is then read back from a newly opened file. Unit-reference
 * encodings reach their values only through FakeRefs, which SetUp registers as the link and
 * TearDown clears, so references here are plain FakeRef structs and vectors. Further tests cover
 * refused reads, counts that run past the chunk, missing or malformed XML attributes, and how
 * slips are reported to standard error and to the fixture's log.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "tests/support/VlxFileFixture.h"
#include "files/VLUnitRefLink.h"
#include "files/VLValueEncoding.h"
#include "vlx/VLByteWriter.h"
#include "vlx/VLChunkHeader.h"
#include "vlx/VLXmlLimits.h"

namespace {

using vlx::s32;
using vlx::u32;
using vlx::u64;
using vlx::u8;
using vlx::VLXmlElement;
using E = vlx::VLValueEncoding;
using namespace vlxtest;

// A unit reference as the encodings see it: the UID it targets, the UID a
// load left pending on it, and whether its target is a run-time unit.
struct FakeRef {
    // The UID the reference targets; writing reads it through GetTargetUid or GetElementUid, and
    // reading never sets it.
    u64 uid = 0;
    // Set only by SetPending or AppendPending when a read finds a UID, so read-back checks look
    // here, not at uid.
    u64 pending = 0;
    // An array element with this set is left out when the array is written, as the run-time-unit
    // cases show.
    bool runTime = false;
};
// The array type that every untyped array pointer given to FakeRefs must point at.
typedef std::vector<FakeRef> FakeRefArray;

// Casts the untyped pointers the encodings hand over back to FakeRef or FakeRefArray; a pointer of
// any other type breaks every method.
class FakeRefs : public vlx::VLUnitRefLink {
public:
    u64 GetTargetUid(const void* value) override { return static_cast<const FakeRef*>(value)->uid; }
    void SetPending(void* value, u64 uid) override { static_cast<FakeRef*>(value)->pending = uid; }
    std::size_t GetCount(const void* array) override { return Of(array).size(); }
    // The index is not checked; it must be below GetCount.
    u64 GetElementUid(const void* array, std::size_t i) override { return Of(array)[i].uid; }
    bool IsRunTimeTarget(const void* array, std::size_t i) override { return Of(array)[i].runTime; }
    void Clear(void* array) override { Of(array).clear(); }
    // The new element keeps uid 0 and carries the read UID only in pending.
    void AppendPending(void* array, u64 uid) override
    {
        FakeRef ref;
        ref.pending = uid;
        Of(array).push_back(ref);
    }

private:
    // Two overloads so that the const getters and the mutating Clear and AppendPending share one
    // cast each.
    static FakeRefArray& Of(void* array) { return *static_cast<FakeRefArray*>(array); }
    static const FakeRefArray& Of(const void* array) { return *static_cast<const FakeRefArray*>(array); }
};

// PositionArray<Point> stores x then y as 4-byte values, so each point takes 8 bytes, or two XML
// attributes.
struct Point {
    s32 x = 0;
    s32 y = 0;
};

// Lists pending in array order, so a read's outcome compares as a plain vector.
std::vector<u64> Pending(const FakeRefArray& refs)
{
    std::vector<u64> uids;
    for (const FakeRef& r : refs) uids.push_back(r.pending);
    return uids;
}

class ValueEncodingTest : public VlxFileFixture {
protected:
    // The base setup runs first, then refs becomes the link every unit-reference encoding uses.
    void SetUp() override
    {
        VlxFileFixture::SetUp();
        E::SetUnitRefLink(&refs);
    }
    // Unregisters refs before the fixture that owns it is destroyed.
    void TearDown() override { E::SetUnitRefLink(nullptr); }

    // The payload of one chunk holding what `write` wrote.
    std::string SaveBinary(const std::function<void()>& write)
    {
        // The expectations only record failures; the steps still run, so a failed save shows up as
        // wrong bytes.
        EXPECT_EQ(serialize.BeginSave(Engine("v.vlx"), 0, false), 0);
        EXPECT_EQ(serialize.BeginChunk(), 0);
        // The chunk header 1, 1 matches the ReadChunkHeader(1, 1, ...) that OpenBinary performs.
        vlx::VLByteWriter header;
        vlx::VLChunkHeader{1, 1, 0, 0}.Encode(&header);
        serialize.Write(header.Data(), header.Size());
        write();
        serialize.EndChunk();
        EXPECT_EQ(serialize.Close(), 0);
        // The 48 bytes before the payload are dropped, so the result starts where write's first
        // byte went.
        return dir.Read("v.vlx").substr(32 + 16);
    }

    // Opens a file whose one chunk holds `payload`, at its first byte.
    void OpenBinary(const std::string& payload)
    {
        // The payload sits behind a file header and a single chunk of kind 1, 1.
        dir.Write("r.vlx", LongHeader() + Chunk(1, 1, payload));
        ASSERT_EQ(serialize.Open(Engine("r.vlx"), 0), 0);
        // NextChunk and then ReadChunkHeader, in this order, leave the read position at the
        // payload's first byte; a failed ASSERT returns from here early.
        ASSERT_EQ(serialize.NextChunk(false, -1), 0);
        ASSERT_EQ(serialize.ReadChunkHeader(1, 1, nullptr), 0);
    }

    // The element "A" as printed, after `write` filled it.
    std::string SaveXml(const std::function<void(VLXmlElement*)>& write)
    {
        EXPECT_EQ(serialize.BeginSave(Engine("v.xvlx"), 0, false), 0);
        write(serialize.AddElement(serialize.GetXMLDocument(), "A"));
        EXPECT_EQ(serialize.Close(), 0);
        const std::string text = dir.Read("v.xvlx");
        const std::string::size_type start = text.find("<A");
        // Cuts from "<A" to the end of its line; with no newline the subtraction wraps and substr
        // keeps the rest. With no "<A" at all the whole text comes back, so the failure message
        // shows it.
        return start == std::string::npos ? text : text.substr(start, text.find('\n', start) - start);
    }

    // The element after the header of an XML file holding `element`.
    VLXmlElement* OpenXml(const std::string& element)
    {
        dir.Write("r.xvlx",
                  "<XVLXHeader ID=\"" + vlx::VLSerialize::FileKindText() + "\" Version=\"65543\" />\n" + element);
        EXPECT_EQ(serialize.Open(Engine("r.xvlx"), 0), 0);
        return serialize.GetCurrentElement();
    }

    FakeRefs refs;
};

// ------------------------------------------------------------------ golden bytes

TEST_F(ValueEncodingTest, BinaryLayoutsAndReadBack)
{
    // A case pairs a write that returns a status with the payload bytes it must produce and a
    // reader that checks the round trip.
    struct Case {
        const char* what;
        std::function<int()> write;
        std::string bytes;
        std::function<void()> readBack;
    };
    const Case cases[] = {
        {"u32 7", [] { u32 v = 7; return E::Integers().writeBinary(&v, 4); }, Le32(4) + Le32(7),
         [] {
             // A fixed value is stored as a 4-byte count of its size followed by the value itself,
             // little-endian.
             u32 v = 0;
             EXPECT_EQ(E::Integers().readBinary(&v, 4), 0);
             EXPECT_EQ(v, 7u);
         }},
        {"s32 -1, 5", [] { s32 v[2] = {-1, 5}; return E::Integers().writeBinary(v, 8); },
         Le32(8) + Le32(0xFFFFFFFF) + Le32(5),
         [] {
             s32 v[2] = {};
             EXPECT_EQ(E::Integers().readBinary(v, 8), 0);
             EXPECT_EQ(v[0], -1);
             EXPECT_EQ(v[1], 5);
         }},
        {"f32 1.5", [] { float v = 1.5f; return E::Floats().writeBinary(&v, 4); }, Le32(4) + Le32(0x3FC00000),
         [] {
             float v = 0;
             EXPECT_EQ(E::Floats().readBinary(&v, 4), 0);
             EXPECT_EQ(v, 1.5f);
         }},
        {"booleans 1, 0, 1", [] { u8 v[3] = {1, 0, 1}; return E::Booleans().writeBinary(v, 3); },
         Le32(3) + std::string("\x01\x00\x01", 3),
         [] {
             u8 v[3] = {};
             EXPECT_EQ(E::Booleans().readBinary(v, 3), 0);
             EXPECT_EQ(std::string(reinterpret_cast<char*>(v), 3), std::string("\x01\x00\x01", 3));
         }},
        {"data 01 02 03 04", [] { u8 v[4] = {1, 2, 3, 4}; return E::Data().writeBinary(v, 4); },
         Le32(4) + "\x01\x02\x03\x04",
         [] {
             u8 v[4] = {};
             EXPECT_EQ(E::Data().readBinary(v, 4), 0);
             EXPECT_EQ(v[3], 4);
         }},
        {"string ab", [] { std::string v = "ab"; return E::String().writeBinary(&v, 0); }, Le32(2) + "ab",
         [] {
             std::string v;
             EXPECT_EQ(E::String().readBinary(&v, 0), 0);
             EXPECT_EQ(v, "ab");
         }},
        {"empty string", [] { std::string v; return E::String().writeBinary(&v, 0); }, Le32(0),
         [] {
             // An empty stored string leaves the target as it was rather than clearing it.
             std::string v = "keep";
             EXPECT_EQ(E::String().readBinary(&v, 0), 0);
             EXPECT_EQ(v, "keep");
         }},
        {"unit reference", [] { FakeRef r; r.uid = 2; return E::UnitRef().writeBinary(&r, 4); }, Le32(8) + Le64(2),
         [] {
             // Written as a count of 8 and the 64-bit UID 2; the read puts 2 into pending, not
             // uid.
             FakeRef r;
             EXPECT_EQ(E::UnitRef().readBinary(&r, 4), 0);
             EXPECT_EQ(r.pending, 2u);
         }},
        {"reference array without its run-time unit",
         [] {
             // Three references with the run-time one at index 1 are written as count 16, which is
             // two UIDs of 8 bytes, 10 and 30.
             FakeRefArray a(3);
             a[0].uid = 10;
             a[1].uid = 20;
             a[1].runTime = true;
             a[2].uid = 30;
             return E::UnitRefArray().writeBinary(&a, 1);
         },
         Le32(16) + Le64(10) + Le64(30),
         [] {
             // Five elements before the read and only the two read UIDs after it, so the array is
             // cleared before appending.
             FakeRefArray a(5);
             EXPECT_EQ(E::UnitRefArray().readBinary(&a, 1), 0);
             EXPECT_EQ(Pending(a), (std::vector<u64>{10, 30}));
         }},
        {"string array a, bcd",
         [] {
             // The total count 12 is 4 + 1 for "a" plus 4 + 3 for "bcd"; each member carries its
             // own count.
             std::vector<std::string> v = {"a", "bcd"};
             return E::StringArray().writeBinary(&v, 1);
         },
         Le32(12) + Le32(1) + "a" + Le32(3) + "bcd",
         [] {
             // The old member "default" is replaced, not kept.
             std::vector<std::string> v = {"default"};
             EXPECT_EQ(E::StringArray().readBinary(&v, 1), 0);
             EXPECT_EQ(v, (std::vector<std::string>{"a", "bcd"}));
         }},
        {"positions (1, 2) (3, -4)",
         [] {
             // Count 16 is two points of 8 bytes; -4 is stored as its 32-bit two's-complement
             // pattern.
             std::vector<Point> v = {{1, 2}, {3, -4}};
             return E::PositionArray<Point>().writeBinary(&v, 1);
         },
         Le32(16) + Le32(1) + Le32(2) + Le32(3) + Le32(static_cast<u32>(-4)),
         [] {
             // Seven elements before, exactly two after the read.
             std::vector<Point> v(7);
             EXPECT_EQ(E::PositionArray<Point>().readBinary(&v, 1), 0);
             ASSERT_EQ(v.size(), 2u);
             EXPECT_EQ(v[1].x, 3);
             EXPECT_EQ(v[1].y, -4);
         }},
    };
    // One serialize object is reused, so each case must close its file before the next opens one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = SaveBinary([&] { EXPECT_EQ(c.write(), 0); });
        EXPECT_EQ(bytes, c.bytes);
        OpenBinary(bytes);
        c.readBack();
        // Nothing left to read means each reader consumed exactly what its writer stored.
        EXPECT_EQ(serialize.GetReadRemaining(), 0u);
        serialize.Close();
    }
    // No case may log anything, not even for the empty string.
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(ValueEncodingTest, XmlAttributesAndReadBack)
{
    struct Case {
        const char* what;
        std::function<void(VLXmlElement*)> write;
        std::string element;
        std::function<void(VLXmlElement*)> readBack;
    };
    const Case cases[] = {
        {"u32 7", [](VLXmlElement* e) { u32 v = 7; E::Integers().writeXml(e, &v, 4); }, "<A v0=\"7\" />",
         [](VLXmlElement* e) {
             // In XML a fixed value becomes one attribute per 4-byte word, v0, v1 and so on.
             u32 v = 0;
             E::Integers().readXml(e, &v, 4);
             EXPECT_EQ(v, 7u);
         }},
        {"u32 above 2^31", [](VLXmlElement* e) { u32 v = 0xFFFFFFFE; E::Integers().writeXml(e, &v, 4); },
         "<A v0=\"-2\" />",
         [](VLXmlElement* e) {
             // 0xFFFFFFFE is printed as the signed -2 and still reads back to the same bit
             // pattern.
             u32 v = 0;
             E::Integers().readXml(e, &v, 4);
             EXPECT_EQ(v, 0xFFFFFFFEu);
         }},
        {"floats", [](VLXmlElement* e) { float v[2] = {0.1f, 123456.789f}; E::Floats().writeXml(e, v, 8); },
         "<A v0=\"0.1\" v1=\"123456.79\" />",
         [](VLXmlElement* e) {
             // The printed texts 0.1 and 123456.79 must read back to exactly the same float
             // values.
             float v[2] = {};
             E::Floats().readXml(e, v, 8);
             EXPECT_EQ(v[0], 0.1f);
             EXPECT_EQ(v[1], 123456.789f);
         }},
        {"booleans 1, 0, 1", [](VLXmlElement* e) { u8 v[3] = {1, 0, 7}; E::Booleans().writeXml(e, v, 3); },
         "<A v0=\"1\" v1=\"0\" v2=\"1\" />",
         [](VLXmlElement* e) {
             // Written from {1, 0, 7}: the non-zero 7 prints as 1, and the read overwrites all
             // three 9s.
             u8 v[3] = {9, 9, 9};
             E::Booleans().readXml(e, v, 3);
             EXPECT_EQ(std::string(reinterpret_cast<char*>(v), 3), std::string("\x01\x00\x01", 3));
         }},
        {"data, last byte first", [](VLXmlElement* e) { u8 v[4] = {1, 2, 3, 0xAB}; E::Data().writeXml(e, v, 4); },
         "<A v=\"AB030201\" />",
         [](VLXmlElement* e) {
             // One attribute v holds hex with the last byte first, so "AB030201" reads back into
             // 01 02 03 AB.
             u8 v[4] = {};
             E::Data().readXml(e, v, 4);
             EXPECT_EQ(std::string(reinterpret_cast<char*>(v), 4), "\x01\x02\x03\xAB");
         }},
        {"string", [](VLXmlElement* e) { std::string v = "x y"; E::String().writeXml(e, &v, 0); }, "<A v=\"x y\" />",
         [](VLXmlElement* e) {
             std::string v;
             E::String().readXml(e, &v, 0);
             EXPECT_EQ(v, "x y");
         }},
        {"unit reference",
         [](VLXmlElement* e) {
             // A single reference goes into v as 16 upper-case hex digits.
             FakeRef r;
             r.uid = 2;
             E::UnitRef().writeXml(e, &r, 4);
         },
         "<A v=\"0000000000000002\" />",
         [](VLXmlElement* e) {
             FakeRef r;
             E::UnitRef().readXml(e, &r, 4);
             EXPECT_EQ(r.pending, 2u);
         }},
        {"reference array without its run-time unit",
         [](VLXmlElement* e) {
             // The run-time element is skipped, the count v says 2, and the kept UIDs are packed
             // into v0 and v1 as 0xA and 0x1E.
             FakeRefArray a(3);
             a[0].uid = 10;
             a[1].runTime = true;
             a[2].uid = 30;
             E::UnitRefArray().writeXml(e, &a, 1);
         },
         "<A v=\"2\" v0=\"000000000000000A\" v1=\"000000000000001E\" />",
         [](VLXmlElement* e) {
             // The single old element is dropped by the read.
             FakeRefArray a(1);
             E::UnitRefArray().readXml(e, &a, 1);
             EXPECT_EQ(Pending(a), (std::vector<u64>{10, 30}));
         }},
        {"string array",
         [](VLXmlElement* e) {
             std::vector<std::string> v = {"a", "bcd"};
             E::StringArray().writeXml(e, &v, 1);
         },
         "<A v=\"2\" v0=\"a\" v1=\"bcd\" />",
         [](VLXmlElement* e) {
             // Three old strings are replaced by the two read.
             std::vector<std::string> v = {"x", "y", "z"};
             E::StringArray().readXml(e, &v, 1);
             EXPECT_EQ(v, (std::vector<std::string>{"a", "bcd"}));
         }},
        {"positions",
         [](VLXmlElement* e) {
             // The count v is in points, while x and y of each point take consecutive indices v0
             // to v3.
             std::vector<Point> v = {{1, 2}, {3, -4}};
             E::PositionArray<Point>().writeXml(e, &v, 1);
         },
         "<A v=\"2\" v0=\"1\" v1=\"2\" v2=\"3\" v3=\"-4\" />",
         [](VLXmlElement* e) {
             std::vector<Point> v;
             E::PositionArray<Point>().readXml(e, &v, 1);
             ASSERT_EQ(v.size(), 2u);
             EXPECT_EQ(v[0].y, 2);
             EXPECT_EQ(v[1].x, 3);
         }},
    };
    // Each case reads back from a file that holds only the element it printed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string element = SaveXml(c.write);
        EXPECT_EQ(element, c.element);
        c.readBack(OpenXml(element));
        serialize.Close();
    }
}

// ------------------------------------------------------------------ reading edge cases

TEST_F(ValueEncodingTest, AFixedValueOfAnotherSizeIsRefusedAfterItsCount)
{
    // A count of 8 where 4 is asked for fails with VL_E_SERIALIZE_SIZE and leaves v unchanged.
    OpenBinary(Le32(8) + Le32(0xAAAAAAAA) + Le32(0xBBBBBBBB));
    u32 v = 5;
    EXPECT_EQ(E::Integers().readBinary(&v, 4), vlx::VL_E_SERIALIZE_SIZE);
    EXPECT_EQ(v, 5u);
    u32 next = 0;
    // The count was consumed but the value was not, so the next plain read yields the first value
    // word.
    ASSERT_EQ(serialize.Read(&next, 4), 0);
    EXPECT_EQ(next, 0xAAAAAAAAu);
    serialize.Close();
}

TEST_F(ValueEncodingTest, AUnitReferenceWithUidZeroStaysAsItWas)
{
    // A stored UID of 0 calls no SetPending, so pending keeps 44.
    OpenBinary(Le32(8) + Le64(0));
    FakeRef r;
    r.pending = 44;
    EXPECT_EQ(E::UnitRef().readBinary(&r, 4), 0);
    EXPECT_EQ(r.pending, 44u);
    serialize.Close();
}

// A position or reference count that is not a multiple of 8 holds count / 8
// elements; the bytes over are stepped over, not read into the array, so the
// next value is read from its own start.
TEST_F(ValueEncodingTest, BytesOverAWholeElementAreSteppedOver)
{
    // Each case gives an element of 8 bytes; the loop adds 4 stray bytes after it.
    struct Case {
        const char* what;
        std::string element;
        std::function<std::string()> read; // what the array got
        const char* got;
    };
    const Case cases[] = {
        {"positions", Le32(1) + Le32(2),
         [] {
             std::vector<Point> v;
             EXPECT_EQ(E::PositionArray<Point>().readBinary(&v, 1), 0);
             return std::to_string(v.size()) + ":" + std::to_string(v.empty() ? 0 : v[0].x);
         },
         "1:1"},
        {"unit references", Le64(5),
         [] {
             FakeRefArray a;
             EXPECT_EQ(E::UnitRefArray().readBinary(&a, 1), 0);
             return std::to_string(a.size()) + ":" + std::to_string(a.empty() ? 0 : a[0].pending);
         },
         "1:5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Count 12 over 8-byte elements gives one element and 4 bytes over, here the word 9; the
        // integer after it is count 4 and value 77.
        OpenBinary(Le32(12) + c.element + Le32(9) + Le32(4) + Le32(77));
        EXPECT_EQ(c.read(), c.got);
        u32 after = 0;
        EXPECT_EQ(E::Integers().readBinary(&after, 4), 0);
        EXPECT_EQ(after, 77u);
        serialize.Close();
    }
}

TEST_F(ValueEncodingTest, CountsBeyondTheChunkAreRefused)
{
    struct Case {
        const char* what;
        std::string payload;
        std::function<int()> read;
    };
    const Case cases[] = {
        {"reference array", Le32(0xFFFFFFF8) + Le64(1),
         [] {
             FakeRefArray a(2);
             const int r = E::UnitRefArray().readBinary(&a, 1);
             EXPECT_TRUE(a.empty());
             return r;
         }},
        {"positions", Le32(0x7FFFFFF8) + Le64(1),
         [] {
             // Positions are refused the same way with a count of 0x7FFFFFF8, and the array is
             // emptied.
             std::vector<Point> v(2);
             const int r = E::PositionArray<Point>().readBinary(&v, 1);
             EXPECT_TRUE(v.empty());
             return r;
         }},
        {"string array total", Le32(0xFFFFFFFF) + Le32(1) + "a",
         [] {
             std::vector<std::string> v;
             return E::StringArray().readBinary(&v, 1);
         }},
        {"string array member", Le32(5) + Le32(9) + "a",
         [] {
             std::vector<std::string> v;
             return E::StringArray().readBinary(&v, 1);
         }},
        {"string", Le32(1000) + "ab",
         [] {
             std::string v = "keep";
             const int r = E::String().readBinary(&v, 0);
             EXPECT_EQ(v, "keep");
             return r;
         }},
        {"a count cut off by the chunk end", "\x01\x02",
         [] {
             u32 v = 3;
             return E::Integers().readBinary(&v, 4);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The log is cleared first, so each refused read must log "Damaged vlx file" exactly once.
        log.lines.clear();
        OpenBinary(c.payload);
        EXPECT_EQ(c.read(), vlx::VL_E_READ);
        EXPECT_EQ(log.Count("Damaged vlx file"), 1);
        serialize.Close();
    }
}

TEST_F(ValueEncodingTest, MissingXmlAttributesReadAsZero)
{
    // No attributes at all: numbers, booleans and data read as zero, a string as empty, and a
    // reference array as empty.
    VLXmlElement* e = OpenXml("<A />");
    u32 ints[2] = {5, 5};
    E::Integers().readXml(e, ints, 8);
    EXPECT_EQ(ints[1], 0u);
    float f = 3;
    E::Floats().readXml(e, &f, 4);
    EXPECT_EQ(f, 0.0f);
    u8 b = 1;
    E::Booleans().readXml(e, &b, 1);
    EXPECT_EQ(b, 0);
    u8 data[2] = {7, 7};
    E::Data().readXml(e, data, 2);
    EXPECT_EQ(data[0] + data[1], 0);
    std::string s = "old";
    E::String().readXml(e, &s, 0);
    EXPECT_EQ(s, "");
    FakeRef r;
    r.pending = 9;
    E::UnitRef().readXml(e, &r, 4);
    // Unlike an array, a lone reference is not touched when its attribute is missing.
    EXPECT_EQ(r.pending, 9u) << "a single reference stays as it was";
    FakeRefArray a(2);
    E::UnitRefArray().readXml(e, &a, 1);
    EXPECT_TRUE(a.empty());
    serialize.Close();

    // A reference whose UID is missing among the announced ones has UID 0.
    e = OpenXml("<A v=\"2\" v1=\"0000000000000005\" />");
    // a was emptied above; the count 2 with only v1 present appends a pending 0 for v0 and then 5.
    E::UnitRefArray().readXml(e, &a, 1);
    EXPECT_EQ(Pending(a), (std::vector<u64>{0, 5}));
    serialize.Close();
}

TEST_F(ValueEncodingTest, AShortHexTextReadsAsIfPaddedWithZeros)
{
    // The first hex pair goes to the last byte, as in writing, so "0A" sets v[3] and the pairs
    // that are absent leave v[0] to v[2] zero.
    VLXmlElement* e = OpenXml("<A v=\"0A\" />");
    u8 v[4] = {9, 9, 9, 9};
    E::Data().readXml(e, v, 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(v), 4), std::string("\x00\x00\x00\x0A", 4));
    serialize.Close();
}

// A list reads as many elements as its count "v" announces, up to the highest
// index present: an index missing below it reads as empty, and neither a huge
// count nor an index past what an element can hold makes more.
TEST_F(ValueEncodingTest, AnXmlListReadsUpToItsHighestIndexPresent)
{
    struct Case {
        std::string element;
        std::vector<std::string> strings;
        std::vector<s32> xy; // the position pairs read from the same attributes
    };
    // The cap on attributes per element; an index of most - 1 is the highest one the list readers
    // accept.
    const int most = vlx::VLXmlLimits::kMaxAttributes;
    std::vector<std::string> longest(most);
    longest.back() = "9";
    std::vector<s32> longestXy(most);
    longestXy.back() = 9;
    const Case cases[] = {
        {"<A v=\"6\" v0=\"1\" v5=\"2\" />", {"1", "", "", "", "", "2"}, {1, 0, 0, 0, 0, 2}},
        {"<A v=\"2\" v0=\"1\" v5=\"2\" />", {"1", ""}, {1, 0, 0, 0}},
        {"<A v=\"2000000000\" v0=\"1\" />", {"1"}, {1, 0}},
        {"<A v=\"2000000000\" v0=\"1\" v4294967296=\"2\" v99999999=\"3\" v01=\"4\" />", {"1"}, {1, 0}},
        {"<A v=\"2000000000\" v" + std::to_string(most - 1) + "=\"9\" />", longest, longestXy},
        {"<A v=\"-3\" v0=\"1\" />", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        // These reads may report slips; standard error is captured only to keep it quiet and is
        // dropped at the end.
        testing::internal::CaptureStderr();
        VLXmlElement* e = OpenXml(c.element);
        // The stale "old" must be gone whatever the case reads.
        std::vector<std::string> strings{"old"};
        E::StringArray().readXml(e, &strings, 1);
        EXPECT_EQ(strings, c.strings);
        // A local array that hides the fixture's refs member; it starts with one element that the
        // read must drop.
        FakeRefArray refs(1);
        E::UnitRefArray().readXml(e, &refs, 1);
        std::vector<u64> uids;
        // The expected UIDs are the same texts read as hex, and an empty one counts as 0, which is
        // what a missing index yields.
        for (const std::string& text : c.strings) uids.push_back(text.empty() ? 0 : std::stoull(text, nullptr, 16));
        EXPECT_EQ(Pending(refs), uids);
        std::vector<Point> points;
        // Positions read from the same attributes: v=6 with v0 and v5 gives three points, v=2 two
        // points, and a huge count only as many as reach v1 after v0.
        E::PositionArray<Point>().readXml(e, &points, 1);
        std::vector<s32> xy;
        for (const Point& p : points) xy.insert(xy.end(), {p.x, p.y});
        EXPECT_EQ(xy, c.xy);
        serialize.Close();
        testing::internal::GetCapturedStderr();
    }
}

// A value element that does not read as written keeps what it reads, and
// says so once, with the file and the line.
TEST_F(ValueEncodingTest, ValuesThatDoNotReadAsWrittenAreReportedOnceWithTheirLine)
{
    struct Case {
        const char* element; // on line 2
        std::function<std::string(VLXmlElement*)> read;
        const char* value;  // what it reads, as before
        const char* report; // the standard error line without its place
    };
    // A size of 4 reads one value and 8 reads two; both start at 7 so an untouched slot shows.
    const auto ints = [](u32 size) {
        return [size](VLXmlElement* e) {
            s32 v[2] = {7, 7};
            E::Integers().readXml(e, v, size);
            return size == 4 ? std::to_string(v[0]) : std::to_string(v[0]) + "," + std::to_string(v[1]);
        };
    };
    const auto floats = [](VLXmlElement* e) {
        float v[2] = {7, 7};
        E::Floats().readXml(e, v, 8);
        return std::to_string(v[0]) + "," + std::to_string(v[1]);
    };
    const auto booleans = [](VLXmlElement* e) {
        u8 b = 1;
        E::Booleans().readXml(e, &b, 1);
        return std::to_string(b);
    };
    const auto text = [](VLXmlElement* e) {
        std::string v = "old";
        E::String().readXml(e, &v, 0);
        return v;
    };
    const auto data = [](VLXmlElement* e) {
        u8 v[2] = {};
        E::Data().readXml(e, v, 2);
        return std::to_string(v[1] * 256 + v[0]);
    };
    // A lower-case hex digit is not rejected but read as another UID; the Font case expects 49.
    const auto ref = [](VLXmlElement* e) {
        FakeRef r;
        E::UnitRef().readXml(e, &r, 4);
        return std::to_string(r.pending);
    };
    const auto refs = [](VLXmlElement* e) {
        FakeRefArray a;
        E::UnitRefArray().readXml(e, &a, 1);
        return std::to_string(a.size());
    };
    const auto points = [](VLXmlElement* e) {
        std::vector<Point> v;
        E::PositionArray<Point>().readXml(e, &v, 1);
        return std::to_string(v.size()) + ":" + std::to_string(v.empty() ? 0 : v[0].x);
    };
    const Case cases[] = {
        {"<Time v=\"2\" />", ints(4), "0", "Attribute Time: v is not read, its value is read from v0"},
        {"<Size v0=\"1\" v1=\"2\" v2=\"3\" />", ints(8), "1,2",
         "Attribute Size: v2 is not read, its value is read from v0 to v1"},
        {"<Enabled v=\"1\" />", booleans, "0", "Attribute Enabled: v is not read, its value is read from v0"},
        {"<Name v0=\"Hero\" />", text, "", "Attribute Name: v0 is not read, its value is read from v"},
        {"<Units v=\"1\" v0=\"0000000000000001\" v1=\"0000000000000002\" />", refs, "1",
         "Attribute Units: v1 is not read, its value is read from v (the count) and v0"},
        {"<Position v0=\"abc\" v1=\"2\" />", floats, "0.000000,2.000000",
         "Attribute Position: v0=\"abc\" is not a number, read as 0"},
        {"<Time v0=\"1.5\" />", ints(4), "1", "Attribute Time: v0=\"1.5\" is not a whole number, read as 1"},
        {"<Enabled v0=\"true\" />", booleans, "0", "Attribute Enabled: v0=\"true\" is not a number, read as 0"},
        {"<Points v=\"1\" v0=\"left\" v1=\"3\" />", points, "1:0",
         "Attribute Points: v0=\"left\" is not a number, read as 0"},
        {"<Font v=\"000000000000000a\" />", ref, "49",
         "Attribute Font: v=\"000000000000000a\" is not written with 0-9 and A-F only (lower-case letters are no "
         "hexadecimal digits here), it reads as another id"},
        {"<Uid v=\"0a01\" />", data, "12545",
         "Attribute Uid: v=\"0a01\" is not written with 0-9 and A-F only (lower-case letters are no hexadecimal "
         "digits here), it reads as another value"},
    };
    // Every case is read twice yet must give one report, both on standard error with the file path
    // and in the log with the Engine path.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        VLXmlElement* e = OpenXml(c.element);
        log.lines.clear();
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.read(e), c.value);
        EXPECT_EQ(c.read(e), c.value);
        const std::string errors = testing::internal::GetCapturedStderr();
        serialize.Close();
        EXPECT_EQ(errors, std::string(c.report) + " (" + dir.File("r.xvlx") + ", line 2)\n");
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].first, std::string(c.report) + " (" + Engine("r.xvlx") + ", line 2)");
    }

    // What the engine writes reads without a word.
    const std::string written = SaveXml([](VLXmlElement* e) {
        float v[2] = {1.5f, -2};
        E::Floats().writeXml(e, v, 8);
    });
    VLXmlElement* e = OpenXml(written);
    testing::internal::CaptureStderr();
    floats(e);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    serialize.Close();
}

// A load reports its first hundred slips; past them it says once that the
// rest goes unreported, and the next load reports again.
TEST_F(ValueEncodingTest, SlipsPastTheFirstHundredOfALoadAreAnnouncedOnce)
{
    // v0 plus the 105 attributes v1 to v105, none of which a single integer read takes.
    std::string element = "<Time v0=\"1\"";
    for (int i = 1; i <= 105; ++i) element += " v" + std::to_string(i) + "=\"2\"";
    element += " />";
    // Two separate loads: each one gets its own 100 reports and its own notice, so the count
    // restarts with every load.
    for (int load = 0; load < 2; ++load) {
        VLXmlElement* e = OpenXml(element);
        log.lines.clear();
        testing::internal::CaptureStderr();
        s32 v = 7;
        E::Integers().readXml(e, &v, 4);
        // The second read of the same element adds no reports, and v still reads 1 from v0.
        E::Integers().readXml(e, &v, 4);
        const std::string errors = testing::internal::GetCapturedStderr();
        serialize.Close();
        EXPECT_EQ(v, 1);
        std::vector<std::string> lines;
        // Splits the captured text at each newline; a final piece without one is dropped.
        for (std::size_t at = 0, end; (end = errors.find('\n', at)) != std::string::npos; at = end + 1)
            lines.push_back(errors.substr(at, end - at));
        ASSERT_EQ(lines.size(), 101u) << "load " << load;
        EXPECT_EQ(lines[0], "Attribute Time: v1 is not read, its value is read from v0 (" + dir.File("r.xvlx") +
                                ", line 2)");
        // The notice names the file but no line.
        EXPECT_EQ(lines[100], "Further slips of this load are not reported (100 were) (" + dir.File("r.xvlx") + ")");
        ASSERT_EQ(log.lines.size(), 101u);
        EXPECT_EQ(log.lines[100].first, "Further slips of this load are not reported (100 were) (" +
                                            Engine("r.xvlx") + ")");
    }
}

// With no file open, both writing and reading return VL_E_SERIALIZE.
TEST_F(ValueEncodingTest, EncodingsNeedAnOpenFile)
{
    u32 v = 1;
    EXPECT_EQ(E::Integers().writeBinary(&v, 4), vlx::VL_E_SERIALIZE);
    EXPECT_EQ(E::Integers().readBinary(&v, 4), vlx::VL_E_SERIALIZE);
}

} // namespace
