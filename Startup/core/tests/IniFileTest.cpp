/*
 * Tests the ini reader from VLIniFileFactory and the VLConfig settings built on it, with files
 * served from an in-memory file system registered with a fake core. Open stores text under one
 * fixed path, opens it through the factory and keeps the reader in held, so TearDown releases
 * every reader. The tables spell out the lookup and number rules case by case. GetString, GetInt
 * and HasKey are checked together for each text, and GetInt and GetFloat for each number.
 */
#include <gtest/gtest.h>
#include <cfloat>
#include <climits>
#include <limits>
#include <string>
#include "tests/support/MemoryFileSystem.h"
#include "core/HostCore.h"
#include "core/VLConfig.h"
#include "core/VLIniFile.h"
#include "core/VLIniFileFactory.h"
#include "tests/support/FakeCore.h"

namespace {

using vlx::IVLIniFile;

class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both are added to the fake core, so HostQuery can find the file system and the factory.
        core.Add(&files);
        core.Add(&factory);
    }

    // A reader on `text`, released when the test ends.
    IVLIniFile* Open(const std::string& text)
    {
        // Every call uses the same path and overwrites the text stored by the previous call.
        files.files["C:\\game\\test.ini"] = text;
        IVLIniFile* ini = factory.OpenIniFile("C:\\game\\test.ini");
        held.emplace_back(ini);
        return ini;
    }
    void TearDown() override
    {
        for (IVLIniFile* ini : held) ini->Release();
    }

    vlxtest::FakeCore core;
    vlxtest::MemoryFileSystem files;
    vlx::VLIniFileFactory factory;
    std::vector<IVLIniFile*> held;
};

// One lookup: the file text, the section and key asked for, and the expected GetString text (empty
// when missing), GetInt number and HasKey answer.
struct LookupCase {
    const char* what;
    const char* text;
    const char* section;
    const char* key;
    const char* value;
    int number;
    bool hasKey;
};

// Read together, the rows show how keys match. Blanks are skipped while comparing, and a key
// matches as a prefix of a data line, so FIXED_DTX=5 is found for FIXED_DT with an empty value. A
// '[' anywhere opens a section, even inside a comment.
const LookupCase kLookups[] = {
    {"section and key match without regard to case", "[General]\r\nFIXED_DT=20\r\n", "GENERAL", "fixed_dt",
     "20", 20, true},
    {"blanks around the equals sign", "[General]\r\nFIXED_DT = 20\r\n", "General", "FIXED_DT", "20", 20, true},
    {"a comment ends the value, its blank stays", "[General]\r\nFIXED_DT=20 ; a comment\r\n", "General",
     "FIXED_DT", "20 ", 20, true},
    {"blanks inside brackets stay in the name", "[ General ]\r\nFIXED_DT=20\r\n", "General", "FIXED_DT", "", 0,
     false},
    {"the name with its blanks finds it", "[ General ]\r\nFIXED_DT=20\r\n", " general ", "FIXED_DT", "20", 20,
     true},
    {"a longer key on an earlier line wins", "[General]\r\nFIXED_DTX=5\r\nFIXED_DT=7\r\n", "General", "FIXED_DT",
     "", 0, true},
    {"a line feed ends a value as CR does", "[General]\nA=1\nB=2\n;end\n", "General", "A", "1", 1, true},
    {"a text of a line-feed file ends with its line", "[Resources]\nResourcesDirectory=gfx\nLog=1\n", "Resources",
     "ResourcesDirectory", "gfx", 0, true},
    {"a text ending in a backslash ends with its line", "[Script]\nScriptDirectory=script\\\nDebug=1\n", "Script",
     "ScriptDirectory", "script\\", 0, true},
    {"section without the key", "[General]\r\nA=1\r\n", "General", "B", "", 0, false},
    {"missing section", "[General]\r\nA=1\r\n", "Debug", "A", "", 0, false},
    {"the next section stops the search", "[a]\r\nx=1\r\n[b]\r\ny=2\r\n", "a", "y", "", 0, false},
    {"the later section is found", "[a]\r\nx=1\r\n[b]\r\ny=2\r\n", "B", "Y", "2", 2, true},
    {"a bracket inside a value opens a section", "[a]\r\nx=1 ; see [b]\r\ny=2\r\n", "b", "y", "2", 2, true},
    {"a bracket in a skipped line does not stop the search", "[a]\r\nx=1 ; see [b]\r\ny=2\r\n", "a", "y", "2", 2,
     true},
    {"the first of two equal sections wins", "[S]\r\nk=1\r\n[s]\r\nk=2\r\n", "s", "k", "1", 1, true},
    {"a later '[' replaces the name start", "[[General]\r\nk=3\r\n", "General", "k", "3", 3, true},
    {"a ']' without '[' is ignored", "]x\r\n[General]\r\nk=4\r\n", "General", "k", "4", 4, true},
    {"blanks inside the data line are ignored", "[General]\r\nFIX ED_DT\t= 9\r\n", "General", "FIXED_DT", "9",
     9, true},
    {"blanks inside the key are ignored", "[General]\r\nFIXED_DT=9\r\n", "General", " FIXED_ DT ", "9", 9,
     true},
    {"a key with nothing after '=' is empty", "[General]\r\nK=\r\n  5\r\n", "General", "K", "", 0, true},
    {"so is one with blanks after '=', line feeds alone", "[General]\nK= \t\n5\n", "General", "K", "", 0, true},
    {"a key without '=' has an empty value", "[General]\r\nK 5\r\n", "General", "K", "", 0, true},
    {"the value runs to the end of the data", "[General]\r\nK=abc", "General", "K", "abc", 0, true},
    {"a section at the end has no body", "[General]\r\nK=1\r\n[Empty]\r\n", "Empty", "K", "", 0, false},
    {"a key at the end without value", "[General]\r\nK", "General", "K", "", 0, true},
    {"the data ends inside the key", "[General]\r\nKE", "General", "KEY", "", 0, false},
};

