/*
 * Exercises the VLSerialize file layer with gtest: the bounded byte reader, opening binary VLX and
 * XML (.xvlx) files, chunk framing, damaged input, saving through a temporary file, the list of
 * open files, and the path helpers. Most tests use the SerializeTest fixture, whose serialize
 * object works with a temporary directory (dir), a shared log, and a disk whose faults can be
 * switched on. Reading follows a fixed order: Open, then NextChunk, then ReadChunkHeader, then
 * reads or skips bounded by the chunk, then Close. Saving runs BeginSave, then writes or XML
 * elements, then Close or AbortSave. FakeUnits stands in for the unit link so the tests can see
 * which unit a log line names and which rebases were asked for.
 */
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <vector>
#include "tests/support/RecordingLua.h"
#include "tests/support/VlxFileFixture.h"
#include "files/VLUnitFileLink.h"
#include "files/tests/ShortFileSystem.h"
#include "vlx/VLByteReader.h"
#include "vlx/VLByteWriter.h"
#include "vlx/VLChunkHeader.h"

namespace {

using vlx::s32;
using vlx::u32;
using vlx::u64;
using vlx::VLXmlElement;
using namespace vlxtest;

// Unit link that gives every unit the same name and class, maps unit indexes to VLX file indexes
// through vlxIndexOfUnit, and records each rebase request so a test can count them.
class FakeUnits : public vlx::VLUnitFileLink {
public:
    // Per-unit VLX file index. A unit outside this vector maps to -1.
    std::vector<int> vlxIndexOfUnit;
    // One (old directory, file index) pair per RebaseUnitPaths call, in call order.
    std::vector<std::pair<std::string, int>> rebased;

    // Bounds-checked lookup: a negative or too large unit gives -1 rather than indexing out of
    // range. With {1, 7}, unit 1 gives 7 and unit 2 gives -1.
    int GetUnitVlxIndex(int unit) override
    {
        return unit >= 0 && unit < static_cast<int>(vlxIndexOfUnit.size()) ? vlxIndexOfUnit[unit] : -1;
    }
    // Every unit is named Bob, which the NextChunk log test expects word for word.
    std::string GetUnitName(int) override { return "Bob"; }
    // Fixed class name, which appears in the unit-naming log line as "(class Sprite)".
    std::string GetUnitClassName(int) override { return "Sprite"; }
    // Only records the request. No path is changed here.
    void RebaseUnitPaths(const std::string& oldDirectory, int fileIndex) override
    {
        rebased.emplace_back(oldDirectory, fileIndex);
    }
};

// Adds four helpers on top of VlxFileFixture: resetting the main entry's directory, reading a
// whole chunk payload, writing a framed chunk during a save, and building minimal XML file text.
class SerializeTest : public VlxFileFixture {
protected:
    // Clears the file list first so that entry 0 is the main file, then overwrites only its
    // directory. Path lookups for the main file (index -1) then resolve against it.
    void SetMainDirectory(const std::string& directory)
    {
        serialize.ResetFileList();
        serialize.GetVLXEntry(0)->directory = directory;
    }

    // Reads the next chunk, requiring the given id and accepting any version (0xFFFFFFFF as the
    // highest), and returns all of its remaining payload. The failures are EXPECT, not ASSERT, so
    // a failed step still returns a string and the caller reports the mismatch.
    std::string ReadChunkPayload(u32 id)
    {
        EXPECT_EQ(serialize.NextChunk(false, -1), 0);
        EXPECT_EQ(serialize.ReadChunkHeader(id, 0xFFFFFFFF, nullptr), 0);
        // GetReadRemaining counts the bytes left in the current chunk after its header, so the
        // buffer holds exactly the payload. For an empty chunk the buffer is empty.
        std::string payload(serialize.GetReadRemaining(), '\0');
        // For an empty chunk this asks for zero bytes, which the empty-chunk tests expect to
        // succeed.
        EXPECT_EQ(serialize.Read(&payload[0], static_cast<u32>(payload.size())), 0);
        return payload;
    }

    // Builds a chunk the way a save does. BeginChunk marks the start, the encoded header goes out
    // with zeros after the id and version, the payload follows, and EndChunk patches the size. The
    // save tests compare the result with Chunk(...).
    void WriteChunk(u32 id, u32 version, const std::string& payload)
    {
        // An ASSERT in a void helper returns only from this helper. The calling test keeps running
        // with the failure recorded.
        ASSERT_EQ(serialize.BeginChunk(), 0);
        vlx::VLByteWriter header;
        vlx::VLChunkHeader{id, version, 0, 0}.Encode(&header);
        ASSERT_EQ(serialize.Write(header.Data(), header.Size()), 0);
        ASSERT_EQ(serialize.Write(payload.data(), static_cast<u32>(payload.size())), 0);
        ASSERT_EQ(serialize.EndChunk(), 0);
    }

