// Dynamic array attributes: the .info format, and the block units store them in.
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include "UnitsFixture.h"
#include "units/DynamicArrayTable.h"
#include "units/InfoList.h"

namespace {

using namespace vlxtest;
using vlx::VLUnit;

// Copies each stored u32 into a float bit for bit; empty when the unit has no array table or At
// finds no entry for the name.
std::vector<float> Floats(VLUnit* unit, const std::string& name)
{
    vlx::DynamicArrayTable* table = unit->ArrayAttributes();
    const vlx::DynamicArrayAttribute* entry = table ? table->At(table->Find(name)) : nullptr;
    std::vector<float> out;
    if (!entry) return out;
    for (vlx::u32 bits : entry->elements) {
        float value;
        std::memcpy(&value, &bits, sizeof(value));
        out.push_back(value);
    }
    return out;
}

// A unit class that makes its array attributes from one .info file.
class InfoUnit : public VLUnit {
public:
    // Shared by every InfoUnit; SetUp sets it before any unit is made.
    static inline std::string s_shader;
    InfoUnit() : list(this, nullptr) {}
    // Every InfoUnit therefore builds its arrays from the same shader's .info file.
    int PrepareArrayAttributes() override
    {
        list.Reload(s_shader, false);
        return 0;
    }
    vlx::InfoList list;
};

class ArrayAttributesTest : public UnitsFixture {
protected:
    void SetUp() override
    {
        UnitsFixture::SetUp();
        // fx.vlps is the shader whose .info companion WriteInfo writes.
        InfoUnit::s_shader = Engine("fx.vlps");
        Declare();
    }
    // Registers InfoUnit under the fixture's unitClass; tests call it again after releasing and
    // restarting the factory, before loading, so the class is known when saved units are read
    // back.
    void Declare()
    {
        vlx::SUnitClassInfos infos;
        infos.name = "InfoUnit";
        infos.uid = 0xC001;
        infos.parentIndex = unitClass;
        infos.createUnit = []() -> VLUnit* { return new InfoUnit(); };
        factory->RegisterClass(&infos, &infoClass);
    }
    void WriteInfo(const std::string& text)
    {
        // Binary mode writes the text as given, with no line-ending translation.
        std::ofstream out(dir.File("fx.vlps.info"), std::ios::binary);
        out << text;
    }
    int infoClass = -1;
};

TEST_F(ArrayAttributesTest, InfoLinesBecomeFourFloatAttributes)
{
    struct Case {
        const char* text;
        std::vector<std::string> names;
        std::vector<int> registers;
        std::vector<float> first;
    } cases[] = {
        {"Tint, 2, 1.0, 0.5, 0.5, 1.0\n", {"Tint"}, {2}, {1, 0.5f, 0.5f, 1}},
        {"A, 3\n", {"A"}, {3}, {0, 0, 0, 0}},
        // A line ends at its line feed, whatever its last field holds.
        {"A, 1, 1,\nB,2", {"A", "B"}, {1, 2}, {1, 0, 0, 0}},
        // An empty field still takes its place; fields past the sixth are dropped.
        {"A, 1, , 0.5\nB,2", {"A", "B"}, {1, 2}, {0, 0.5f, 0, 0}},
        {"A, 1, 1, 2, 3, 4, 5, 6\n", {"A"}, {1}, {1, 2, 3, 4}},
        {"A, 1,,,,\n\nB", {"A", "B"}, {1, 1}, {0, 0, 0, 0}},
        {"C, 4, 1, 2, 3, 4 ; comment\nD, 5\nE", {"C", "D", "E"}, {4, 5, 5}, {1, 2, 3, 4}},
        {"; only a comment\n\n\t \r\n", {}, {}, {}},
        // Numbers past the ends of their types.
        {"Big, 99999999999, 1e39, -1e39, 1e-50, 2\nSmall, -99999999999", {"Big", "Small"}, {INT_MAX, INT_MIN},
         {HUGE_VALF, -HUGE_VALF, 0, 2}},
    };
    // A fresh unit per case, so each case's arrays start empty. Example: "A, 1, , 0.5" gives A
    // with register 1 and floats 0, 0.5, 0, 0, the empty field keeping its place; in the last case
    // 99999999999 is held to INT_MAX, 1e39 becomes HUGE_VALF and 1e-50 becomes 0.
    for (const Case& c : cases) {
        VLUnit* unit = MakeUnit();
        vlx::InfoList list(unit, nullptr);
        list.Parse(c.text);
        ASSERT_EQ(list.Records().size(), c.names.size()) << c.text;
        for (size_t i = 0; i < c.names.size(); ++i) {
            EXPECT_EQ(list.Records()[i].name, c.names[i]) << c.text;
            EXPECT_EQ(list.Records()[i].reg, c.registers[i]) << c.text;
        }
        if (!c.names.empty()) {
            EXPECT_EQ(Floats(unit, c.names[0]), c.first) << c.text;
        }
    }
}

// Every rebuild tells the host that the unit's attributes changed, also one
// that leaves none: no path, or no ".info" file beside the shader.
TEST_F(ArrayAttributesTest, EveryRebuildNotifiesTheHost)
{
    WriteInfo("Tint, 2, 1, 0.5, 0.5, 1\n");
    VLUnit* unit = MakeUnit(infoClass, "Shaded");
    vlx::InfoList list(unit, nullptr);
    // The existing shader, one with no .info beside it and the empty path each yield exactly one
    // host event, with one record or none.
    for (const std::string& path : {Engine("fx.vlps"), Engine("none.vlps"), std::string()}) {
        core.hostEvents.clear();
        list.Reload(path, false);
        EXPECT_EQ(core.hostEvents, std::vector<int>{14}) << path;
        EXPECT_EQ(list.Records().size(), path == Engine("fx.vlps") ? 1u : 0u) << path;
    }
}

TEST_F(ArrayAttributesTest, StoredValuesOverlayTheInfoDefaultsThatStillMatch)
{
    WriteInfo("Tint, 2, 1, 0.5, 0.5, 1\nGlow, 3, 0, 0, 0, 0\n");
    VLUnit* unit = MakeUnit(infoClass, "Shaded");
    unit->PrepareArrayAttributes();
    ASSERT_EQ(Floats(unit, "Tint"), (std::vector<float>{1, 0.5f, 0.5f, 1}));
    vlx::DynamicArrayTable* table = unit->ArrayAttributes();
    const float nine = 9, seven = 7;
    for (vlx::u32& e : table->At(table->Find("Tint"))->elements) std::memcpy(&e, &nine, 4);
    for (vlx::u32& e : table->At(table->Find("Glow"))->elements) std::memcpy(&e, &seven, 4);

    const std::string path = Engine("arrays.vlx");
    ASSERT_EQ(serialize.BeginSave(path, 0, true), 0);
    ASSERT_EQ(factory->SaveUnits(0), 0);
    ASSERT_EQ(serialize.Close(), 0);

    // Example: Tint was saved as 9s and Glow as 7s; the new defaults are 5s and 1s, plus New.
    // After loading the stored values win for both, and New, never stored, keeps its zero default.
    WriteInfo("New, 4\nTint, 2, 5, 5, 5, 5\nGlow, 3, 1, 1, 1, 1\n");
    // The factory is released and started again and the class declared anew, so the load runs
    // against the rewritten .info file.
    factory->Release(2);
    factory->Init(2);
    Declare();
    ASSERT_EQ(serialize.Open(path, 0), 0);
    ASSERT_EQ(factory->LoadUnits(false, 0), 0);
    serialize.Close();
    vlx::IVLUnit* found = nullptr;
    ASSERT_EQ(factory->FindUnit("Shaded", nullptr, &found), 0);
    VLUnit* loaded = dynamic_cast<VLUnit*>(found);
    EXPECT_EQ(Floats(loaded, "Tint"), std::vector<float>(4, 9));
    EXPECT_EQ(Floats(loaded, "Glow"), std::vector<float>(4, 7));
    EXPECT_EQ(Floats(loaded, "New"), std::vector<float>(4, 0));
}

// A stored record claiming more elements than the unit's data holds ends the
// block: it is not made, the attributes keep their file defaults and the
// damage is reported.
TEST_F(ArrayAttributesTest, AStoredRecordLongerThanItsDataIsNotRead)
{
    WriteInfo("Tint, 2, 1, 0.5, 0.5, 1\n");
    VLUnit* unit = MakeUnit(infoClass, "Shaded");
    unit->PrepareArrayAttributes();
    const std::string path = Engine("arrays.vlx");
    ASSERT_EQ(serialize.BeginSave(path, 0, true), 0);
    ASSERT_EQ(factory->SaveUnits(0), 0);
    ASSERT_EQ(serialize.Close(), 0);
    std::string bytes = dir.Read("arrays.vlx");
    // The record: type, element count, name length, reserved, name.
    const std::size_t name = bytes.find(Le32(4) + Le32(0) + "Tint");
    ASSERT_NE(name, std::string::npos);
    // name - 4 is the element count field, set to 0x40000000: at 4 bytes an element that is 2^32
    // bytes, far past the file.
    bytes.replace(name - 4, 4, Le32(0x40000000));
    dir.Write("arrays.vlx", bytes);

    factory->Release(2);
    factory->Init(2);
    Declare();
    ASSERT_EQ(serialize.Open(path, 0), 0);
    factory->LoadUnits(false, 0);
    serialize.Close();
    vlx::IVLUnit* found = nullptr;
    ASSERT_EQ(factory->FindUnit("Shaded", nullptr, &found), 0);
    // Tint keeps the .info defaults 1, 0.5, 0.5, 1 rather than any stored value.
    EXPECT_EQ(Floats(dynamic_cast<VLUnit*>(found), "Tint"), (std::vector<float>{1, 0.5f, 0.5f, 1}));
    EXPECT_EQ(log.Count("Damaged vlx file"), 1);
}

TEST_F(ArrayAttributesTest, FreePositionsAreReusedAndTheChainKeepsInsertionOrder)
{
    vlx::DynamicArrayTable table;
    table.Add("a", 0, 1, nullptr, nullptr);
    const int b = table.Add("b", 0, 1, nullptr, nullptr);
    table.Add("c", 0, 1, nullptr, nullptr);
    // The second Remove of b changes nothing: the count stays 2.
    table.Remove(b);
    table.Remove(b);
    EXPECT_EQ(table.Count(), 2);
    EXPECT_EQ(table.At(b), nullptr);
    // At answers null for a removed position and for indexes outside the table.
    EXPECT_EQ(table.At(-1), nullptr);
    EXPECT_EQ(table.At(99), nullptr);
    // d takes b's freed position, yet the chain walked from First lists it last, after c.
    const int d = table.Add("d", 1, 2, nullptr, nullptr);
    EXPECT_EQ(d, b);
    std::vector<std::string> order;
    for (int i = table.First(); i != -1; i = table.Next(i)) order.push_back(table.At(i)->name);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "c", "d"}));
}

} // namespace