TEST_F(IniFileTest, LookupRules)
{
    for (const LookupCase& c : kLookups) {
        IVLIniFile* ini = Open(c.text);
        // A sentinel value, so a lookup that wrote nothing would show. Every row expects GetString
        // to write something, an empty string when the key is missing.
        std::string value = "untouched";
        ini->GetString(&value, c.section, c.key);
        EXPECT_EQ(value, c.value) << c.what;
        EXPECT_EQ(ini->GetInt(c.section, c.key), c.number) << c.what;
        EXPECT_EQ(ini->HasKey(c.section, c.key), c.hasKey) << c.what;
    }
}

TEST_F(IniFileTest, NumberConversions)
{
    struct Case {
        const char* value;
        int number;
        float real;
    };
    // GetInt reads an optional sign and digits, stops at anything else and clamps to the int
    // range. GetFloat also reads a fraction and an exponent, so "-1e3x" gives -1 and -1000. Hex,
    // inf and nan all read as 0.
    const Case cases[] = {
        {"42", 42, 42.0f},
        {"-12abc", -12, -12.0f},
        {"+7", 7, 7.0f},
        {"abc", 0, 0.0f},
        {"2.5", 2, 2.5f},
        {".5", 0, 0.5f},
        {"-1e3x", -1, -1000.0f},
        {"3e", 3, 3.0f},
        {"0x10", 0, 0.0f},
        {"inf", 0, 0.0f},
        {"nan", 0, 0.0f},
        {"99999999999", INT_MAX, 99999999999.0f},
        {"-99999999999", INT_MIN, -99999999999.0f},
        // Past the float range a value becomes infinite, as single precision has it.
        {"1e999", 1, std::numeric_limits<float>::infinity()},
        {"-1e60", -1, -std::numeric_limits<float>::infinity()},
        {"3.4028234e38", 3, FLT_MAX},
    };
    for (const Case& c : cases) {
        IVLIniFile* ini = Open(std::string("[N]\r\nv=") + c.value + "\r\n");
        EXPECT_EQ(ini->GetInt("N", "v"), c.number) << c.value;
        EXPECT_EQ(ini->GetFloat("N", "v"), c.real) << c.value;
    }
}