    // Builds XML file text whose first element is XVLXHeader with the given attributes, followed
    // by the body text.
    static std::string XmlFile(const std::string& headerAttributes, const std::string& body = "")
    {
        return "<XVLXHeader " + headerAttributes + " />\n" + body;
    }
    // The ID attribute that Open accepts, built from FileKindText so the kind is never spelled out
    // here.
    static std::string GoodId() { return "ID=\"" + vlx::VLSerialize::FileKindText() + "\""; }
};

// ------------------------------------------------------------------ the bounded reader

TEST(ByteReaderTest, ReadsLittleEndianFieldsAndNeverPastItsEnd)
{
    // Fields back to back: 2, 4, 8 and 4 bytes of numbers, a string "ok" with a 32-bit length, a
    // string "z" with a 16-bit length, then 4 trailing bytes. The test expects the pattern
    // 0x3FC00000 to read as 1.5f.
    const std::string bytes = Le16(0x0102) + Le32(0xA1B2C3D4) + Le64(0x1122334455667788ull) + Le32(0x3FC00000) +
                              Le32(2) + "ok" + Le16(1) + "z" + "tail";
    vlx::VLByteReader in(bytes.data(), bytes.size());
    EXPECT_EQ(in.ReadU16(), 0x0102);
    // The unsigned pattern reinterpreted as signed. Its top bit is set, so the value is negative.
    EXPECT_EQ(in.ReadS32(), static_cast<s32>(0xA1B2C3D4));
    EXPECT_EQ(in.ReadU64(), 0x1122334455667788ull);
    EXPECT_EQ(in.ReadFloat(), 1.5f);
    std::string text;
    EXPECT_TRUE(in.ReadString32(&text));
    EXPECT_EQ(text, "ok");
    EXPECT_TRUE(in.ReadString16(&text));
    EXPECT_EQ(text, "z");
    EXPECT_FALSE(in.Failed());

    // A read that does not fit leaves its output alone and ends the reading.
    char out[8] = "unset";
    // After the strings only "tail" (4 bytes) remains, so a request for 5 fails: nothing is copied
    // and the reader marks itself failed.
    EXPECT_FALSE(in.ReadBytes(out, 5));
    EXPECT_STREQ(out, "unset");
    EXPECT_TRUE(in.Failed());
    // A failure uses up the rest. Remaining drops to 0, later numeric reads return 0, and string
    // reads fail without touching their output.
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(in.ReadU32(), 0u);
    EXPECT_FALSE(in.ReadString(&text, 1));
    EXPECT_EQ(text, "z");
}

TEST(ByteReaderTest, ALimitEndsReadingEarly)
{
    // The length prefix claims 0xFFFFFFFF bytes while only 8 follow.
    const std::string bytes = Le32(0xFFFFFFFF) + "abcdefgh";
    vlx::VLByteReader in(bytes.data(), bytes.size());
    // A limit at 6 leaves just 2 bytes after the 4-byte length.
    in.SetLimit(6);
    std::string text;
    EXPECT_FALSE(in.ReadString32(&text)) << "a length beyond the limit";
    // The failed read leaves the position at the limit, 6, not just after the prefix.
    EXPECT_EQ(in.Position(), 6u);
    // Seeking past the limit is refused.
    EXPECT_FALSE(in.Seek(7));
    in.ClearLimit();
    // Both the limit and the failure flag must be cleared before all 12 bytes can be reached
    // again.
    in.ClearFailure();
    EXPECT_TRUE(in.Seek(4));
    // From position 4, a step of 8 reaches exactly the end of the 12-byte buffer. One more byte is
    // refused.
    EXPECT_TRUE(in.Skip(8));
    EXPECT_FALSE(in.Skip(1));
    // A null buffer reads as empty, whatever size is given.
    EXPECT_EQ(vlx::VLByteReader(nullptr, 10).Remaining(), 0u);
}

// ------------------------------------------------------------------ opening

TEST_F(SerializeTest, BinaryHeaderVersionsAndFileKind)
{
    // Each case holds a label, the header bytes and the result Open should give.
    struct Case {
        const char* what;
        std::string header;
        int result;
    };
    // Versions 0x00010002 through 0x00010006 use the short header, and 0x00010007 needs the longer
    // one LongHeader builds. 0x00010008 is refused even when long-header-shaped bytes follow. A
    // wrong file-kind id gives VL_FAILED, while another magic or a cut header gives VL_E_NOTVLX.
    const Case cases[] = {
        {"0x00010001 is too old", ShortHeader(0x00010001), vlx::VL_E_NOTVLX},
        {"0x00010002 has the short header", ShortHeader(0x00010002), 0},
        {"0x00010006 has the short header", ShortHeader(0x00010006), 0},
        {"0x00010007 has the long header", LongHeader(), 0},
        {"0x00010008 is too new", ShortHeader(0x00010008) + Le64(vlx::kOwnershipValue) + Le64(0), vlx::VL_E_NOTVLX},
        {"a foreign file-kind id", LongHeader(0x1234), vlx::VL_FAILED},
        {"another magic", "VLY " + Le32(0x00010006) + Le64(0), vlx::VL_E_NOTVLX},
        {"a header cut short", "VLX " + Le32(0x00010006), vlx::VL_E_NOTVLX},
        {"a long header cut short", ShortHeader(0x00010007) + Le32(0), vlx::VL_E_NOTVLX},
    };
    for (const Case& c : cases) {
        // Only an accepted header gets a chunk after it, so the read-back below has something to
        // find.
        dir.Write("a.vlx", c.result == 0 ? c.header + Chunk(9, 1, "payload!") : c.header);
        const int opened = serialize.Open(Engine("a.vlx"), 0);
        EXPECT_EQ(opened, c.result) << c.what;
        // The entry stays recorded even for a refused file.
        EXPECT_EQ(serialize.GetVLXEntry(0)->path, Engine("a.vlx")) << c.what;
        // A refused file leaves nothing open, so Read then reports VL_E_SERIALIZE.
        if (opened == 0) {
            EXPECT_EQ(ReadChunkPayload(9), "payload!") << c.what;
        } else {
            char byte;
            EXPECT_EQ(serialize.Read(&byte, 1), vlx::VL_E_SERIALIZE) << c.what;
        }
        // Close between cases returns the object to its unopened state before the next Open.
        serialize.Close();
    }
}

// A binary path that cannot be opened gives VL_E_OPENREAD and keeps the old entry path. A missing
// XML path gives VL_FAILED instead.
TEST_F(SerializeTest, MissingFileReportsTheDiskErrorAndRecordsNothing)
{
    // A marker path that an Open recording the new path would overwrite.
    serialize.GetVLXEntry(0)->path = "before";
    EXPECT_EQ(serialize.Open(Engine("none.vlx"), 0), vlx::VL_E_OPENREAD);
    EXPECT_EQ(serialize.GetVLXEntry(0)->path, "before");
    EXPECT_EQ(serialize.Open(Engine("none.xvlx"), 0), vlx::VL_FAILED);
}

TEST_F(SerializeTest, XmlHeaderChecks)
{
    struct Case {
        const char* what;
        std::string text;
        int result;
    };
    // 65543 is 0x00010007 written in decimal, and it is the highest version accepted. Lower ones
    // such as 65000 open, and 65544 does not. ID and Version must both be present. A leading byte
    // order mark is stepped over, and empty or non-XML text is refused.
    const Case cases[] = {
        {"version 65543", XmlFile(GoodId() + " Version=\"65543\""), 0},
        {"version 65000", XmlFile(GoodId() + " Version=\"65000\""), 0},
        {"version 65544", XmlFile(GoodId() + " Version=\"65544\""), vlx::VL_FAILED},
        {"no ID", XmlFile("Version=\"65543\""), vlx::VL_FAILED},
        {"no Version", XmlFile(GoodId()), vlx::VL_FAILED},
        {"another ID", XmlFile("ID=\"0000000000000001\" Version=\"65543\""), vlx::VL_FAILED},
        {"byte order mark", "\xEF\xBB\xBF" + XmlFile(GoodId() + " Version=\"65543\""), 0},
        {"byte order mark alone", "\xEF\xBB\xBF", vlx::VL_FAILED},
        {"not XML", "VLX \x07", vlx::VL_FAILED},
        {"empty", "", vlx::VL_FAILED},
    };
    for (const Case& c : cases) {
        dir.Write("a.xvlx", c.text);
        log.lines.clear();
        EXPECT_EQ(serialize.Open(Engine("a.xvlx"), 0), c.result) << c.what;
        // The form follows the .xvlx extension, so IsXML stays true even for a refused file.
        EXPECT_TRUE(serialize.IsXML()) << c.what;
        // A document exists only after a successful open.
        EXPECT_EQ(serialize.GetXMLDocument() != nullptr, c.result == 0) << c.what;
        // A refusal says why, so that a project that does not start can be mended.
        EXPECT_EQ(log.Count("Damaged vlx file " + Engine("a.xvlx") + ": "), c.result == 0 ? 0 : 1) << c.what;
        serialize.Close();
    }
}

// The XML parser recurses once per nesting level and looks attributes up one
// by one: text nested or crowded past the limits is refused, with a log line,
// before the parser sees it; markup inside comments, character data and
// quoted values does not count.
TEST_F(SerializeTest, XmlNestedOrCrowdedPastTheLimitsIsRefused)
{
    // Wraps the inner text in depth levels of <n> elements.
    auto Nested = [](int depth, const std::string& inner) {
        std::string text;
        for (int i = 0; i < depth; ++i) text += "<n>";
        text += inner;
        for (int i = 0; i < depth; ++i) text += "</n>";
        return text;
    };
    // One self-closing Units element with count distinct attributes a0, a1, and so on.
    auto Crowded = [](int count) {
        std::string text = "<Units";
        for (int i = 0; i < count; ++i) text += " a" + std::to_string(i) + "=\"1\"";
        return text + " />";
    };
    const std::string header = XmlFile(GoodId() + " Version=\"65543\"");
    struct Case {
        const char* what;
        std::string body;
        const char* refusal; // null: the file opens
    };
    // The first two cases pass the limits by far. The third sits at exactly 256 levels and 1024
    // attributes, and adds tags inside a comment, a CDATA section, a processing instruction and
    // quoted values. Those must not count, so the third file opens.
    const Case cases[] = {
        {"100,000 levels", Nested(100000, ""), "elements nest deeper than 256 levels"},
        {"200,000 attributes", Crowded(200000), "an element holds more than 1024 attributes"},
        {"at both limits", Nested(256, Crowded(1024) + "<!-- <a><b> --><![CDATA[<c><d>]]><?pi <e>?>") +
                               "<q v=\"a>b=c<\" w='<f>' />", nullptr},
    };
    for (const Case& c : cases) {
        log.lines.clear();
        dir.Write("a.xvlx", header + c.body);
        // A refused file gives VL_FAILED, and the third case opens with 0.
        EXPECT_EQ(serialize.Open(Engine("a.xvlx"), 0), c.refusal ? vlx::VL_FAILED : 0) << c.what;
        serialize.Close();
        EXPECT_EQ(log.Count("Unable to read "), c.refusal ? 1 : 0) << c.what;
        if (c.refusal) {
            // The refusal is the only log line, and it names which limit was passed.
            ASSERT_EQ(log.lines.size(), 1u) << c.what;
            EXPECT_NE(log.lines[0].first.find(c.refusal), std::string::npos) << log.lines[0].first;
        }
    }
}

// What a save writes, a load reads: an element given as many attributes as a
// read takes is saved and read back; one more fails the save, which keeps the
// old file and says which element it was.
TEST_F(SerializeTest, AnXmlSaveGivesNoElementMoreAttributesThanAReadTakes)
{
    // 1024 is the number of attributes a load accepts, and 1025 is one past it.
    for (const int count : {1024, 1025}) {
        log.lines.clear();
        // An existing file whose content must survive a refused save.
        dir.Write("crowded.xvlx", "OLD");
        ASSERT_EQ(serialize.BeginSave(Engine("crowded.xvlx"), 0, false), 0);
        VLXmlElement* units = serialize.AddElement(serialize.GetXMLDocument(), "Units");
        VLXmlElement* list = serialize.AddElement(units, "List");
        int refused = 0;
        // Counts the refused SetAttributeInt calls: none at 1024, and only the 1025th at 1025.
        for (int i = 0; i < count; ++i) refused += serialize.SetAttributeInt(list, ("v" + std::to_string(i)).c_str(), i) != 0;
        // Setting an attribute that already exists adds none, so it succeeds even on a full
        // element, and v0 then reads back as -1.
        EXPECT_EQ(serialize.SetAttributeInt(list, "v0", -1), 0) << "an attribute already there is set again";
        // The refusal counts against the whole save: Close returns VL_E_WRITE, leaves the old file
        // and logs the element's path.
        const int closed = serialize.Close();
        if (count == 1024) {
            EXPECT_EQ(refused, 0);
            EXPECT_EQ(closed, 0);
            ASSERT_EQ(serialize.Open(Engine("crowded.xvlx"), 0), 0);
            // After Open the current element is Units, the first after the header, and its first
            // child is List.
            VLXmlElement* read = serialize.FirstChildElement(serialize.GetCurrentElement());
            EXPECT_EQ(serialize.GetAttributeInt(read, "v0"), -1);
            EXPECT_EQ(serialize.GetAttributeInt(read, "v1023"), 1023);
            serialize.Close();
        } else {
            EXPECT_EQ(refused, 1);
            EXPECT_EQ(closed, vlx::VL_E_WRITE);
            EXPECT_EQ(dir.Read("crowded.xvlx"), "OLD");
            EXPECT_EQ(log.Count("Unable to save " + Engine("crowded.xvlx") +
                                " : the element List of Units would hold more than 1024 attributes, which a "
                                "load refuses; the binary form holds it"),
                      1);
        }
    }
}

TEST_F(SerializeTest, TheFormComesFromTheExactExtensionOfTheMainFile)
{
    // The upper-case .XVLX extension is not taken as XML, so the file opens as binary.
    dir.Write("a.XVLX", LongHeader() + Chunk(1, 1, "bin"));
    ASSERT_EQ(serialize.Open(Engine("a.XVLX"), 0), 0);
    EXPECT_FALSE(serialize.IsXML());
    EXPECT_EQ(ReadChunkPayload(1), "bin");
    serialize.Close();

    // An added file is read in the form of the main file, whatever its name.
    dir.Write("main.xvlx", XmlFile(GoodId() + " Version=\"65543\""));
    // XML text under a .vlx name, opened as index 1 after an XML main file.
    dir.Write("extra.vlx", XmlFile(GoodId() + " Version=\"65543\"", "<Units />"));
    ASSERT_EQ(serialize.Open(Engine("main.xvlx"), 0), 0);
    serialize.Close();
    // Index 1 is an added file, so it takes the form set by the main file at index 0.
    ASSERT_EQ(serialize.Open(Engine("extra.vlx"), 1), 0);
    EXPECT_TRUE(serialize.IsXML());
    serialize.Close();
}

TEST_F(SerializeTest, XmlEntriesAreRecordedWithTheVlxExtension)
{
    dir.Write("main.xvlx", XmlFile(GoodId() + " Version=\"65543\"", "<Properties />"));
    ASSERT_EQ(serialize.Open(Engine("main.xvlx"), 0), 0);
    // The recorded path swaps .xvlx for .vlx, and the directory is the one holding the file.
    EXPECT_EQ(serialize.GetVLXEntry(0)->path, Engine("main.vlx"));
    EXPECT_EQ(serialize.GetVLXEntry(0)->directory, EngineDir());
    EXPECT_FALSE(serialize.GetVLXEntry(0)->readOnly);
    std::string name;
    // The current element after Open is the first element after the header.
    serialize.GetElementName(&name, serialize.GetCurrentElement());
    EXPECT_EQ(name, "Properties");
    EXPECT_EQ(serialize.Close(), 0);
    // Close drops the document, so no current element is left.
    EXPECT_EQ(serialize.GetCurrentElement(), nullptr);
}

// The core reads neither the properties nor the module list of an added XML
// file, so its units block must be the current element.
TEST_F(SerializeTest, AnAddedXmlFileStartsAtItsUnits)
{
    // The same body serves both files: Properties, then Modules, then Units.
    const std::string body = "<Properties Version=\"65537\" Number=\"0\" />\n<Modules NbModules=\"0\" />\n<Units />\n";
    dir.Write("main.xvlx", XmlFile(GoodId() + " Version=\"65543\"", body));
    dir.Write("extra.xvlx", XmlFile(GoodId() + " Version=\"65543\"", body));
    ASSERT_EQ(serialize.Open(Engine("main.xvlx"), 0), 0);
    std::string name;
    serialize.GetElementName(&name, serialize.GetCurrentElement());
    EXPECT_EQ(name, "Properties");
    serialize.Close();

    // Opening at GetVLXCount appends the file as index 1, so it is treated as an added file.
    ASSERT_EQ(serialize.Open(Engine("extra.xvlx"), serialize.GetVLXCount()), 0);
    serialize.GetElementName(&name, serialize.GetCurrentElement());
    EXPECT_EQ(name, "Units");
    EXPECT_EQ(serialize.GetCurrentFileIndex(), 1);
    serialize.Close();
}

TEST_F(SerializeTest, BinaryEntryRecordsReadOnly)
{
    // A long header alone is a valid file with no chunks.
    dir.Write("ro.vlx", LongHeader());
    // Mode 0444 removes write permission. Open still reads the file and records that it is
    // read-only.
    chmod(dir.File("ro.vlx").c_str(), 0444);
    ASSERT_EQ(serialize.Open(Engine("ro.vlx"), 0), 0);
    EXPECT_TRUE(serialize.GetVLXEntry(0)->readOnly);
    serialize.Close();
}

// ------------------------------------------------------------------ chunks

TEST_F(SerializeTest, BinarySaveWritesTheHeaderAndPatchesChunkSizes)
{
    // The save writes the long header first, whatever versions the chunks carry.
    ASSERT_EQ(serialize.BeginSave(Engine("out.vlx"), 0, false), 0);
    WriteChunk(0, 0x00010001, "abc");
    WriteChunk(3, 0x00010000, "");
    // Bytes written outside any chunk follow the last chunk with no chunk header: a 32-bit length,
    // then the text.
    ASSERT_EQ(serialize.WriteString("hi"), 0);
    ASSERT_EQ(serialize.Close(), 0);

    // The saved bytes match what Chunk builds, so each size was patched at EndChunk, including the
    // empty chunk's.
    EXPECT_EQ(dir.Read("out.vlx"),
              LongHeader() + Chunk(0, 0x00010001, "abc") + Chunk(3, 0x00010000, "") + Le32(2) + "hi");
    // After a successful save, neither the temporary file next to the target nor a temp directory
    // remains.
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.vlx.tmp")));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/temp"));

    ASSERT_EQ(serialize.Open(Engine("out.vlx"), 0), 0);
    EXPECT_EQ(ReadChunkPayload(0), "abc");
    EXPECT_EQ(ReadChunkPayload(3), "");
    serialize.Close();
}

