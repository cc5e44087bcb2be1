// The module list block of a binary project, read in editor mode: the reader
// takes the records its count gives and leaves the rest to the chunk check.
#include <gtest/gtest.h>
#include <string>
#include "core/VLModules.h"
#include "tests/support/VlxFileFixture.h"

namespace {

using namespace vlxtest;

class ModuleListTest : public VlxFileFixture {
protected:
    void SetUp() override
    {
        VlxFileFixture::SetUp();
        core.SetEditorMode(true);
    }

    vlx::VLModules modules;
};

TEST_F(ModuleListTest, BytesAfterTheLastRecordAreReportedByTheChunkCheck)
{
    const std::string record = Le64(0x42) + Le32(4) + Le32(0) + std::string("Mod\0", 4);
    struct Case {
        const char* what;
        std::string tail;
        bool reported;
    };
    const Case cases[] = {
        {"records only", "", false},
        {"bytes left over", "left", true},
    };
    for (const Case& c : cases) {
        log.lines.clear();
        dir.Write("modules.vlx", LongHeader() + Chunk(3, 0x10000, Le32(1) + Le32(0) + record + c.tail) +
                                     Chunk(7, 1, Le32(0xABCD)));
        ASSERT_EQ(serialize.Open(Engine("modules.vlx"), 0), 0) << c.what;
        EXPECT_EQ(modules.ReadModuleList(), 0) << c.what;
        ASSERT_EQ(modules.GetReferencedModules().size(), 1u) << c.what;
        EXPECT_EQ(modules.GetReferencedModules()[0].name, "Mod") << c.what;
        EXPECT_EQ(modules.GetReferencedModules()[0].id, 0x42u) << c.what;
        // The next chunk is still found where the block's size says.
        EXPECT_EQ(serialize.NextChunk(false, -1), 0) << c.what;
        EXPECT_EQ(serialize.ReadChunkHeader(7, 1, nullptr), 0) << c.what;
        vlx::u32 next = 0;
        EXPECT_EQ(serialize.Read(&next, 4), 0) << c.what;
        EXPECT_EQ(next, 0xABCDu) << c.what;
        serialize.Close();
        EXPECT_EQ(log.Count("Chunk invalid size. Chunk ID : 3"), c.reported ? 1 : 0) << c.what;
    }
}

// A count or a name length that runs past the block is damage: nothing of the
// list is taken, and nothing past the block is read as a record.
TEST_F(ModuleListTest, ACountOrNameRunningPastTheBlockIsDamage)
{
    const std::string record = Le64(0x42) + Le32(4) + Le32(0) + std::string("Mod\0", 4);
    struct Case {
        const char* what;
        std::string body;
    };
    const Case cases[] = {
        {"count past the block", Le32(0x10000000) + Le32(0) + record},
        {"name past the block", Le32(1) + Le32(0) + Le64(0x42) + Le32(4000) + Le32(0) + "Mod"},
    };
    for (const Case& c : cases) {
        log.lines.clear();
        dir.Write("modules.vlx", LongHeader() + Chunk(3, 0x10000, c.body) + Chunk(7, 1, Le32(0xABCD)));
        ASSERT_EQ(serialize.Open(Engine("modules.vlx"), 0), 0) << c.what;
        EXPECT_EQ(modules.ReadModuleList(), vlx::VL_E_SERIALIZE_SIZE) << c.what;
        EXPECT_TRUE(modules.GetReferencedModules().empty()) << c.what;
        serialize.Close();
        EXPECT_EQ(log.lines.size(), 1u) << c.what;
    }
}

// An XML list whose NbModules counts more modules than it holds gives those it holds.
TEST_F(ModuleListTest, AnXmlCountBeyondTheElementsTakesThoseThere)
{
    dir.Write("modules.xvlx", "<XVLXHeader ID=\"004B4D004C460046\" Version=\"65543\" />\n"
                              "<Properties Version=\"65537\" Number=\"0\" />\n"
                              "<Modules Version=\"65536\" NbModules=\"5\">\n"
                              "<VLD3D_dll UID=\"0000000000000042\" />\n</Modules>\n");
    ASSERT_EQ(serialize.Open(Engine("modules.xvlx"), 0), 0);
    serialize.SetCurrentElement(serialize.NextSiblingElement(serialize.GetCurrentElement()));
    EXPECT_EQ(modules.ReadModuleList(), 0);
    ASSERT_EQ(modules.GetReferencedModules().size(), 1u);
    EXPECT_EQ(modules.GetReferencedModules()[0].name, "VLD3D_dll");
    serialize.Close();
}

// Outside editor mode the list is passed over; an XML file written without
// it goes on with the element that follows, its units.
class ModuleListPlayTest : public VlxFileFixture {};

TEST_F(ModuleListPlayTest, AnXmlFileWithoutTheListKeepsTheElementAfterTheProperties)
{
    struct Case {
        const char* what;
        const char* modules;
    };
    const Case cases[] = {
        {"with the list", "<Modules Version=\"65536\" NbModules=\"0\" />\n"},
        {"without the list", ""},
    };
    for (const Case& c : cases) {
        dir.Write("play.xvlx", std::string("<XVLXHeader ID=\"004B4D004C460046\" Version=\"65543\" />\n"
                                           "<Properties Version=\"65537\" Number=\"0\" />\n") +
                                   c.modules + "<Units Version=\"131079\" />\n");
        ASSERT_EQ(serialize.Open(Engine("play.xvlx"), 0), 0) << c.what;
        serialize.SetCurrentElement(serialize.NextSiblingElement(serialize.GetCurrentElement()));
        vlx::VLModules modules;
        EXPECT_EQ(modules.ReadModuleList(), 0) << c.what;
        std::string name;
        ASSERT_NE(serialize.GetCurrentElement(), nullptr) << c.what;
        serialize.GetElementName(&name, serialize.GetCurrentElement());
        EXPECT_EQ(name, "Units") << c.what;
        serialize.Close();
    }
}

} // namespace