TEST_F(IniFileTest, MissingFileGivesAnEmptyReader)
{
    // A missing file still gives a reader, and it answers as an empty file would.
    IVLIniFile* ini = factory.OpenIniFile("C:\\game\\missing.ini");
    ASSERT_NE(ini, nullptr);
    held.push_back(ini);
    std::string value = "untouched";
    ini->GetString(&value, "General", "FIXED_DT");
    EXPECT_EQ(value, "");
    EXPECT_EQ(ini->GetInt("General", "FIXED_DT"), 0);
    EXPECT_EQ(ini->GetFloat("General", "FIXED_DT"), 0.0f);
    EXPECT_FALSE(ini->HasKey("General", "FIXED_DT"));
    EXPECT_FALSE(ini->HasKey("", ""));
}

TEST_F(IniFileTest, ShortReadsStillLoadTheWholeFile)
{
    // Each read returns at most 3 bytes, so the whole file only loads if reading is repeated until
    // all of it is in.
    files.readChunk = 3;
    IVLIniFile* ini = Open("[General]\r\nFIXED_DT=20\r\n[Debug]\r\nContinuousCheckMem=1\r\n");
    EXPECT_EQ(ini->GetInt("General", "FIXED_DT"), 20);
    EXPECT_EQ(ini->GetInt("Debug", "ContinuousCheckMem"), 1);
    // Every handle opened to load the file has been closed again.
    EXPECT_EQ(files.OpenHandles(), 0u);
}

TEST_F(IniFileTest, ReadersAreCountedAndTheFactoryIsFoundThroughTheCore)
{
    vlx::IVLIniFileFactory* found = vlx::HostQuery<vlx::IVLIniFileFactory>();
    EXPECT_EQ(found, static_cast<vlx::IVLIniFileFactory*>(&factory));
    EXPECT_EQ(vlx::VLIniFileFactory::Instance(), &factory);

    IVLIniFile* ini = found->OpenIniFile("C:\\game\\missing.ini");
    // A new reader starts with one reference, so AddRef gives 2 and two Releases bring it to 0.
    EXPECT_EQ(ini->AddRef(), 2);
    EXPECT_EQ(ini->Release(), 1);
    EXPECT_EQ(ini->Release(), 0);

    void* out = &out;
    const vlx::u64 id = vlx::VLID_IVLFile;
    ini = Open("");
    // A reader does not answer the file interface: it returns 2 and sets out to null.
    EXPECT_EQ(ini->QueryInterface(&id, &out), 2);
    EXPECT_EQ(out, nullptr);
}

// --- VLConfig ---

TEST_F(IniFileTest, ConfigReadsTheCoreSettingsFromConfigIni)
{
    files.files["config.ini"] = "[General]\r\nFIXED_DT=20\r\n[Debug]\r\nContinuousCheckMem=1\r\n";
    vlx::VLConfig config;
    EXPECT_EQ(config.GetInt("", "FIXED_DT"), 0); // not read before stage 1
    config.Init(1);
    EXPECT_EQ(config.GetInt("", "FIXED_DT"), 20);
    // An empty section name reads General, and section names ignore case.
    EXPECT_EQ(config.GetInt("general", "FIXED_DT"), 20);
    EXPECT_EQ(config.GetInt("Debug", "ContinuousCheckMem"), 1);
    EXPECT_EQ(config.GetInt("Debug", "FIXED_DT"), 0);

    files.files["config.ini"] = "[General]\r\nFIXED_DT=99\r\n";
    EXPECT_EQ(config.GetInt("", "FIXED_DT"), 20); // read once

    // Release(3) drops the loaded settings, so lookups give 0 again.
    config.Release(3);
    EXPECT_EQ(config.GetInt("", "FIXED_DT"), 0);
}

TEST_F(IniFileTest, ConfigWithoutConfigIniGivesZero)
{
    vlx::VLConfig config;
    config.Init(1);
    // Without config.ini, every setting reads as zero after Init(1).
    EXPECT_EQ(config.GetInt("", "FIXED_DT"), 0);
    EXPECT_EQ(config.GetInt("Debug", "ContinuousCheckMem"), 0);
    void* out = &out;
    const vlx::u64 id = vlx::VLID_IVLFile;
    // VLConfig also returns 2 and sets out to null for the file interface.
    EXPECT_EQ(config.QueryInterface(&id, &out), 2);
    EXPECT_EQ(out, nullptr);
}

} // namespace