// A save is held in memory in blocks: chunks far larger than a block, chunks
// that straddle the hand-over to the file and many small ones must all come
// out with their sizes patched, also after a question to the file being
// written (here a step over its remaining bytes) hands the memory over.
TEST_F(SerializeTest, ChunkSizesArePatchedWhereverTheChunkStartNowLies)
{
    std::vector<std::string> payloads;
    // Payload sizes range from empty to 600000 bytes, and 3000 small chunks follow them.
    for (std::size_t size : {std::size_t(3), std::size_t(600000), std::size_t(0), std::size_t(200000),
                             std::size_t(200000), std::size_t(7)}) {
        std::string payload(size, '\0');
        // The pattern depends on both position and size, so shifted or swapped bytes show up in
        // the comparison.
        for (std::size_t i = 0; i < size; ++i) payload[i] = static_cast<char>('a' + (i * 7 + size) % 26);
        payloads.push_back(payload);
    }
    // 3000 short chunks, each holding the text of its own index.
    for (int i = 0; i < 3000; ++i) payloads.push_back(std::to_string(i));

    ASSERT_EQ(serialize.BeginSave(Engine("big.vlx"), 0, false), 0);
    std::string expected = LongHeader();
    for (std::size_t i = 0; i < payloads.size(); ++i) {
        WriteChunk(static_cast<u32>(i), 1, payloads[i]);
        expected += Chunk(static_cast<u32>(i), 1, payloads[i]);
        // After the fifth chunk (sizes 3, 600000, 0, 200000, 200000 so far) the file being written
        // is queried. In a save there is nothing to read, so GetReadRemaining is 0 and a zero-byte
        // skip succeeds.
        if (i == 4) {
            EXPECT_EQ(serialize.GetReadRemaining(), 0u);
            ASSERT_EQ(serialize.SkipBytes(0), 0);
        }
    }
    ASSERT_EQ(serialize.WriteString("end"), 0);
    expected += Le32(3) + "end";
    ASSERT_EQ(serialize.Close(), 0);
    // EXPECT_TRUE on == rather than EXPECT_EQ keeps a mismatch from printing megabytes of text.
    EXPECT_TRUE(dir.Read("big.vlx") == expected);

    ASSERT_EQ(serialize.Open(Engine("big.vlx"), 0), 0);
    for (std::size_t i = 0; i < payloads.size(); ++i) {
        ASSERT_TRUE(ReadChunkPayload(static_cast<u32>(i)) == payloads[i]) << "chunk " << i;
    }
    serialize.Close();
    // No chunk in the read-back logged a size problem.
    EXPECT_TRUE(log.lines.empty());
}

// The view without a copy stops where the chunk does, and exists only while
// a binary file is read.
TEST_F(SerializeTest, PeekReaderSeesTheRestOfTheChunkOnly)
{
    dir.Write("p.vlx", LongHeader() + Chunk(1, 1, "abcdef") + Chunk(2, 1, "next"));
    // Before any Open there is no view, so Remaining is 0.
    EXPECT_EQ(serialize.PeekReader().Remaining(), 0u);
    ASSERT_EQ(serialize.Open(Engine("p.vlx"), 0), 0);
    ASSERT_EQ(serialize.NextChunk(false, -1), 0);
    ASSERT_EQ(serialize.ReadChunkHeader(1, 1, nullptr), 0);
    char two[2];
    // Two of the six payload bytes are taken first, so the view starts at "cd".
    ASSERT_EQ(serialize.Read(two, 2), 0);
    vlx::VLByteReader rest = serialize.PeekReader();
    std::string text(rest.Remaining(), '\0');
    // Reading through the view does not move the serializer: GetReadRemaining is still 4
    // afterwards.
    ASSERT_TRUE(rest.ReadBytes(&text[0], text.size()));
    EXPECT_EQ(text, "cdef");
    EXPECT_EQ(serialize.GetReadRemaining(), 4u);
    EXPECT_EQ(ReadChunkPayload(2), "next");
    serialize.Close();
    // After Close the view is empty again.
    EXPECT_EQ(serialize.PeekReader().Remaining(), 0u);
}

TEST_F(SerializeTest, ReadChunkHeaderRefusesAnotherIdOrANewerVersion)
{
    dir.Write("a.vlx", LongHeader() + Chunk(2, 0x00020001, "x"));
    // Each case holds the id asked for, the highest version accepted, the result expected, and the
    // version the call should report.
    struct Case {
        u32 id;
        u32 highest;
        int result;
        u32 version;
    } const cases[] = {
        {2, 0x00020001, 0, 0x00020001},
        {2, 0x00030000, 0, 0x00020001},
        {2, 0x00020000, vlx::VL_E_CHUNK, 0},
        {1, 0x00020001, vlx::VL_E_CHUNK, 0},
    };
    // The chunk has id 2 and version 0x00020001. A highest version equal to it or above accepts it
    // and reports it. 0x00020000 is below it and id 1 is another id, so both give VL_E_CHUNK and
    // report a version of 0.
    for (const Case& c : cases) {
        ASSERT_EQ(serialize.Open(Engine("a.vlx"), 0), 0);
        ASSERT_EQ(serialize.NextChunk(false, -1), 0);
        // A marker value showing the out parameter is written even on failure.
        u32 version = 77;
        EXPECT_EQ(serialize.ReadChunkHeader(c.id, c.highest, &version), c.result);
        EXPECT_EQ(version, c.version);
        serialize.Close();
    }
}

