/*
 * Exercises the property registry, which gives each registered variable its value from config.ini,
 * else from the loaded project's properties block, else leaves the owner's default. The byte
 * helpers at the top build little-endian chunk records, so expected files do not depend on the
 * reader under test. The fixture adds file, ini, serialize and log services to a fake core and
 * captures log lines. Its helpers write files into a temporary folder and open them through the
 * serializer before calling LoadProperties or SaveProperties. Tests follow the engine's order:
 * load the block, register owners, save, then Release(2) to unload.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "files/VLFile.h"
#include "core/VLIniFileFactory.h"
#include "core/VLLog.h"
#include "core/VLProperties.h"
#include "files/VLSerialize.h"
#include "platform/os/OsPath.h"
#include "tests/support/FakeCore.h"
#include "tests/support/TempDir.h"
#include "vlx/IVLPropertyUpdater.h"

namespace {

using vlx::s32;
using vlx::u32;
using vlx::u64;
using vlx::VLPropertyDesc;

// Stored bytes, built here field by field apart from the reader under test.
std::string Le32(u32 v)
{
    // Writes the low byte first, so 0x00010006 becomes the bytes 06 00 01 00.
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
    return s;
}
// Low 32-bit word first, then the high word, so an id of 0x40 gives 40 followed by seven zero
// bytes.
std::string Le64(u64 v) { return Le32(static_cast<u32>(v)) + Le32(static_cast<u32>(v >> 32)); }
// Eight bytes in all: the count in the low four, then a zero word.
std::string Count(u32 n) { return Le32(n) + Le32(0); }
// A 32-bit length followed by the raw bytes with no terminator: Text("abc") is 03 00 00 00 'a' 'b'
// 'c'.
std::string Text(const std::string& t) { return Le32(static_cast<u32>(t.size())) + t; }
// Each stored field carries a 32-bit size before its bytes: 8 for an id, 4 for a type or integer,
// 1 for a bool.
std::string IdField(u64 id) { return Le32(8) + Le64(id); }
std::string TypeField(s32 type) { return Le32(4) + Le32(static_cast<u32>(type)); }
std::string IntValue(s32 v) { return Le32(4) + Le32(static_cast<u32>(v)); }
std::string BoolValue(bool v) { return Le32(1) + std::string(1, v ? '\1' : '\0'); }
std::string FloatValue(float v)
{
    // Copies the float's bit pattern unchanged, so a value such as 1/3 is stored exactly and not
    // as text.
    u32 bits;
    std::memcpy(&bits, &v, sizeof bits);
    return Le32(4) + Le32(bits);
}
std::string Chunk(u32 id, u32 version, const std::string& payload)
{
    // The 16-byte chunk header counts itself in the size field, so a 10-byte payload gives a size
    // of 26.
    return Le32(id) + Le32(version) + Le32(static_cast<u32>(16 + payload.size())) + Le32(0) + payload;
}
// A binary vlx file of version 0x00010006, whose header is 16 bytes long.
std::string VlxFile(const std::string& chunks) { return "VLX " + Le32(0x00010006) + Le32(0) + Le32(0) + chunks; }

// 0x00010001 is 65537, the Version the XML test expects in its <Properties> element.
constexpr u32 kVersion = 0x00010001;

// One variable of every property type, so that a table row picks its own.
struct Variable {
    s32 i = -1;
    std::string s = "default";
    bool b = false;
    float f = -1.0f;

    // Any type other than int, string or bool, including unknown numbers, maps to the float. Tests
    // pass type numbers 0 to 3 directly, relying on the order int, string, bool, float.
    void* For(int type)
    {
        switch (type) {
        case vlx::VL_PROP_INT: return &i;
        case vlx::VL_PROP_STRING: return &s;
        case vlx::VL_PROP_BOOL: return &b;
        default: return &f;
        }
    }
    // Strings are quoted so an empty value shows as ''. Floats use %g, which keeps six significant
    // digits: 1/3 shows as 0.333333, so exact float checks are made separately.
    std::string Show(int type) const
    {
        char text[32];
        switch (type) {
        case vlx::VL_PROP_INT: return std::to_string(i);
        case vlx::VL_PROP_STRING: return "'" + s + "'";
        case vlx::VL_PROP_BOOL: return b ? "true" : "false";
        default: std::snprintf(text, sizeof text, "%g", static_cast<double>(f)); return text;
        }
    }
};

class RecordingUpdater : public vlx::IVLPropertyUpdater {
public:
    // Keeps the ids in the order the registry reported them, so tests can check both which
    // properties were notified and in what order.
    void OnPropertyChanged(const VLPropertyDesc* desc) override { told.push_back(desc->id); }
    std::vector<u64> told;
};

// With no updater passed, the descriptor carries null and no notification can be recorded.
VLPropertyDesc Desc(u64 id, int type, void* value, const std::string& key, const std::string& category = "General",
                    vlx::IVLPropertyUpdater* updater = nullptr)
{
    VLPropertyDesc d;
    d.id = id;
    d.type = type;
    d.value = value;
    d.key = key;
    d.category = category;
    d.updater = updater;
    return d;
}

// The ini factory, counting the files it reads.
class CountingIniFactory : public vlx::VLIniFileFactory {
public:
    vlx::IVLIniFile* OpenIniFile(const std::string& path) override
    {
        // Counts each open before passing it to the real factory, so reading still happens and the
        // test sees how many times config.ini was opened.
        ++opens;
        return VLIniFileFactory::OpenIniFile(path);
    }
    int opens = 0;
};

class PropertiesTest : public ::testing::Test {
protected:
    // dir_ is declared before cwd_, so the temporary folder exists before it becomes the current
    // directory.
    PropertiesTest() : cwd_(dir_.Path()) {}

    void SetUp() override
    {
        // s_lines is static and outlives each test, so it is cleared here to stop earlier tests'
        // log lines from matching.
        s_lines.clear();
        file_.Init(0); // the start directory becomes the test's folder
        core_.Add(&file_);
        core_.Add(&ini_);
        core_.Add(&serialize_);
        core_.Add(&log_);
        // From here on, every log line goes to Capture, which lets Logged check messages written
        // by the serializer and the registry.
        log_.SetCallback(&PropertiesTest::Capture);
    }

    static void Capture(const char* text, int, int) { s_lines.push_back(text); }
    // Matches a prefix and not a whole line, so a check can ignore the details that follow a
    // message.
    static bool Logged(const std::string& start)
    {
        for (const std::string& line : s_lines)
            if (line.compare(0, start.size(), start) == 0) return true;
        return false;
    }

    std::string Engine(const std::string& name) const { return vlos::ToEnginePath(dir_.File(name)); }

    // Writes `bytes` as a file and reads its properties block, as the core
    // does while loading a project.
    int LoadFile(const std::string& name, const std::string& bytes)
    {
        dir_.Write(name, bytes);
        // If the open fails, its code is returned and LoadProperties is never called, so no block
        // is read from a half-opened file.
        const int opened = serialize_.Open(Engine(name), 0);
        EXPECT_EQ(opened, 0) << name;
        if (opened != 0) return opened;
        const int result = props_.LoadProperties();
        serialize_.Close();
        return result;
    }
    int LoadBlock(const std::string& payload, u32 version = kVersion)
    {
        // Puts the payload in chunk 0 with the given version, inside a binary file of its own.
        return LoadFile("p.vlx", VlxFile(Chunk(0, version, payload)));
    }

    int Save(const std::string& name)
    {
        // The tests read saves named .xvlx back as XML text and those named .vlx as binary.
        EXPECT_EQ(serialize_.BeginSave(Engine(name), 0, false), 0);
        const int result = props_.SaveProperties();
        EXPECT_EQ(serialize_.Close(), 0);
        return result;
    }
    // Saves, unloads the project and reads the saved file back.
    void RoundTrip(const std::string& name)
    {
        ASSERT_EQ(Save(name), 0);
        // Release(2) on both services drops registrations and stored project values, so the reload
        // starts empty. The caller must register again to see the values.
        props_.Release(2);
        serialize_.Release(2);
        ASSERT_EQ(serialize_.Open(Engine(name), 0), 0);
        ASSERT_EQ(props_.LoadProperties(), 0);
        serialize_.Close();
    }

    // Static so that the static Capture callback, which has no fixture instance, can reach it.
    static std::vector<std::string> s_lines;
    vlxtest::TempDir dir_;
    vlxtest::ScopedCurrentDirectory cwd_;
    vlxtest::FakeCore core_;
    vlx::VLFile file_;
    CountingIniFactory ini_;
    vlx::VLLog log_;
    vlx::VLSerialize serialize_;
    vlx::VLProperties props_;
};

std::vector<std::string> PropertiesTest::s_lines;

struct PrecedenceCase {
    const char* what;
    int type;
    const char* category;
    const char* iniValue; // the key's value in config.ini [General], or none
    bool inProject;       // the project stores the value of the type's column below
    const char* expected;
    bool told;
};

// The project stores 7, "proj", true and 2.25; the owners' defaults are
// -1, "default", false and -1.
const PrecedenceCase kPrecedence[] = {
    {"config.ini wins over the project", vlx::VL_PROP_INT, "General", "42", true, "42", true},
    {"config.ini alone", vlx::VL_PROP_INT, "General", "42", false, "42", true},
    {"the project alone", vlx::VL_PROP_INT, "General", nullptr, true, "7", false},
    {"neither keeps the default", vlx::VL_PROP_INT, "General", nullptr, false, "-1", false},
    {"config.ini of another section is not seen", vlx::VL_PROP_INT, "Script", "42", true, "7", false},
    {"config.ini wins over the project", vlx::VL_PROP_STRING, "General", "fromini", true, "'fromini'", true},
    {"an empty config.ini value still wins", vlx::VL_PROP_STRING, "General", "; none", true, "''", true},
    {"the project alone", vlx::VL_PROP_STRING, "General", nullptr, true, "'proj'", false},
    {"neither keeps the default", vlx::VL_PROP_STRING, "General", nullptr, false, "'default'", false},
    {"config.ini wins over the project", vlx::VL_PROP_BOOL, "General", "0", true, "false", true},
    {"config.ini alone, any non-zero number", vlx::VL_PROP_BOOL, "General", "5", false, "true", true},
    {"the project alone", vlx::VL_PROP_BOOL, "General", nullptr, true, "true", false},
    {"neither keeps the default", vlx::VL_PROP_BOOL, "General", nullptr, false, "false", false},
    {"config.ini wins over the project", vlx::VL_PROP_FLOAT, "General", "1.5", true, "1.5", true},
    {"the project alone", vlx::VL_PROP_FLOAT, "General", nullptr, true, "2.25", false},
    {"neither keeps the default", vlx::VL_PROP_FLOAT, "General", nullptr, false, "-1", false},
};

std::string StoredValue(int type)
{
    switch (type) {
    case vlx::VL_PROP_INT: return IntValue(7);
    case vlx::VL_PROP_STRING: return Text("proj");
    case vlx::VL_PROP_BOOL: return BoolValue(true);
    default: return FloatValue(2.25f);
    }
}

TEST_F(PropertiesTest, RegistrationTakesConfigIniThenTheProjectThenTheDefault)
{
    const size_t n = sizeof kPrecedence / sizeof kPrecedence[0];
    std::string ini = "[General]\r\n";
    std::string records;
    u32 stored = 0;
    for (size_t k = 0; k < n; ++k) {
        const PrecedenceCase& c = kPrecedence[k];
        // All ini lines go under [General], so the rows in category Script find no key in their
        // own section and fall back to the project.
        if (c.iniValue) ini += "Key" + std::to_string(k) + "=" + c.iniValue + "\r\n";
        if (c.inProject) {
            // Only rows with inProject get a record, and stored counts them so the block's count
            // matches the records that follow.
            records += IdField(0x100 + k) + TypeField(c.type) + StoredValue(c.type);
            ++stored;
        }
    }
    dir_.Write("config.ini", ini);
    ASSERT_EQ(LoadBlock(Count(stored) + records), 0);

    std::vector<Variable> vars(n);
    RecordingUpdater updater;
    for (size_t k = 0; k < n; ++k) {
        const PrecedenceCase& c = kPrecedence[k];
        const VLPropertyDesc d =
            Desc(0x100 + k, c.type, vars[k].For(c.type), "Key" + std::to_string(k), c.category, &updater);
        // Cleared before each registration so only this row's notification is compared.
        updater.told.clear();
        EXPECT_EQ(props_.RegisterProperty(&d), 0);
        EXPECT_EQ(vars[k].Show(c.type), c.expected) << c.what << " (type " << c.type << ")";
        EXPECT_EQ(updater.told, c.told ? std::vector<u64>{0x100 + k} : std::vector<u64>{}) << c.what;
    }
}

// Every owner registers its properties at each project load: config.ini is
// read at the first of them, and an edit reaches the next load.
TEST_F(PropertiesTest, ConfigIniIsReadOnceForTheRegistrationsOfALoad)
{
    const int owners = 300;
    std::string ini = "[General]\n";
    for (int k = 0; k < owners; ++k) ini += "Key" + std::to_string(k) + "=" + std::to_string(k) + "\n";
    dir_.Write("config.ini", ini);
    std::vector<s32> values(owners, -1);
    for (int k = 0; k < owners; ++k) {
        const VLPropertyDesc d = Desc(k, vlx::VL_PROP_INT, &values[k], "Key" + std::to_string(k));
        props_.RegisterProperty(&d);
        // Key k holds the number k, so each variable shows it took its own line.
        EXPECT_EQ(values[k], k);
    }
    EXPECT_EQ(ini_.opens, 1);

    // The edit is not seen by a registration in the same load: Key0 still reads as 0 from the copy
    // read earlier.
    dir_.Write("config.ini", "[General]\nKey0=77\n");
    s32 late = -1;
    const VLPropertyDesc again = Desc(owners, vlx::VL_PROP_INT, &late, "Key0");
    props_.RegisterProperty(&again);
    EXPECT_EQ(late, 0);
    // After the unload the next registration reads the file again, which picks up 77 and makes the
    // open count 2.
    props_.Release(2);
    props_.RegisterProperty(&again);
    EXPECT_EQ(late, 77);
    EXPECT_EQ(ini_.opens, 2);
}

struct KindCase {
    const char* stored;
    std::string record; // type and value as the project stored them
    // The four expected displays when the record is registered as int, string, bool and float, in
    // that order.
    const char* asType[4];
};

TEST_F(PropertiesTest, StoredValuesReadAsAnotherTypeGiveThatTypesZeroAndSaveIt)
{
    // A record whose stored type differs from the registered type gives that type's zero: 0, '',
    // false or 0. Type 9 has no value bytes at all. A string containing a zero byte reads only up
    // to it.
    const KindCase kinds[] = {
        {"integer 7", TypeField(0) + IntValue(7), {"7", "''", "false", "0"}},
        {"string abc", TypeField(1) + Text("abc"), {"0", "'abc'", "false", "0"}},
        {"bool true", TypeField(2) + BoolValue(true), {"0", "''", "true", "0"}},
        {"float 2.5", TypeField(3) + FloatValue(2.5f), {"0", "''", "false", "2.5"}},
        {"type 9, no value", TypeField(9), {"0", "''", "false", "0"}},
        {"string with a zero byte", TypeField(1) + Text(std::string("ab\0cd", 5)), {"0", "'ab'", "false", "0"}},
    };
    std::string records;
    u32 count = 0;
    for (u32 k = 0; k < sizeof kinds / sizeof kinds[0]; ++k)
        for (int type = 0; type < 4; ++type, ++count) records += IdField(k * 4 + type) + kinds[k].record;
    ASSERT_EQ(LoadBlock(Count(count) + records), 0);

    // Resets int, string and bool to non-zero defaults before each registration, so a displayed
    // zero can only have come from the registry. The float keeps the -1 it was built with.
    auto registerAll = [&](std::vector<Variable>* vars) {
        for (u32 id = 0; id < count; ++id) {
            Variable& v = (*vars)[id];
            v.i = -1;
            v.s = "default";
            v.b = true;
            const VLPropertyDesc d = Desc(id, id % 4, v.For(id % 4), "P" + std::to_string(id));
            props_.RegisterProperty(&d);
        }
    };
    auto check = [&](const std::vector<Variable>& vars, const char* when) {
        for (u32 id = 0; id < count; ++id)
            EXPECT_EQ(vars[id].Show(id % 4), kinds[id / 4].asType[id % 4])
                << when << ": " << kinds[id / 4].stored << " read as type " << id % 4;
    };
    // Each id gets its own Variable, so one registration cannot overwrite another's result.
    std::vector<Variable> vars(count);
    registerAll(&vars);
    check(vars, "loaded");

    // The zero, not the owner's default, is what the project keeps.
    RoundTrip("saved.vlx");
    std::vector<Variable> again(count);
    registerAll(&again);
    check(again, "saved and loaded");
}

// A second owner with the same id is filled from the same stored value. Only the first descriptor
// stays in the table: GetProperty returns the first variable, and the XML save holds one element,
// named after the first key.
TEST_F(PropertiesTest, DuplicateIdKeepsTheFirstEntryButFillsEveryVariable)
{
    ASSERT_EQ(LoadBlock(Count(1) + IdField(5) + TypeField(0) + IntValue(9)), 0);
    s32 first = 0, second = 0;
    const VLPropertyDesc a = Desc(5, vlx::VL_PROP_INT, &first, "First");
    const VLPropertyDesc b = Desc(5, vlx::VL_PROP_INT, &second, "Second");
    EXPECT_EQ(props_.RegisterProperty(&a), 0);
    EXPECT_EQ(props_.RegisterProperty(&b), 0);
    EXPECT_EQ(first, 9);
    EXPECT_EQ(second, 9);

    const u64 id = 5;
    vlx::VLPropertyRef ref;
    ASSERT_EQ(props_.GetProperty(&id, &ref), 0);
    // The table entry points at the first owner's variable, not the second's.
    EXPECT_EQ(ref.value, &first);

    ASSERT_EQ(Save("dup.xvlx"), 0);
    const std::string xml = dir_.Read("dup.xvlx");
    // One saved element, even though two owners registered.
    EXPECT_NE(xml.find("Number=\"1\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("<First"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("<Second"), std::string::npos) << xml;
}

// Section and key match config.ini whatever their case, and spaces around '=' are allowed. Both
// owners read true and are told in registration order. The save rewrites id 0x10's string record
// as a bool and orders both records by id.
TEST_F(PropertiesTest, LogOnDiskOfTwoOwnersComesFromConfigIniForBoth)
{
    // The project stored one owner's flag as a string: without config.ini
    // that owner would read false.
    ASSERT_EQ(LoadBlock(Count(2) + IdField(0x10) + TypeField(1) + Text("1") + IdField(0x20) + TypeField(2) +
                        BoolValue(false)),
              0);
    dir_.Write("config.ini", "[general]\r\nlogondisk = 1\r\n");
    bool logFlag = false, otherFlag = false;
    RecordingUpdater updater;
    const VLPropertyDesc a = Desc(0x20, vlx::VL_PROP_BOOL, &logFlag, "LogOnDisk", "General", &updater);
    const VLPropertyDesc b = Desc(0x10, vlx::VL_PROP_BOOL, &otherFlag, "LogOnDisk", "General", &updater);
    props_.RegisterProperty(&a);
    props_.RegisterProperty(&b);
    EXPECT_TRUE(logFlag);
    EXPECT_TRUE(otherFlag);
    EXPECT_EQ(updater.told, (std::vector<u64>{0x20, 0x10}));

    ASSERT_EQ(Save("p.vlx"), 0);
    // The save writes 32 bytes ahead of the properties chunk, and the comparison starts at that
    // chunk's own header.
    const std::string saved = dir_.Read("p.vlx").substr(32);
    EXPECT_EQ(saved, Chunk(0, kVersion,
                           Count(2) + IdField(0x10) + TypeField(2) + BoolValue(true) + IdField(0x20) +
                               TypeField(2) + BoolValue(true)));
}

TEST_F(PropertiesTest, StringStoredForABoolLeavesItFalseWithoutConfigIni)
{
    // A string record read as a bool gives false, even though its text is "1".
    ASSERT_EQ(LoadBlock(Count(1) + IdField(0x10) + TypeField(1) + Text("1")), 0);
    bool flag = true;
    const VLPropertyDesc d = Desc(0x10, vlx::VL_PROP_BOOL, &flag, "LogOnDisk");
    props_.RegisterProperty(&d);
    EXPECT_FALSE(flag);
}

// A known id returns 0 and fills the reference with the variable's address and type. An unknown id
// returns 1 and leaves the reference as it was. Asking for another interface returns 2 and sets
// the output to null.
TEST_F(PropertiesTest, GetPropertyAndQueryInterface)
{
    float volume = 0.5f;
    const VLPropertyDesc d = Desc(3, vlx::VL_PROP_FLOAT, &volume, "Volume");
    props_.RegisterProperty(&d);

    const u64 known = 3, unknown = 4;
    vlx::VLPropertyRef ref;
    ASSERT_EQ(props_.GetProperty(&known, &ref), 0);
    EXPECT_EQ(ref.value, &volume);
    EXPECT_EQ(ref.type, vlx::VL_PROP_FLOAT);

    // Given a type of 77 beforehand, so an unchanged type shows the call wrote nothing.
    vlx::VLPropertyRef untouched{&volume, 77};
    EXPECT_EQ(props_.GetProperty(&unknown, &untouched), 1);
    EXPECT_EQ(untouched.type, 77);

    EXPECT_EQ(vlx::QueryInterfaceT<vlx::IVLProperties>(&props_), static_cast<vlx::IVLProperties*>(&props_));
    void* out = &volume;
    const u64 other = vlx::VLID_IVLSerialize;
    EXPECT_EQ(props_.QueryInterface(&other, &out), 2);
    EXPECT_EQ(out, nullptr);
}

// After Release(2) the id is unknown and the stored 9 is gone, so a new registration leaves the
// variable at the value the test set.
TEST_F(PropertiesTest, UnloadDropsRegistrationsAndProjectValues)
{
    ASSERT_EQ(LoadBlock(Count(1) + IdField(1) + TypeField(0) + IntValue(9)), 0);
    s32 value = 0;
    const VLPropertyDesc d = Desc(1, vlx::VL_PROP_INT, &value, "A");
    props_.RegisterProperty(&d);
    ASSERT_EQ(value, 9);

    props_.Release(2);
    const u64 id = 1;
    vlx::VLPropertyRef ref;
    EXPECT_EQ(props_.GetProperty(&id, &ref), 1);
    value = -3;
    props_.RegisterProperty(&d);
    EXPECT_EQ(value, -3);
}

// An owner that goes before the project is unloaded (a module closed after a
// failed stage) leaves its properties with the values they had, saved with the
// project, and nothing that reaches its variables.
TEST_F(PropertiesTest, AForgottenOwnerLeavesItsValuesForTheSave)
{
    // The owner lives on the heap so it can be destroyed before the save. The save must then use
    // the registry's own copy of the value.
    auto owner = std::make_unique<Variable>();
    owner->s = "kept";
    RecordingUpdater updater;
    const VLPropertyDesc d = Desc(2, vlx::VL_PROP_STRING, &owner->s, "Name", "General", &updater);
    props_.RegisterProperty(&d);
    const u64 id = 2, unknown = 5;
    // Returns 0 for an id that is registered and 1 for one that is not.
    EXPECT_EQ(props_.ForgetOwner(&id), 0);
    EXPECT_EQ(props_.ForgetOwner(&unknown), 1);
    owner.reset();

    vlx::VLPropertyRef ref;
    // Starts non-null so that the null afterwards shows GetProperty cleared the address of the
    // forgotten variable.
    ref.value = &ref;
    ASSERT_EQ(props_.GetProperty(&id, &ref), 0);
    EXPECT_EQ(ref.value, nullptr);
    ASSERT_EQ(Save("p.vlx"), 0);
    EXPECT_EQ(dir_.Read("p.vlx").substr(32), Chunk(0, kVersion, Count(1) + IdField(2) + TypeField(1) + Text("kept")));
    // Forgetting the owner sends no notification.
    EXPECT_TRUE(updater.told.empty());
}

// Registered out of order with values unlike the owners' defaults; a value
// the project stored for an id nobody registers is dropped by the save.
class RoundTripTest : public PropertiesTest {
protected:
    void RegisterOriginals()
    {
        original_.i = -123456;
        original_.s = "C:\\data\\scripts\\";
        original_.b = true;
        original_.f = 1.0f / 3.0f;
        const int order[] = {vlx::VL_PROP_FLOAT, vlx::VL_PROP_INT, vlx::VL_PROP_BOOL, vlx::VL_PROP_STRING};
        for (int type : order) Register(&original_, type);
    }
    void Register(Variable* v, int type)
    {
        // Keys with a space or a dot are written as XML element names with underscores, as
        // XmlBlockIsWrittenAndReadBack checks.
        static const char* keys[] = {"Screen Width", "Script.Dir", "LogOnDisk", "Volume"};
        const VLPropertyDesc d = Desc(0x40 - type, type, v->For(type), keys[type]);
        props_.RegisterProperty(&d);
    }
    void ExpectLoadedAgain()
    {
        Variable loaded;
        for (int type = 0; type < 4; ++type) Register(&loaded, type);
        for (int type = 0; type < 4; ++type) EXPECT_EQ(loaded.Show(type), original_.Show(type)) << type;
        // The float is compared bit for bit, because Show rounds it to six digits.
        EXPECT_EQ(loaded.f, original_.f); // exactly, not only to six digits
        // Id 0x99 may be stored in the loaded block but was never registered before the save, so
        // after the round trip it has no stored value and the owner keeps -1.
        s32 orphan = -1;
        const VLPropertyDesc d = Desc(0x99, vlx::VL_PROP_INT, &orphan, "Orphan");
        props_.RegisterProperty(&d);
        EXPECT_EQ(orphan, -1);
    }
    Variable original_;
};

TEST_F(RoundTripTest, BinaryBlockIsWrittenInIdOrderAndReadBack)
{
    // The loaded block holds 5 for the unregistered id 0x99, and the save must drop it.
    ASSERT_EQ(LoadBlock(Count(1) + IdField(0x99) + TypeField(0) + IntValue(5)), 0);
    RegisterOriginals();
    ASSERT_EQ(Save("p.vlx"), 0);

    // The exact bits of 1/3, taken the same way FloatValue stores them.
    u32 third;
    std::memcpy(&third, &original_.f, sizeof third);
    // Four records in ascending id order, 0x3D to 0x40, whatever order they were registered in.
    const std::string expected = Chunk(
        0, kVersion,
        Count(4) + IdField(0x3D) + TypeField(3) + Le32(4) + Le32(third) + IdField(0x3E) + TypeField(2) +
            BoolValue(true) + IdField(0x3F) + TypeField(1) + Text("C:\\data\\scripts\\") + IdField(0x40) +
            TypeField(0) + IntValue(-123456));
    const std::string file = dir_.Read("p.vlx");
    ASSERT_GE(file.size(), 32u);
    EXPECT_EQ(file.substr(32), expected);

    RoundTrip("p.vlx");
    ExpectLoadedAgain();
}

TEST_F(RoundTripTest, XmlBlockIsWrittenAndReadBack)
{
    RegisterOriginals();
    ASSERT_EQ(Save("p.xvlx"), 0);
    const std::string xml = dir_.Read("p.xvlx");
    // Version 65537 is kVersion in decimal, and Number counts the four registered properties.
    EXPECT_NE(xml.find("<Properties Version=\"65537\" Number=\"4\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Screen_Width UID=\"0000000000000040\" Type=\"0\" Value=\"-123456\""), std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<Script_Dir UID=\"000000000000003F\" Type=\"1\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("<LogOnDisk UID=\"000000000000003E\" Type=\"2\" Value=\"1\""), std::string::npos) << xml;
    // Volume has id 0x3D and LogOnDisk 0x3E, so Volume's element comes first.
    EXPECT_LT(xml.find("<Volume"), xml.find("<LogOnDisk")) << "ascending id order";

    RoundTrip("p.xvlx");
    ExpectLoadedAgain();
}

// Each float is written with as few digits as read back to the same value. 0.1f stays 0.1, but 1/3
// needs nine digits, 0.33333334.
TEST_F(PropertiesTest, XmlFloatsUseTheShortestTextThatReadsBack)
{
    const float values[] = {2.5f, 0.1f, 1e-7f, 16777216.0f, 1.0f / 3.0f};
    std::vector<float> vars(std::begin(values), std::end(values));
    for (u32 k = 0; k < vars.size(); ++k) {
        const VLPropertyDesc d = Desc(k + 1, vlx::VL_PROP_FLOAT, &vars[k], "F" + std::to_string(k));
        props_.RegisterProperty(&d);
    }
    ASSERT_EQ(Save("f.xvlx"), 0);
    const std::string xml = dir_.Read("f.xvlx");
    for (const char* text : {"Value=\"2.5\"", "Value=\"0.1\"", "Value=\"1e-07\"", "Value=\"16777216\"",
                             "Value=\"0.33333334\""})
        EXPECT_NE(xml.find(text), std::string::npos) << text << "\n" << xml;
}

// The save writes the value the registry loaded (9), not the 10 the owner later put in its
// variable.
TEST_F(PropertiesTest, LoadedValueIsSavedEvenWhenTheOwnerChangedItsVariable)
{
    ASSERT_EQ(LoadBlock(Count(1) + IdField(1) + TypeField(0) + IntValue(9)), 0);
    s32 value = 0;
    const VLPropertyDesc d = Desc(1, vlx::VL_PROP_INT, &value, "A");
    props_.RegisterProperty(&d);
    value = 10;
    ASSERT_EQ(Save("p.vlx"), 0);
    EXPECT_EQ(dir_.Read("p.vlx").substr(32),
              Chunk(0, kVersion, Count(1) + IdField(1) + TypeField(0) + IntValue(9)));
}

TEST_F(PropertiesTest, BlockOfVersion10000IsRead)
{
    // In a version 0x00010000 block, each record starts with two strings before its id. After the
    // type there is one more string before the value, which the reader steps over: "" before
    // "Demo" and "old text" before the bool.
    const std::string records =
        Text("Project name") + Text("General") + IdField(0x66B9570C13C898) + TypeField(1) + Text("") +
        Text("Demo") + Text("Log") + Text("General") + IdField(0x2) + TypeField(2) + Text("old text") +
        BoolValue(true);
    ASSERT_EQ(LoadBlock(Count(2) + records, 0x00010000), 0);
    std::string name;
    bool flag = false;
    const VLPropertyDesc a = Desc(0x66B9570C13C898, vlx::VL_PROP_STRING, &name, "ProjectFullname");
    const VLPropertyDesc b = Desc(0x2, vlx::VL_PROP_BOOL, &flag, "LogOnDisk");
    props_.RegisterProperty(&a);
    props_.RegisterProperty(&b);
    EXPECT_EQ(name, "Demo");
    EXPECT_TRUE(flag);
}

// An empty block loads without error. Inside a block, a repeated id keeps its first value, 1, not
// 2.
TEST_F(PropertiesTest, EmptyBlockAndDuplicateStoredIdsKeepTheFirstValue)
{
    ASSERT_EQ(LoadBlock(Count(0)), 0);
    ASSERT_EQ(LoadBlock(Count(2) + IdField(1) + TypeField(0) + IntValue(1) + IdField(1) + TypeField(0) + IntValue(2)),
              0);
    // A second file read without unloading does not replace what the first gave.
    ASSERT_EQ(LoadBlock(Count(1) + IdField(1) + TypeField(0) + IntValue(3)), 0);
    s32 value = 0;
    const VLPropertyDesc d = Desc(1, vlx::VL_PROP_INT, &value, "A");
    props_.RegisterProperty(&d);
    EXPECT_EQ(value, 1);
}

struct CorruptCase {
    const char* what;
    u32 version;
    std::string payload;
    int result;
    bool logged;
    // -1 means property 1 got no value, because the variable keeps the -1 it starts with.
    s32 kept; // the value of property 1 afterwards; -1: none
};

// Damage inside a block stops its reading there; what was read before the
// damage is kept (a project damaged near the end of its block keeps its
// settings), and the next block is found all the same.
TEST_F(PropertiesTest, DamagedBinaryBlocksKeepWhatWasReadBeforeTheDamage)
{
    // A valid record for id 1 with value 9. Cases that keep 9 put it before the damage.
    const std::string good = IdField(1) + TypeField(0) + IntValue(9);
    // Each damage case returns 0 and logs the damage. Only the newer block version, 0x00010002, is
    // refused with 0x40002 and no damage log. Each case ends with a second chunk so the test can
    // check the reader still reaches it.
    const CorruptCase cases[] = {
        {"no count", kVersion, "", 0, true, -1},
        {"count far beyond the block", kVersion, Count(0xFFFFFFFF) + good, 0, true, 9},
        {"count one too large", kVersion, Count(2) + good + IdField(2) + TypeField(0), 0, true, 9},
        {"string longer than the block", kVersion, Count(2) + good + IdField(2) + TypeField(1) + Le32(1000) + "ab", 0,
         true, 9},
        {"integer cut short", kVersion, Count(2) + good + IdField(2) + TypeField(0) + Le32(4) + "\1\2", 0, true, 9},
        {"id of another size", kVersion, Count(2) + good + Le32(7) + Le64(2) + TypeField(0) + IntValue(1), 0, true, 9},
        {"bool of another size", kVersion, Count(2) + good + IdField(2) + TypeField(2) + IntValue(1), 0, true, 9},
        {"the bytes of a damaged field are not read as a property", kVersion,
         Count(2) + IdField(2) + TypeField(2) + Le32(4) + IdField(1) + TypeField(0) + IntValue(666), 0, true, -1},
        {"damaged first record", kVersion, Count(2) + Le32(7) + Le64(1) + TypeField(0) + IntValue(1) + good, 0, true,
         -1},
        {"old block with a label past the end", 0x00010000, Count(1) + Le32(0x7FFFFFF0) + std::string(40, 'x'), 0,
         true, -1},
        {"newer block version", 0x00010002, Count(1) + good, 0x40002, false, -1},
    };
    for (const CorruptCase& c : cases) {
        s_lines.clear();
        // Unloads before each case so values kept from an earlier case cannot pass for this one.
        props_.Release(2);
        // A module list chunk follows: the block's refusal must not upset it.
        const std::string file = VlxFile(Chunk(0, c.version, c.payload) + Chunk(7, 1, Le32(0xABCD)));
        dir_.Write("bad.vlx", file);
        ASSERT_EQ(serialize_.Open(Engine("bad.vlx"), 0), 0) << c.what;
        EXPECT_EQ(props_.LoadProperties(), c.result) << c.what;
        // Moves on from the properties chunk, then reads the next chunk's header and its four-byte
        // value.
        EXPECT_EQ(serialize_.NextChunk(false, -1), 0) << c.what;
        EXPECT_EQ(serialize_.ReadChunkHeader(7, 1, nullptr), 0) << c.what;
        u32 next = 0;
        EXPECT_EQ(serialize_.Read(&next, 4), 0) << c.what;
        EXPECT_EQ(next, 0xABCDu) << c.what;
        serialize_.Close();

        EXPECT_EQ(Logged("Properties block damaged, "), c.logged) << c.what;
        // A damaged block is stepped over whole; only a refused one is left at its header.
        EXPECT_EQ(Logged("Chunk invalid size"), c.result != 0) << c.what;
        s32 value = -1;
        const VLPropertyDesc d = Desc(1, vlx::VL_PROP_INT, &value, "A");
        props_.RegisterProperty(&d);
        EXPECT_EQ(value, c.kept) << c.what;
    }
}

// The reader takes the records its count gives; bytes after them are the
// chunk check's to report, and the properties stand.
TEST_F(PropertiesTest, BytesAfterTheLastPropertyAreReportedByTheChunkCheck)
{
    s_lines.clear();
    dir_.Write("extra.vlx", VlxFile(Chunk(0, kVersion, Count(1) + IdField(1) + TypeField(0) + IntValue(9) + "left") +
                                    Chunk(7, 1, "")));
    ASSERT_EQ(serialize_.Open(Engine("extra.vlx"), 0), 0);
    EXPECT_EQ(props_.LoadProperties(), 0);
    EXPECT_EQ(serialize_.NextChunk(false, -1), 0);
    serialize_.Close();
    EXPECT_TRUE(Logged("Chunk invalid size. Chunk ID : 0"));
    EXPECT_FALSE(Logged("Properties block damaged"));
    s32 value = -1;
    const VLPropertyDesc d = Desc(1, vlx::VL_PROP_INT, &value, "A");
    props_.RegisterProperty(&d);
    EXPECT_EQ(value, 9);
}

std::string XmlFile(const std::string& body)
{
    // The trailing <Next /> element lets tests check where the XML reader leaves the current
    // element.
    return "<XVLXHeader ID=\"" + vlx::VLSerialize::FileKindText() + "\" Version=\"65543\" />\n" + body +
           "<Next />\n";
}

// Number says 5 but only three children exist. The reader takes those three and leaves the current
// element at <Next>.
TEST_F(PropertiesTest, XmlBlockReadsTheChildrenThereAre)
{
    const std::string body = "<Properties Version=\"65537\" Number=\"5\">"
                             "<A UID=\"0000000000000001\" Type=\"0\" Value=\"-4\" />"
                             "<B UID=\"0000000000000002\" Type=\"1\" Value=\"text\" />"
                             "<C UID=\"0000000000000003\" Type=\"3\" Value=\"0.25\" />"
                             "</Properties>\n";
    dir_.Write("p.xvlx", XmlFile(body));
    ASSERT_EQ(serialize_.Open(Engine("p.xvlx"), 0), 0);
    ASSERT_EQ(props_.LoadProperties(), 0);
    std::string next;
    serialize_.GetElementName(&next, serialize_.GetCurrentElement());
    EXPECT_EQ(next, "Next");
    serialize_.Close();

    Variable v;
    const VLPropertyDesc a = Desc(1, vlx::VL_PROP_INT, v.For(0), "A");
    const VLPropertyDesc b = Desc(2, vlx::VL_PROP_STRING, v.For(1), "B");
    const VLPropertyDesc c = Desc(3, vlx::VL_PROP_FLOAT, v.For(3), "C");
    props_.RegisterProperty(&a);
    props_.RegisterProperty(&b);
    props_.RegisterProperty(&c);
    EXPECT_EQ(v.i, -4);
    EXPECT_EQ(v.s, "text");
    EXPECT_EQ(v.f, 0.25f);
}

// With Number 1, only the first child is read: B's id gets no stored value and its bool stays
// false.
TEST_F(PropertiesTest, XmlBlockReadsNoMoreThanNumberChildren)
{
    const std::string body = "<Properties Version=\"65537\" Number=\"1\">"
                             "<A UID=\"0000000000000001\" Type=\"2\" Value=\"1\" />"
                             "<B UID=\"0000000000000002\" Type=\"2\" Value=\"1\" />"
                             "</Properties>\n";
    dir_.Write("p.xvlx", XmlFile(body));
    ASSERT_EQ(serialize_.Open(Engine("p.xvlx"), 0), 0);
    ASSERT_EQ(props_.LoadProperties(), 0);
    serialize_.Close();
    Variable first, second;
    const VLPropertyDesc a = Desc(1, vlx::VL_PROP_BOOL, first.For(2), "A");
    const VLPropertyDesc b = Desc(2, vlx::VL_PROP_BOOL, second.For(2), "B");
    props_.RegisterProperty(&a);
    props_.RegisterProperty(&b);
    EXPECT_TRUE(first.b);
    EXPECT_FALSE(second.b);
}

// A newer version or a different element name makes LoadProperties return 1 without moving the
// current element, and no value is stored.
TEST_F(PropertiesTest, XmlBlockOfNewerVersionOrOtherNameIsRefusedInPlace)
{
    const char* bodies[] = {
        "<Properties Version=\"65538\" Number=\"1\"><A UID=\"0000000000000001\" Type=\"0\" Value=\"5\" />"
        "</Properties>\n",
        "<Modules Version=\"65537\" Number=\"1\"><A UID=\"0000000000000001\" Type=\"0\" Value=\"5\" />"
        "</Modules>\n",
    };
    for (const char* body : bodies) {
        dir_.Write("p.xvlx", XmlFile(body));
        ASSERT_EQ(serialize_.Open(Engine("p.xvlx"), 0), 0);
        vlx::VLXmlElement* before = serialize_.GetCurrentElement();
        EXPECT_EQ(props_.LoadProperties(), 1) << body;
        EXPECT_EQ(serialize_.GetCurrentElement(), before) << body;
        serialize_.Close();
        s32 value = -1;
        const VLPropertyDesc d = Desc(1, vlx::VL_PROP_INT, &value, "A");
        props_.RegisterProperty(&d);
        EXPECT_EQ(value, -1) << body;
        // Unloads so the next body starts with no stored values.
        props_.Release(2);
    }
}

} // namespace