TEST_F(SerializeTest, NextChunkRealignsAReaderThatLeftBytesUnread)
{
    dir.Write("a.vlx", LongHeader() + Chunk(1, 1, "12345678") + Chunk(0x2A, 1, "next"));
    // Both modes realign to the next chunk; only the non-quiet one logs.
    for (bool quiet : {false, true}) {
        log.lines.clear();
        ASSERT_EQ(serialize.Open(Engine("a.vlx"), 0), 0);
        ASSERT_EQ(serialize.NextChunk(quiet, -1), 0);
        ASSERT_EQ(serialize.ReadChunkHeader(1, 1, nullptr), 0);
        char four[4];
        // Only 4 of the 8 payload bytes are read before the next chunk is asked for.
        ASSERT_EQ(serialize.Read(four, 4), 0);
        // NextChunk steps over the 4 unread bytes to the next header instead of reading them as
        // one.
        ASSERT_EQ(serialize.NextChunk(quiet, -1), 0);
        ASSERT_EQ(serialize.ReadChunkHeader(0x2A, 1, nullptr), 0);
        ASSERT_EQ(serialize.Read(four, 4), 0);
        EXPECT_EQ(std::string(four, 4), "next");
        if (quiet) {
            EXPECT_TRUE(log.lines.empty());
        } else {
            ASSERT_EQ(log.lines.size(), 1u);
            // The message names the id of the chunk left unfinished, and the second recorded value
            // is expected to be 2.
            EXPECT_EQ(log.lines[0].first, "Chunk invalid size. Chunk ID : 1");
            EXPECT_EQ(log.lines[0].second, 2);
        }
        serialize.Close();
    }
}

TEST_F(SerializeTest, NextChunkNamesTheUnitWhoseChunkWasMisread)
{
    FakeUnits units;
    // With a unit link set, the message for a misread chunk names the unit through GetUnitName and
    // GetUnitClassName rather than the chunk id.
    serialize.SetUnitFileLink(&units);
    dir.Write("a.vlx", LongHeader() + Chunk(2, 1, "1234") + Chunk(2, 1, ""));
    ASSERT_EQ(serialize.Open(Engine("a.vlx"), 0), 0);
    // Unit index 5 goes with each call. No payload is read between the two calls, so the second
    // call finds the first chunk's 4 bytes unread and logs against the unit.
    ASSERT_EQ(serialize.NextChunk(false, 5), 0);
    ASSERT_EQ(serialize.NextChunk(false, 5), 0);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].first, "Unit Bob (class Sprite) : chunk invalid size");
    serialize.Close();
}

TEST_F(SerializeTest, SkipChunkStepsOverAWholeChunk)
{
    // A short-header file (0x00010006) reads chunks the same way as a long-header one.
    dir.Write("a.vlx", ShortHeader(0x00010006) + Chunk(0, 1, "properties") + Chunk(3, 1, "modules"));
    ASSERT_EQ(serialize.Open(Engine("a.vlx"), 0), 0);
    // SkipChunk needs no NextChunk first: from the chunk boundary it steps over the whole chunk,
    // header included, without a log line.
    ASSERT_EQ(serialize.SkipChunk(), 0);
    EXPECT_EQ(ReadChunkPayload(3), "modules");
    EXPECT_TRUE(log.lines.empty());
    serialize.Close();
}

TEST_F(SerializeTest, SkipBlockAndSkipClassTable)
{
    // A table laid out as SkipClassTable steps over it: a 32-bit value (99) and a count of 2, then
    // for each entry a name with a 16-bit length and a 32-bit count of strings with 16-bit
    // lengths. "Abc" holds "x" and an empty string, and "De" holds none.
    const std::string table = Le32(99) + Le32(2) + Le16(3) + "Abc" + Le32(2) + Le16(1) + "x" + Le16(0) + Le16(2) +
                              "De" + Le32(0);
    // The payload starts with a block of a 32-bit length and 3 bytes, then the table, then "end"
    // to show where the skips stopped.
    dir.Write("a.vlx", LongHeader() + Chunk(1, 1, Le32(3) + "abc" + table + "end"));
    ASSERT_EQ(serialize.Open(Engine("a.vlx"), 0), 0);
    ASSERT_EQ(serialize.NextChunk(false, -1), 0);
    ASSERT_EQ(serialize.ReadChunkHeader(1, 1, nullptr), 0);
    EXPECT_EQ(serialize.SkipBlock(), 0);
    EXPECT_EQ(serialize.SkipClassTable(), 0);
    std::string rest(3, '\0');
    ASSERT_EQ(serialize.Read(&rest[0], 3), 0);
    EXPECT_EQ(rest, "end");
    serialize.Close();
}

TEST_F(SerializeTest, StringsRoundTripAndStopAtAZeroByte)
{
    // Three strings: "ab", one with a zero length, and a 4-byte one with a zero byte after "x".
    dir.Write("a.vlx", LongHeader() + Chunk(1, 1, Le32(2) + "ab" + Le32(0) + Le32(4) + std::string("x\0yz", 4)));
    ASSERT_EQ(serialize.Open(Engine("a.vlx"), 0), 0);
    ASSERT_EQ(serialize.NextChunk(false, -1), 0);
    ASSERT_EQ(serialize.ReadChunkHeader(1, 1, nullptr), 0);
    std::string text = "old";
    EXPECT_EQ(serialize.ReadString(&text), 0);
    EXPECT_EQ(text, "ab");
    EXPECT_EQ(serialize.ReadString(&text), 0);
    EXPECT_EQ(text, "ab") << "a length of 0 leaves the text";
    // The text stops at the zero byte, so only "x" is kept.
    EXPECT_EQ(serialize.ReadString(&text), 0);
    EXPECT_EQ(text, "x");
    serialize.Close();
}

// ------------------------------------------------------------------ damaged files

TEST_F(SerializeTest, ImpossibleChunkSizesStopTheReading)
{
    // Each case puts an impossible size in the second chunk's header: 0, then 8 (below the 16
    // bytes of the header's four fields), then 4096 (beyond the bytes that follow).
    struct Case {
        const char* what;
        u32 size;
    } const cases[] = {{"size 0", 0}, {"smaller than its header", 8}, {"past the end of the file", 4096}};
    for (const Case& c : cases) {
        log.lines.clear();
        // After one good chunk, the damaged header is written raw: id 7, version 1, the size under
        // test, a zero, then 4 bytes.
        dir.Write("a.vlx", LongHeader() + Chunk(1, 1, "ok") + Le32(7) + Le32(1) + Le32(c.size) + Le32(0) + "tail");
        ASSERT_EQ(serialize.Open(Engine("a.vlx"), 0), 0);
        ASSERT_EQ(serialize.NextChunk(false, -1), 0);
        // The first NextChunk reaches the good chunk, and the second meets the bad size.
        EXPECT_EQ(serialize.NextChunk(false, -1), vlx::VL_E_CHUNK) << c.what;
        EXPECT_EQ(log.Count("Damaged vlx file " + Engine("a.vlx")), 1) << c.what;
        // Nothing more is read, and the reader never steps back onto earlier chunks.
        EXPECT_NE(serialize.NextChunk(false, -1), 0) << c.what;
        EXPECT_NE(serialize.SkipChunk(), 0) << c.what;
        // After the damage nothing in the file is readable any more.
        EXPECT_EQ(serialize.GetReadRemaining(), 0u) << c.what;
        serialize.Close();

        // Reopening shows that SkipChunk refuses the same header.
        ASSERT_EQ(serialize.Open(Engine("a.vlx"), 0), 0);
        ASSERT_EQ(serialize.SkipChunk(), 0);
        EXPECT_EQ(serialize.SkipChunk(), vlx::VL_E_CHUNK) << c.what;
        serialize.Close();
    }
}

TEST_F(SerializeTest, CountsFromTheFileNeverReachBeyondTheirChunk)
{
    // Every count below is larger than its chunk; the chunk after it is intact.
    struct Case {
        const char* what;
        std::string payload;
        int (*step)(vlx::VLSerialize&);
    } const cases[] = {
        {"ReadString", Le32(0xFFFFFFF0) + "abc",
         [](vlx::VLSerialize& s) {
             // The kept text shows that a refused length leaves the output alone.
             std::string text = "kept";
             const int r = s.ReadString(&text);
             EXPECT_EQ(text, "kept");
             return r;
         }},
        {"SkipBlock", Le32(100) + "abc", [](vlx::VLSerialize& s) { return s.SkipBlock(); }},
        {"SkipClassTable", Le32(0) + Le32(0xFFFFFFFF) + Le16(1) + "a" + Le32(0xFFFFFFFF),
         [](vlx::VLSerialize& s) { return s.SkipClassTable(); }},
        {"Read", "abc",
         [](vlx::VLSerialize& s) {
             // Asks for 8 bytes from a 3-byte payload.
             char bytes[8];
             return s.Read(bytes, sizeof bytes);
         }},
    };
    // In every case the failing step returns VL_E_READ and logs one damage line. The reader still
    // reaches chunk 2 intact, because the NextChunk inside ReadChunkPayload realigns to the end of
    // chunk 1.
    for (const Case& c : cases) {
        log.lines.clear();
        dir.Write("a.vlx", LongHeader() + Chunk(1, 1, c.payload) + Chunk(2, 1, "next"));
        ASSERT_EQ(serialize.Open(Engine("a.vlx"), 0), 0);
        ASSERT_EQ(serialize.NextChunk(false, -1), 0);
        ASSERT_EQ(serialize.ReadChunkHeader(1, 1, nullptr), 0);
        EXPECT_EQ(c.step(serialize), vlx::VL_E_READ) << c.what;
        EXPECT_EQ(log.Count("Damaged vlx file"), 1) << c.what;
        EXPECT_EQ(ReadChunkPayload(2), "next") << c.what;
        serialize.Close();
    }
}

TEST_F(SerializeTest, AFileThatEndsBetweenChunksIsNotDamaged)
{
    dir.Write("a.vlx", LongHeader() + Chunk(1, 1, ""));
    ASSERT_EQ(serialize.Open(Engine("a.vlx"), 0), 0);
    EXPECT_EQ(ReadChunkPayload(1), "");
    // Ending exactly at a chunk boundary gives VL_E_READ with no damage line, unlike a cut inside
    // a header.
    EXPECT_EQ(serialize.NextChunk(false, -1), vlx::VL_E_READ);
    EXPECT_TRUE(log.lines.empty());
    serialize.Close();
}

// ------------------------------------------------------------------ saving

TEST_F(SerializeTest, AReadOnlyTargetIsRefusedAndLeftAlone)
{
    dir.Write("ro.vlx", "OLD");
    chmod(dir.File("ro.vlx").c_str(), 0444);
    // Permission is checked in BeginSave, before any temporary file is made.
    EXPECT_EQ(serialize.BeginSave(Engine("ro.vlx"), 0, false), vlx::VL_FAILED);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].first, Engine("ro.vlx") + ": can't save because it is a read-only file");
    EXPECT_EQ(log.lines[0].second, 4);
    EXPECT_EQ(dir.Read("ro.vlx"), "OLD");
    EXPECT_FALSE(std::filesystem::exists(dir.File("ro.vlx.tmp")));
    // After a refused BeginSave, Close has nothing to finish and returns 0.
    EXPECT_EQ(serialize.Close(), 0);
}

TEST_F(SerializeTest, AFailedSaveKeepsTheOldFileAndReportsIt)
{
    // Both kinds of fault on both forms. The fault is switched on only after BeginSave, so the
    // save itself starts.
    for (FaultyDisk::Fault fault : {FaultyDisk::FailWrites, FaultyDisk::ShortWrites}) {
        for (const char* name : {"p.vlx", "p.xvlx"}) {
            log.lines.clear();
            dir.Write(name, "OLD");
            ASSERT_EQ(serialize.BeginSave(Engine(name), 0, false), 0);
            disk.fault = fault;
            const std::string payload(100, 'x');
            // Only the binary form gets raw bytes here. The XML form writes nothing before Close,
            // so it meets the fault there.
            if (!serialize.IsXML()) serialize.Write(payload.data(), 100);
            EXPECT_EQ(serialize.Close(), vlx::VL_E_WRITE) << name;
            // Cleared before the next round so its BeginSave works.
            disk.fault = FaultyDisk::None;
            EXPECT_EQ(dir.Read(name), "OLD") << name;
            EXPECT_FALSE(std::filesystem::exists(dir.File(std::string(name) + ".tmp"))) << name;
            EXPECT_EQ(log.Count("Unable to save " + Engine(name)), 1) << name;
        }
    }
}

// On a disk that fills up during the save, whether the writes, the chunk
// size patch or the close meet it, the save fails and the project stays.
TEST_F(SerializeTest, ASaveOnAFullDiskKeepsTheOldFile)
{
    struct Case {
        const char* name;
        std::size_t payload;
        bool saved;
    };
    // With 2048 bytes of room, the 100-byte payloads fit and are saved. The 3000-byte and larger
    // payloads run out of room at some stage of the save, which must then fail and keep the old
    // file.
    const Case cases[] = {
        {"p.vlx", 100, true},   {"p.vlx", 3000, false}, {"p.vlx", 50000, false}, {"p.vlx", 600000, false},
        {"p.xvlx", 100, true},  {"p.xvlx", 3000, false}, {"p.xvlx", 50000, false},
    };
    for (const Case& c : cases) {
        log.lines.clear();
        dir.Write(c.name, "OLD");
        const std::string payload(c.payload, 'x');
        int result = 0;
        {
            // The ShortFileSystem lives only for this block. The checks below run after it is
            // destroyed.
            ShortFileSystem full(2048);
            ASSERT_EQ(serialize.BeginSave(Engine(c.name), 0, false), 0);
            if (serialize.IsXML()) {
                // In XML the payload becomes a single attribute value.
                serialize.SetAttributeString(serialize.AddElement(serialize.GetXMLDocument(), "Block"), "Text", payload);
            } else {
                // In binary the payload is one chunk with id 7, framed as WriteChunk does.
                serialize.BeginChunk();
                vlx::VLByteWriter header;
                vlx::VLChunkHeader{7, 1, 0, 0}.Encode(&header);
                serialize.Write(header.Data(), header.Size());
                serialize.Write(payload.data(), static_cast<u32>(payload.size()));
                serialize.EndChunk();
            }
            result = serialize.Close();
        }
        const std::string stored = dir.Read(c.name);
        EXPECT_FALSE(std::filesystem::exists(dir.File(std::string(c.name) + ".tmp"))) << c.name << " " << c.payload;
        if (c.saved) {
            EXPECT_EQ(result, 0) << c.name;
            // A save that fit holds the payload somewhere in the file.
            EXPECT_NE(stored.find(payload), std::string::npos) << c.name;
            continue;
        }
        EXPECT_EQ(result, vlx::VL_E_WRITE) << c.name << " " << c.payload;
        EXPECT_EQ(stored, "OLD") << c.name << " " << c.payload;
        EXPECT_EQ(log.Count("Unable to save " + Engine(c.name)), 1) << c.name << " " << c.payload;
    }
}

// A save that was killed before its rename left its temporary file behind.
TEST_F(SerializeTest, AStaleTemporaryFileGoesAtTheNextSaveOrLoad)
{
    dir.Write("p.vlx", LongHeader());
    for (const bool save : {false, true}) {
        // Recreated before each round, for the load case and then the save case.
        dir.Write("p.vlx.tmp", "half a save");
        if (save) {
            // A read-only target makes BeginSave fail. The leftover must still be removed on that
            // refused save.
            chmod(dir.File("p.vlx").c_str(), 0444);
            EXPECT_EQ(serialize.BeginSave(Engine("p.vlx"), 0, false), vlx::VL_FAILED);
            chmod(dir.File("p.vlx").c_str(), 0644);
        } else {
            EXPECT_EQ(serialize.Open(Engine("p.vlx"), 0), 0);
        }
        serialize.Close();
        EXPECT_FALSE(std::filesystem::exists(dir.File("p.vlx.tmp"))) << (save ? "save" : "load");
        // The target itself is untouched in both rounds.
        EXPECT_EQ(dir.Read("p.vlx"), LongHeader());
    }
}

TEST_F(SerializeTest, ASaveThatCannotReplaceItsTargetKeepsIt)
{
    // A non-empty directory stands where the target should be, so the final replacement cannot
    // happen.
    std::filesystem::create_directories(dir.File("busy.vlx/inside"));
    ASSERT_EQ(serialize.BeginSave(Engine("busy.vlx"), 0, false), 0);
    // BeginSave succeeds, and the failure shows only at Close. The directory and its contents
    // remain.
    EXPECT_EQ(serialize.Close(), vlx::VL_E_WRITE);
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("busy.vlx/inside")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("busy.vlx.tmp")));
}

TEST_F(SerializeTest, AbortSaveLeavesTheTargetAsItWas)
{
    dir.Write("p.vlx", "OLD");
    ASSERT_EQ(serialize.BeginSave(Engine("p.vlx"), 0, false), 0);
    WriteChunk(0, 1, "new");
    // AbortSave drops the buffered save, so Close has nothing to write and returns 0.
    EXPECT_EQ(serialize.AbortSave(vlx::VL_FAILED), 0);
    EXPECT_EQ(serialize.Close(), 0);
    EXPECT_EQ(dir.Read("p.vlx"), "OLD");
    EXPECT_FALSE(std::filesystem::exists(dir.File("p.vlx.tmp")));
}

// Every way a save can fail tells the file and the cause in one line: a
// block refusing its record, the disk failing under the records, a temporary
// file that cannot be made. The old file stays.
TEST_F(SerializeTest, EachFailedSaveLogsItsFileAndCauseOnce)
{
    struct Case {
        const char* what;
        const char* name;
        FaultyDisk::Fault fault;
        const char* cause;
    };
    // Each cause is the start of the log text after "Unable to save <target> : ". The last case
    // points into a missing directory, so no temporary file can be made and BeginSave itself
    // fails.
    const Case cases[] = {
        {"a refused block", "p.vlx", FaultyDisk::None, "a block was refused with code 1"},
        {"a refused block of an XML file", "p.xvlx", FaultyDisk::None, "a block was refused with code 1"},
        {"failing writes", "p.vlx", FaultyDisk::FailWrites, "the disk took 0 of "},
        {"no temporary file", "missing/p.vlx", FaultyDisk::None, "the file "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.lines.clear();
        // A path with a directory part is the missing-directory case. Only the other cases get an
        // old file to keep.
        const bool hasOldFile = std::string(c.name).find('/') == std::string::npos;
        if (hasOldFile) dir.Write(c.name, "OLD");
        const std::string target = Engine(c.name);
        const int began = serialize.BeginSave(target, 0, false);
        if (began == 0) {
            disk.fault = c.fault;
            if (!serialize.IsXML()) {
                // 600 << 10 bytes (600 KiB) of records, enough to reach the disk while the fault
                // is on.
                const std::string records(600u << 10, 'x');
                serialize.Write(records.data(), static_cast<u32>(records.size()));
            }
            disk.fault = FaultyDisk::None;
            // The code passed here is the one the expected cause text reports.
            EXPECT_EQ(serialize.AbortSave(vlx::VL_FAILED), 0);
        }
        // Close returns 0 in every case. The failure shows only in the single log line.
        EXPECT_EQ(serialize.Close(), 0);
        ASSERT_EQ(log.Count("Unable to save "), 1);
        EXPECT_EQ(log.Count("Unable to save " + target + " : " + c.cause), 1) << log.lines[0].first;
        if (hasOldFile) {
            EXPECT_EQ(dir.Read(c.name), "OLD");
        }
    }
}

TEST_F(SerializeTest, SavingIntoAnotherDirectoryRebasesTheFilesUnits)
{
    FakeUnits units;
    serialize.SetUnitFileLink(&units);
    // The main entry claims an old directory that differs from the directory the save goes to.
    SetMainDirectory("C:\\old\\");
    std::filesystem::create_directories(dir.File("new"));
    const std::string target = Engine("new/main.vlx");
    // With the last argument true, saving into another directory calls RebaseUnitPaths once with
    // the old directory and file index 0. It also moves the entry's directory and path to the new
    // target.
    ASSERT_EQ(serialize.BeginSave(target, 0, true), 0);
    ASSERT_EQ(serialize.Close(), 0);
    ASSERT_EQ(units.rebased.size(), 1u);
    EXPECT_EQ(units.rebased[0], std::make_pair(std::string("C:\\old\\"), 0));
    // The stored directory is in engine form with backslashes and a trailing separator.
    EXPECT_EQ(serialize.GetVLXEntry(0)->directory, EngineDir() + "new\\");
    EXPECT_EQ(serialize.GetVLXEntry(0)->path, target);

    // Saving again into the same directory rebases nothing.
    ASSERT_EQ(serialize.BeginSave(target, 0, true), 0);
    ASSERT_EQ(serialize.Close(), 0);
    EXPECT_EQ(units.rebased.size(), 1u);
}

TEST_F(SerializeTest, XmlSaveWritesTheHeaderElementFirstAndReadsBack)
{
    ASSERT_EQ(serialize.BeginSave(Engine("p.xvlx"), 0, false), 0);
    ASSERT_TRUE(serialize.IsXML());
    VLXmlElement* block = serialize.AddElement(serialize.GetXMLDocument(), "Properties");
    // Leading spaces, markup characters, quotes, a high byte, a control byte and a newline, all of
    // which must read back unchanged.
    serialize.SetAttributeString(block, "Text", "  a<b &  \"c\" \x80\x01\n");
    ASSERT_EQ(serialize.Close(), 0);

    const std::string text = dir.Read("p.xvlx");
    // rfind at position 0 checks that the file starts with the header element and the fixed
    // version.
    EXPECT_EQ(text.rfind("<XVLXHeader ID=\"" + vlx::VLSerialize::FileKindText() + "\" Version=\"65543\" />", 0), 0u)
        << text;

    ASSERT_EQ(serialize.Open(Engine("p.xvlx"), 0), 0);
    std::string value;
    // Properties, the first element after the header, is current after Open.
    serialize.GetAttributeString(&value, serialize.GetCurrentElement(), "Text");
    EXPECT_EQ(value, "  a<b &  \"c\" \x80\x01\n");
    serialize.Close();
}

// ------------------------------------------------------------------ state

TEST_F(SerializeTest, PushAndPopStateResumeTheOuterFile)
{
    dir.Write("outer.vlx", LongHeader() + Chunk(1, 1, "AAAABBBB") + Chunk(2, 1, "outer"));
    dir.Write("inner.vlx", LongHeader() + Chunk(5, 1, "inner"));
    ASSERT_EQ(serialize.Open(Engine("outer.vlx"), 0), 0);
    ASSERT_EQ(serialize.NextChunk(false, -1), 0);
    ASSERT_EQ(serialize.ReadChunkHeader(1, 1, nullptr), 0);
    char four[4];
    // Half of the first chunk's payload is read before the state is pushed.
    ASSERT_EQ(serialize.Read(four, 4), 0);

    // PushState keeps the open outer file's reading state while the inner file is opened as a new
    // index, read and closed.
    ASSERT_EQ(serialize.PushState(), 0);
    ASSERT_EQ(serialize.Open(Engine("inner.vlx"), serialize.GetVLXCount()), 0);
    EXPECT_EQ(ReadChunkPayload(5), "inner");
    serialize.Close();
    // PopState resumes at the outer file's position, so the next 4 bytes are "BBBB" and the
    // following chunk is intact.
    ASSERT_EQ(serialize.PopState(), 0);

    ASSERT_EQ(serialize.Read(four, 4), 0);
    EXPECT_EQ(std::string(four, 4), "BBBB");
    EXPECT_EQ(ReadChunkPayload(2), "outer");
    EXPECT_TRUE(log.lines.empty());
    serialize.Close();
    // With nothing pushed, PopState fails.
    EXPECT_EQ(serialize.PopState(), vlx::VL_FAILED);
}

TEST_F(SerializeTest, PushStateKeepsTheOuterXmlDocument)
{
    const std::string header = GoodId() + " Version=\"65543\"";
    dir.Write("outer.xvlx", XmlFile(header, "<Properties />\n<Units />\n"));
    dir.Write("inner.xvlx", XmlFile(header, "<Units />\n"));
    ASSERT_EQ(serialize.Open(Engine("outer.xvlx"), 0), 0);
    // Moves from Properties to Units, so the element restored later is not simply the default one.
    VLXmlElement* units = serialize.NextSiblingElement(serialize.GetCurrentElement());
    serialize.SetCurrentElement(units);

    ASSERT_EQ(serialize.PushState(), 0);
    ASSERT_EQ(serialize.Open(Engine("inner.xvlx"), 1), 0);
    serialize.Close();
    ASSERT_EQ(serialize.PopState(), 0);

    // The same element pointer comes back, so the outer document was kept and not rebuilt.
    EXPECT_EQ(serialize.GetCurrentElement(), units);
    std::string name;
    serialize.GetElementName(&name, serialize.GetCurrentElement());
    EXPECT_EQ(name, "Units");
    serialize.Close();
}

TEST_F(SerializeTest, ReadAndWriteNeedAnOpenFile)
{
    char byte = 0;
    // With no file open, Write, Read, BeginChunk and NextChunk all refuse with VL_E_SERIALIZE,
    // while Close has nothing to do and returns 0.
    EXPECT_EQ(serialize.Write(&byte, 1), vlx::VL_E_SERIALIZE);
    EXPECT_EQ(serialize.Read(&byte, 1), vlx::VL_E_SERIALIZE);
    EXPECT_EQ(serialize.BeginChunk(), vlx::VL_E_SERIALIZE);
    EXPECT_EQ(serialize.NextChunk(false, -1), vlx::VL_E_SERIALIZE);
    EXPECT_EQ(serialize.Close(), 0);
}

// ------------------------------------------------------------------ the file list

TEST_F(SerializeTest, FileListLookups)
{
    const std::string header = LongHeader();
    dir.Write("main.vlx", header);
    dir.Write("level.one.vlx", header);
    ASSERT_EQ(serialize.Open(Engine("main.vlx"), 0), 0);
    serialize.Close();
    // Opening at GetVLXCount appends level.one.vlx as entry 1.
    ASSERT_EQ(serialize.Open(Engine("level.one.vlx"), serialize.GetVLXCount()), 0);
    serialize.Close();
    ASSERT_EQ(serialize.GetVLXCount(), 2);

    // A bare title is matched against the entry titles. A name with a dot is taken as a path and
    // must resolve to an entry's full path.
    EXPECT_EQ(serialize.FindVLXIndex("main"), 0);
    EXPECT_EQ(serialize.FindVLXIndex("level.one"), -1) << "a name with a dot is a path";
    EXPECT_EQ(serialize.FindVLXIndex(Engine("level.one.vlx")), 1);
    EXPECT_EQ(serialize.FindVLXIndex("MAIN"), -1) << "letter case counts";
    // A relative path resolves against the main file's directory.
    EXPECT_EQ(serialize.FindVLXIndex("main.vlx"), 0) << "relative to the main file";

    const std::string* directory = nullptr;
    // Index -1 names the main file.
    serialize.GetVLXDirectory(&directory, -1);
    EXPECT_EQ(*directory, EngineDir());

    // The main entry cannot be removed. Removing entry 1 shrinks the list, and that index then
    // gives null.
    EXPECT_EQ(serialize.RemoveVLX(0), vlx::VL_FAILED);
    EXPECT_EQ(serialize.RemoveVLX(1), 0);
    EXPECT_EQ(serialize.GetVLXCount(), 1);
    EXPECT_EQ(serialize.GetVLXEntry(1), nullptr);

    // Release leaves one empty main entry whose directory is the disk's current directory.
    serialize.Release(2);
    ASSERT_EQ(serialize.GetVLXCount(), 1);
    EXPECT_EQ(serialize.GetVLXEntry(0)->path, "");
    std::string current;
    disk.GetCurrentDirectory(&current);
    EXPECT_EQ(serialize.GetVLXEntry(0)->directory, current);
}

TEST_F(SerializeTest, HasFileChanged)
{
    dir.Write("a.txt", "x");
    // The first query for a path counts as a change. The second, which differs only in letter
    // case, does not.
    EXPECT_TRUE(serialize.HasFileChanged(Engine("a.txt")));
    EXPECT_FALSE(serialize.HasFileChanged(Engine("A.TXT"))) << "paths are compared without letter case";
    // A missing file counts as changed on every query.
    EXPECT_TRUE(serialize.HasFileChanged(Engine("none.txt")));
    EXPECT_TRUE(serialize.HasFileChanged(Engine("none.txt")));
    // After Init(2), a.txt counts as changed again, so what was recorded is forgotten.
    serialize.Init(2);
    EXPECT_TRUE(serialize.HasFileChanged(Engine("a.txt")));
}

TEST_F(SerializeTest, ModuleFaces)
{
    // out starts out pointing at itself, so the null after the refused query shows that
    // QueryInterface cleared it.
    void* out = &out;
    const u64 id = vlx::VLID_IVLSerialize;
    ASSERT_EQ(serialize.QueryInterface(&id, &out), 0);
    EXPECT_EQ(out, static_cast<vlx::IVLSerialize*>(&serialize));
    const u64 other = vlx::VLID_IVLFile;
    // An interface id this object does not provide gives 2 and a null pointer.
    EXPECT_EQ(serialize.QueryInterface(&other, &out), 2);
    EXPECT_EQ(out, nullptr);

    RecordingLua lua;
    // With a recording Lua module added to the core, Init(1) registers serialize as the
    // VLFileManager library.
    core.Add(&lua);
    serialize.Init(1);
    ASSERT_EQ(lua.libraries.count("VLFileManager"), 1u);
    EXPECT_EQ(lua.libraries["VLFileManager"], static_cast<vlx::VLLuaLibrary*>(&serialize));
}

// ------------------------------------------------------------------ paths

TEST(SerializePathTest, NormalisePath)
{
    // Each pair is an input and its expected output. A ".." removes from the second backslash
    // before it through the dots, and "\.\" collapses. A ".." without two backslashes before it
    // stays. Forward slashes become backslashes only at the end, so "a/../b" keeps its "..". A
    // ".." inside a name such as "b..c" still cuts: "C:\a\b..c\d" becomes "C:c\d".
    const std::pair<std::string, std::string> cases[] = {
        {"C:\\a\\b\\..\\c", "C:\\a\\c"},
        {"C:\\a\\.\\b", "C:\\a\\b"},
        {"C:\\a\\b\\..\\..\\c", "C:\\c"},
        {"C:\\..\\..\\x", "C:\\..\\..\\x"},
        {"a/../b", "a\\..\\b"},
        {"C:\\a\\b..c\\d", "C:c\\d"},
        {"C:\\a\\.\\.\\b", "C:\\a\\b"},
        {"", ""},
        {"..", ".."},
    };
    for (const auto& c : cases) {
        std::string path = c.first;
        vlx::VLSerialize::NormalisePath(&path);
        EXPECT_EQ(path, c.second) << c.first;
    }
}

// The clean-up as passes over the whole path, one per cut: the walk must give
// what they give, on every path.
std::string CleanedByPasses(std::string s)
{
    // Repeats whole passes while a cut happened and another ".." lay after it.
    bool again = true;
    while (again) {
        again = false;
        // Positions of the last two backslashes seen before the current character, or -1 if none
        // yet.
        long last = -1;
        long beforeLast = -1;
        // Stops one short of the end, because a pair needs two characters.
        for (std::size_t i = 0; i + 1 < s.size(); ++i) {
            if (s[i] == '\\') {
                beforeLast = last;
                last = static_cast<long>(i);
                continue;
            }
            // Only the first ".." in the path is handled in a pass. The break below ends the scan
            // whether or not it cut.
            if (s[i] != '.' || s[i + 1] != '.') continue;
            // Checked before erasing, on the text after this pair, to decide whether another pass
            // is needed.
            const bool morePairs = s.find("..", i + 2) != std::string::npos;
            // Needs two backslashes before the pair, and erases from the earlier one through the
            // dots. In "C:\a\b\..\c" the earlier backslash is at 4 and the dots at 7, so "\b\.."
            // goes and "C:\a\c" remains.
            if (beforeLast != -1) {
                s.erase(static_cast<std::size_t>(beforeLast), i + 2 - static_cast<std::size_t>(beforeLast));
                again = morePairs;
            }
            break;
        }
        // Then removes every "\.\" by dropping its first two characters, searching again from the
        // same spot so that runs like "\.\.\" collapse fully.
        for (std::size_t at = s.find("\\.\\"); at != std::string::npos; at = s.find("\\.\\", at)) s.erase(at, 2);
    }
    // Slashes become backslashes only after the cuts, so a forward slash never counts as a
    // separator above.
    for (char& c : s) {
        if (c == '/') c = '\\';
    }
    return s;
}

TEST(SerializePathTest, NormalisePathCleansAsPassesDo)
{
    // Every path of up to 9 characters over the characters that matter, then
    // longer random ones.
    const char alphabet[] = {'\\', '.', 'a', '/'};
    // Builds every string of up to 9 characters over the four characters, one length at a time.
    // begin and end bound the strings of the previous length, giving 349525 strings including the
    // empty one.
    std::vector<std::string> paths = {""};
    for (std::size_t begin = 0, length = 1; length <= 9; ++length) {
        const std::size_t end = paths.size();
        for (std::size_t i = begin; i < end; ++i)
            for (char c : alphabet) paths.push_back(paths[i] + c);
        begin = end;
    }
    // A fixed seed makes the random paths the same on every run.
    std::mt19937 random(7);
    for (int n = 0; n < 100000; ++n) {
        std::string path = "C:";
        const std::size_t length = random() % 80;
        for (std::size_t i = 0; i < length; ++i) {
            // Weighted towards the cuts: ".." and "\.\" come often.
            const unsigned pick = random() % 8;
            // 3 picks in 8 give a backslash, 3 give a dot, and the other 2 give 'a' or '/' at
            // random.
            path += pick < 3 ? '\\' : pick < 6 ? '.' : alphabet[2 + random() % 2];
        }
        paths.push_back(path);
    }
    for (const std::string& original : paths) {
        std::string path = original;
        vlx::VLSerialize::NormalisePath(&path);
        // ASSERT stops at the first mismatch instead of reporting thousands.
        ASSERT_EQ(path, CleanedByPasses(original)) << original;
    }
}

// A path of many cuts is cleaned in one walk (the passes took minutes here).
TEST(SerializePathTest, NormalisePathOfManyCuts)
{
    std::string path = "C:\\";
    // 80000 copies of "a\..\" each cancel out, leaving only b after "C:\".
    for (int i = 0; i < 80000; ++i) path += "a\\..\\";
    path += "b";
    vlx::VLSerialize::NormalisePath(&path);
    EXPECT_EQ(path, "C:\\b");
}

TEST_F(SerializeTest, AbsoluteAndRelativePaths)
{
    SetMainDirectory("C:\\game\\data\\");
    // A relative path joins the main directory, and a leading backslash keeps only the drive.
    // "..\" climbs one directory, another drive stays as given, and an empty path gives the
    // directory itself.
    const std::pair<std::string, std::string> absolute[] = {
        {"img\\x.tga", "C:\\game\\data\\img\\x.tga"},
        {"\\other\\y", "C:\\other\\y"},
        {"..\\z", "C:\\game\\z"},
        {"D:\\z", "D:\\z"},
        {"", "C:\\game\\data\\"},
        {"x", "C:\\game\\data\\x"},
    };
    for (const auto& c : absolute) {
        std::string out;
        EXPECT_EQ(serialize.GetAbsolutePath(-1, c.first, &out), 0);
        EXPECT_EQ(out, c.second) << c.first;
    }
    // Going the other way, a path on another branch of the same drive gets "..\" steps, and the
    // drive and directory match ignores letter case. Another drive stays absolute, and an already
    // relative path comes back unchanged.
    const std::pair<std::string, std::string> relative[] = {
        {"C:\\game\\sound\\y.wav", "..\\sound\\y.wav"},
        {"C:\\GAME\\DATA\\x", "x"},
        {"D:\\z", "D:\\z"},
        {"img\\a.tga", "img\\a.tga"},
        {"C:\\other\\q", "..\\..\\other\\q"},
    };
    for (const auto& c : relative) {
        std::string out;
        EXPECT_EQ(serialize.GetRelativePath(-1, c.first, &out), 0);
        EXPECT_EQ(out, c.second) << c.first;
    }
}

TEST_F(SerializeTest, PathsOfAUnitFollowItsFile)
{
    FakeUnits units;
    // Unit 0 belongs to file 1, and unit 1 claims file 7, which is not in the list.
    units.vlxIndexOfUnit = {1, 7};
    serialize.SetUnitFileLink(&units);
    SetMainDirectory("C:\\game\\");
    dir.Write("extra.vlx", LongHeader());
    // The added file at index 1 lives in the test directory, unlike the main file.
    ASSERT_EQ(serialize.Open(Engine("extra.vlx"), 1), 0);
    serialize.Close();
    std::string out;
    // Unit 0 resolves against file 1's directory.
    serialize.GetAbsolutePath(0, "a.txt", &out);
    EXPECT_EQ(out, EngineDir() + "a.txt");
    serialize.GetAbsolutePath(1, "a.txt", &out);
    EXPECT_EQ(out, "C:\\game\\a.txt") << "an index outside the list counts as the main file";
    const std::string* directory = nullptr;
    // GetVLXDirectory also takes a unit index: unit 0 gives file 1's directory, not the main one.
    serialize.GetVLXDirectory(&directory, 0);
    EXPECT_EQ(*directory, EngineDir());
}

TEST_F(SerializeTest, GetDirectoryOf)
{
    std::string current;
    disk.GetCurrentDirectory(&current);
    // An absolute path keeps its directory with a trailing backslash. A bare name gives the
    // current directory, and a relative one is appended to it. A path rooted at a backslash takes
    // the first two characters (the drive) of the current directory.
    const std::pair<std::string, std::string> cases[] = {
        {"C:\\a\\b.vlx", "C:\\a\\"},
        {"b.vlx", current},
        {"sub\\b.vlx", current + "sub\\"},
        {"\\x\\b.vlx", current.substr(0, 2) + "\\x\\"},
    };
    for (const auto& c : cases) {
        std::string out;
        serialize.GetDirectoryOf(c.first, &out);
        EXPECT_EQ(out, c.second) << c.first;
    }
}

TEST_F(SerializeTest, SplitListAndFileTitles)
{
    // The text is split on '|'. Empty pieces are kept, trailing ones included, and an empty string
    // gives no pieces. The output starts as {"stale"} to show it is replaced, not appended to.
    const std::pair<std::string, std::vector<std::string>> lists[] = {
        {"a|b", {"a", "b"}}, {"a||bc", {"a", "", "bc"}}, {"ab|", {"ab", ""}}, {"a", {"a"}}, {"", {}},
    };
    for (const auto& c : lists) {
        std::vector<std::string> out = {"stale"};
        serialize.SplitList(c.first, &out);
        EXPECT_EQ(out, c.second) << c.first;
    }
    // The title drops the directory and only the last extension. A dot in a directory name does
    // not count.
    const std::pair<std::string, std::string> titles[] = {
        {"C:\\dir.x\\name", "name"}, {"a.b.c", "a.b"}, {"C:\\d\\f.vlx", "f"}, {"plain", "plain"}, {".vlx", ""},
    };
    for (const auto& c : titles) {
        std::string out;
        serialize.ExtractFileTitle(&out, c.first);
        EXPECT_EQ(out, c.second) << c.first;
    }
}

// ------------------------------------------------------------------ XML helpers

TEST_F(SerializeTest, XmlAttributesAndElementNames)
{
    ASSERT_EQ(serialize.BeginSave(Engine("x.xvlx"), 0, false), 0);
    VLXmlElement* doc = serialize.GetXMLDocument();
    // The space and the dot in "my attr.1" become underscores in the stored name.
    VLXmlElement* e = serialize.AddElement(doc, "my attr.1");
    // An empty name is written as the placeholder element <_vOiD_ />, yet reads back as an empty
    // name.
    VLXmlElement* empty = serialize.AddElement(doc, "");
    const u64 id = 255;
    // The id becomes the element name in 16 upper-case hexadecimal digits, so 255 is written as
    // 00000000000000FF.
    VLXmlElement* byId = serialize.AddElementById(doc, &id);
    // 4294967295 is written as -1, the same 32 bits read as signed.
    serialize.SetAttributeUInt(e, "u", 4294967295u);
    serialize.SetAttributeId(e, "id", &id);
    // Floats are written as the shortest text that reads back exactly: 0.1, 123456.79 and
    // 0.33333334.
    serialize.SetAttributeFloat(e, "f", 0.1f);
    serialize.SetAttributeFloat(e, "big", 123456.789f);
    serialize.SetAttributeFloat(e, "third", 1.0f / 3.0f);
    serialize.SetAttributeBool(e, "b", true);
    serialize.SetAttributeString(e, "lower", "ff");

    std::string text;
    serialize.GetElementName(&text, e);
    EXPECT_EQ(text, "my_attr_1");
    serialize.GetElementName(&text, empty);
    EXPECT_EQ(text, "");
    EXPECT_EQ(serialize.GetElementId(byId), 255u);
    ASSERT_EQ(serialize.Close(), 0);

    const std::string file = dir.Read("x.xvlx");
    EXPECT_NE(file.find("<my_attr_1 u=\"-1\" id=\"00000000000000FF\" f=\"0.1\" big=\"123456.79\" third=\"0.33333334\""),
              std::string::npos)
        << file;
    EXPECT_NE(file.find("<_vOiD_ />"), std::string::npos) << file;

    ASSERT_EQ(serialize.Open(Engine("x.xvlx"), 0), 0);
    e = serialize.GetCurrentElement();
    EXPECT_EQ(serialize.GetAttributeInt(e, "u"), -1);
    EXPECT_EQ(serialize.GetAttributeId(e, "id"), 255u);
    EXPECT_EQ(serialize.GetAttributeFloat(e, "f"), 0.1f);
    EXPECT_EQ(serialize.GetAttributeFloat(e, "big"), 123456.789f);
    EXPECT_EQ(serialize.GetAttributeFloat(e, "third"), 1.0f / 3.0f);
    EXPECT_TRUE(serialize.GetAttributeBool(e, "b"));
    EXPECT_NE(serialize.GetAttributeId(e, "lower"), 255u) << "lower-case letters are not hexadecimal digits";
    // A missing attribute gives 0, 0.0f, false, 0 or an empty string, depending on the type asked
    // for.
    EXPECT_EQ(serialize.GetAttributeInt(e, "missing"), 0);
    EXPECT_EQ(serialize.GetAttributeFloat(e, "missing"), 0.0f);
    EXPECT_FALSE(serialize.GetAttributeBool(e, "missing"));
    EXPECT_EQ(serialize.GetAttributeId(e, "missing"), 0u);
    serialize.GetAttributeString(&text, e, "missing");
    EXPECT_EQ(text, "");
    // An element named by an id begins with a digit; it still reads back.
    VLXmlElement* idElement = serialize.NextSiblingElement(serialize.NextSiblingElement(e));
    EXPECT_EQ(serialize.GetElementId(idElement), 255u);
    serialize.GetElementName(&text, idElement);
    EXPECT_EQ(text, "00000000000000FF");
    // The id element is the last one and has no children.
    EXPECT_EQ(serialize.NextSiblingElement(idElement), nullptr);
    EXPECT_EQ(serialize.FirstChildElement(idElement), nullptr);
    serialize.Close();

    // No element (a caller's failed lookup) is refused, never written through.
    EXPECT_EQ(serialize.SetAttributeInt(nullptr, "a", 1), vlx::VL_BADARGUMENT);
    EXPECT_EQ(serialize.AddElement(nullptr, "a"), nullptr);
    EXPECT_EQ(serialize.GetAttributeInt(nullptr, "a"), 0);
    EXPECT_EQ(serialize.GetAttributeId(nullptr, "a"), 0u);
    serialize.GetAttributeString(&text, nullptr, "a");
    EXPECT_EQ(text, "");
    serialize.GetElementName(&text, nullptr);
    EXPECT_EQ(text, "");
    EXPECT_EQ(serialize.GetElementId(nullptr), 0u);
    EXPECT_EQ(serialize.FirstChildElement(nullptr), nullptr);
    EXPECT_EQ(serialize.NextSiblingElement(nullptr), nullptr);
}

// Every float written as text reads back as the same bits, including those
// whose shortest text lies so near the middle between two floats that a
// reading rounded twice (to a double, then to a float) lands on the neighbour.
TEST_F(SerializeTest, FloatTextsReadBackAsTheSameFloat)
{
    // Each pattern goes into a float bit for bit and is compared bit for bit after reading, so the
    // sign and every special value are checked exactly rather than by float equality.
    const u32 bits[] = {0x15AE43FD, 0x95AE43FD, 0x7F7FFFFF, 0x00000001, 0x80000000, 0x7F800000, 0xFF800000, 0x3DCCCCCD};
    ASSERT_EQ(serialize.BeginSave(Engine("f.xvlx"), 0, false), 0);
    VLXmlElement* e = serialize.AddElement(serialize.GetXMLDocument(), "F");
    for (std::size_t i = 0; i < std::size(bits); ++i) {
        float value;
        // memcpy copies the bits without the aliasing problems a pointer cast would bring.
        std::memcpy(&value, &bits[i], sizeof value);
        serialize.SetAttributeFloat(e, ("v" + std::to_string(i)).c_str(), value);
    }
    ASSERT_EQ(serialize.Close(), 0);
    EXPECT_NE(dir.Read("f.xvlx").find("v0=\"7.038531e-26\""), std::string::npos) << "the shortest text is kept";
    ASSERT_EQ(serialize.Open(Engine("f.xvlx"), 0), 0);
    e = serialize.GetCurrentElement();
    for (std::size_t i = 0; i < std::size(bits); ++i) {
        const float value = serialize.GetAttributeFloat(e, ("v" + std::to_string(i)).c_str());
        u32 read;
        std::memcpy(&read, &value, sizeof read);
        // Printed in hexadecimal so that a failure names the pattern.
        EXPECT_EQ(read, bits[i]) << std::hex << bits[i];
    }
    serialize.Close();
}

TEST(SerializeXmlTextTest, IntegersReadAsAtoiDoes)
{
    // Builds its own core, disk and serializer rather than using the fixture, so the disk is the
    // only module registered.
    vlxtest::FakeCore core;
    vlx::VLSerialize serialize;
    vlxtest::TempDir dir;
    vlx::VLFile disk;
    disk.Init(0);
    core.Add(&disk);
    // The version " +65000xyz" reads as 65000: leading spaces and a plus sign are accepted, and
    // the trailing letters are ignored.
    dir.Write("n.xvlx", "<XVLXHeader ID=\"" + vlx::VLSerialize::FileKindText() +
                            "\" Version=\" +65000xyz\" />\n<N a=\"  -12ab\" b=\"x1\" c=\"99999999999\" d=\"-99999999999\" />");
    ASSERT_EQ(serialize.Open(vlos::ToEnginePath(dir.File("n.xvlx")), 0), 0);
    EXPECT_EQ(serialize.GetFileVersion(), 65000u);
    VLXmlElement* e = serialize.GetCurrentElement();
    // Digits are read up to the first non-digit, giving 0 when none lead. Values beyond 32 bits
    // clamp to the largest or smallest int.
    EXPECT_EQ(serialize.GetAttributeInt(e, "a"), -12);
    EXPECT_EQ(serialize.GetAttributeInt(e, "b"), 0);
    EXPECT_EQ(serialize.GetAttributeInt(e, "c"), 2147483647);
    EXPECT_EQ(serialize.GetAttributeInt(e, "d"), -2147483647 - 1);
    serialize.Close();
}

} // namespace
