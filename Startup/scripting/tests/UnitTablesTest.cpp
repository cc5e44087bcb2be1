// Units, their attributes and their unit arrays as scripts see them.
#include <gtest/gtest.h>
#include <cctype>
#include "UnitScriptFixture.h"
#include "units/DynamicArrayTable.h"

namespace {

using vlxtest::UnitScriptFixture;

// Adds nothing to UnitScriptFixture, so every test below starts from a factory set up afresh and
// released after it.
class UnitTablesTest : public UnitScriptFixture {};

TEST_F(UnitTablesTest, AttributesReadAndWriteByScriptNames)
{
    vlx::VLUnit* unit = MakeUnit("Hero");
    lua_State* L = StateWithUnit(unit);
    // A null expected value stands for the unit's index, which is only known once the unit exists;
    // the loop turns it into text.
    struct Case {
        const char* expression;
        const char* expected;
    } reads[] = {
        {"u.Name", "Hero"},
        {"type(u.Flags_Visible)", "boolean"},
        {"u.Enabled", "true"},
        {"u.Index", nullptr},
        {"type(u.Flags)", "function"}, // no attribute: a function of the unit's script
        {"type(u.Children)", "table"},
        {"u.Children.Size", "0"},
    };
    for (const Case& c : reads) {
        const std::string expected = c.expected ? c.expected : std::to_string(unit->GetIndex());
        EXPECT_EQ(Eval(L, c.expression), expected) << c.expression;
    }

    // Run returning empty text means the chunk ran without a Lua error; refused writes show up in
    // s_reports instead.
    EXPECT_EQ(Run(L, "u.Name = 'Villain'"), "");
    EXPECT_EQ(*unit->GetName(), "Villain");
    // A table assigned to Name is dropped silently: the name stays and, as the last check shows,
    // nothing is reported.
    EXPECT_EQ(Run(L, "u.Name = {}"), "");
    EXPECT_EQ(*unit->GetName(), "Villain"); // a table is no text: unchanged
    // The current bit is read first so the write always flips it, whatever visibility a new unit
    // starts with.
    const bool visible = (unit->GetFlags() & vlx::UNIT_VISIBLE) != 0;
    EXPECT_EQ(Run(L, std::string("u.Flags_Visible = ") + (visible ? "false" : "true")), "");
    EXPECT_EQ((unit->GetFlags() & vlx::UNIT_VISIBLE) != 0, !visible);
    EXPECT_TRUE(s_reports.empty());
}

// An enum is reached by its base name and by each of its sub-names, which
// name its values, not elements.
TEST_F(UnitTablesTest, EnumsAnswerToTheirBaseNameAndSubNames)
{
    lua_State* L = NewScript();
    // The class and its enum attribute are declared from script; each part after a '~' is a
    // sub-name of the one value.
    ASSERT_EQ(Run(L, "VLLua.LoadLibrary('VLUnitFactory'); F = VLUnitFactory\n"
                     "local c = F.RegisterClass('Label', 'Unit', '0000CC00')\n"
                     "F.RegisterAttribute(c, 'Alignment~Left~Center~Right', 11, '0000CC01')\n"
                     "u = F.CreateUnit('Label')"),
              "");
    // The cases run in order and each starts from the value the last one left: the final one adds
    // 2 to the 0 written through Alignment_Right and reads 2.
    struct Case {
        const char* code;
        const char* expected; // the value of u.Alignment after the code
    } cases[] = {
        {"u.Alignment = 2", "2"},
        {"u.Alignment_Left = 1", "1"},
        {"u.Alignment_Right = 0", "0"},
        {"u.Alignment = u.Alignment + 2", "2"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Run(L, c.code), "") << c.code;
        EXPECT_EQ(Eval(L, "u.Alignment"), c.expected) << c.code;
        // A sub-name reads the whole value, so Alignment_Center always matches Alignment.
        EXPECT_EQ(Eval(L, "u.Alignment_Center"), c.expected) << c.code;
    }
    EXPECT_TRUE(s_reports.empty());
    // A name that only starts like the enum's is no name of it.
    EXPECT_EQ(Eval(L, "type(u.Align)"), "function");
}

// A name is resolved once per class: each class keeps its own answer, and an
// answer is given up once the class's attributes change.
TEST_F(UnitTablesTest, NamesReachTheAttributesOfEachClassAsTheyStandNow)
{
    lua_State* L = NewScript();
    // The loop writes each name three times, so the later writes go through names already resolved
    // for Walker or Crawler.
    ASSERT_EQ(Run(L, "VLLua.LoadLibrary('VLUnitFactory'); F = VLUnitFactory\n"
                     "A = F.RegisterClass('Walker', 'Unit', '0000CD00')\n"
                     "F.RegisterAttribute(A, 'Speed', 1, '0000CD01')\n"
                     "F.RegisterAttribute(A, 'Size', 2, '0000CD02')\n"
                     "B = F.RegisterClass('Crawler', 'Unit', '0000CE00')\n"
                     "F.RegisterAttribute(B, 'Size', 2, '0000CE01')\n"
                     "a, b = F.CreateUnit('Walker'), F.CreateUnit('Crawler')\n"
                     "for i = 1, 3 do a.Speed, a.Size, b.Size, a.Flags_Visible, a.Flags_Update = 1.5, 2, 3, false, true end"),
              "");
    struct Case {
        const char* expression;
        const char* expected;
    } reads[] = {
        {"a.Speed", "1.5"},          {"a.Size", "2"},          {"b.Size", "3"},
        {"a.Flags_Visible", "false"}, {"a.Flags_Update", "true"}, {"b.Flags_Visible", "true"},
        {"type(b.Speed)", "function"}, // Crawler has no Speed, although Walker has
    };
    // The second pass reads through the answers kept from the first and must give the same values.
    for (int pass = 0; pass < 2; ++pass) {
        for (const Case& c : reads) EXPECT_EQ(Eval(L, c.expression), c.expected) << c.expression << " pass " << pass;
    }

    // Crawler learns a Speed: the name that reached nothing reaches it now.
    ASSERT_EQ(Run(L, "F.RegisterAttribute(B, 'Speed', 2, '0000CE02')\n"
                     "c = F.CreateUnit('Crawler'); c.Speed = 7"),
              "");
    // After the new attribute, c.Speed reads what was written and c.Size, never written, reads 0,
    // while Walker's Speed is untouched.
    EXPECT_EQ(Eval(L, "c.Speed"), "7");
    EXPECT_EQ(Eval(L, "c.Size"), "0");
    EXPECT_EQ(Eval(L, "a.Speed"), "1.5");
    EXPECT_TRUE(s_reports.empty());
}

TEST_F(UnitTablesTest, RefusedWritesReportTheirExactTexts)
{
    vlx::VLUnit* unit = MakeUnit("Hero");
    lua_State* L = StateWithUnit(unit);
    // The Uid text is kept so the end of the test can show that the refused write left it alone.
    const std::string uid = Text(unit, "Uid");
    struct Case {
        const char* code;
        const char* message;
    } cases[] = {
        {"u.Uid = '00'", "Attribute Uid is read only."},
        {"u.NoSuchThing = 1", "NoSuchThing : Unknown attribute"},
        {"u.Flags_Nothing = true", "Flags_Nothing : Unknown attribute"},
    };
    for (const Case& c : cases) {
        s_reports.clear();
        // A refused write still lets the chunk finish, and leaves exactly one report holding the
        // message.
        EXPECT_EQ(Run(L, c.code), "");
        ASSERT_EQ(s_reports.size(), 1u) << c.code;
        EXPECT_NE(s_reports[0].find(c.message), std::string::npos) << s_reports[0];
    }
    EXPECT_EQ(Text(unit, "Uid"), uid);
}

// A number attribute given what is not a number takes 0, as it always did,
// and the script is told at its line; a text Lua reads as a number is one.
TEST_F(UnitTablesTest, ANumberAttributeGivenNoNumberTakesZeroAndSaysWhere)
{
    lua_State* L = NewScript();
    ASSERT_EQ(Run(L, "VLLua.LoadLibrary('VLUnitFactory'); F = VLUnitFactory\n"
                     "local c = F.RegisterClass('Mover', 'Unit', '0000CF00')\n"
                     "F.RegisterAttribute(c, 'Speed', 1, '0000CF01')\n"
                     "F.RegisterAttribute(c, 'Lives', 2, '0000CF02')\n"
                     "F.RegisterAttribute(c, 'Tint', 8, '0000CF03')\n"
                     "u = F.CreateUnit('Mover')"),
              "");
    // read is the expression checked after the write; Tint is read through its value field because
    // reading u.Tint gives a table.
    struct Case {
        const char* code;
        const char* read;   // the expression read after it
        const char* value;  // its value
        const char* report; // empty when none
    } cases[] = {
        {"u.Speed = 'left'", "u.Speed", "0", ":2:Speed : 'left' is not a number, set to 0"},
        {"u.Lives = nil", "u.Lives", "0", ":2:Lives : nil is not a number, set to 0"},
        {"u.Lives = true", "u.Lives", "0", ":2:Lives : a boolean is not a number, set to 0"},
        {"u.Tint = {}", "u.Tint.value", "0", ":2:Tint : a table or function is not a number, set to 0"},
        {"u.Speed = ' 12.5 '", "u.Speed", "12.5", ""},
        {"u.Lives = '0x10'", "u.Lives", "16", ""},
        {"u.Lives = 3", "u.Lives", "3", ""},
        // Zero, as a number or as a text, is a number too.
        {"u.Lives = 0", "u.Lives", "0", ""},
        {"u.Speed = ' 0 '", "u.Speed", "0", ""},
        {"u.Lives = '0x'", "u.Lives", "0", ":2:Lives : '0x' is not a number, set to 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Every attribute is set to 5 first, so a 0 read afterwards can only come from the write
        // under test.
        ASSERT_EQ(Run(L, "u.Lives, u.Speed, u.Tint = 5, 5, 5"), "");
        s_reports.clear();
        EXPECT_EQ(Run(L, std::string("\n") + c.code), "");
        EXPECT_EQ(Eval(L, c.read), c.value);
        // An empty report means the write was accepted: ' 12.5 ' and '0x10' convert as Lua
        // converts text to numbers, while '0x' does not.
        if (!*c.report) {
            EXPECT_TRUE(s_reports.empty()) << testing::PrintToString(s_reports);
            continue;
        }
        ASSERT_EQ(s_reports.size(), 1u);
        // The whole report is the script's path, EngineDir() followed by test.lua, then the line
        // and the message.
        EXPECT_EQ(s_reports[0], EngineDir() + "test.lua" + c.report);
    }
}

TEST_F(UnitTablesTest, AStaleUnitTableNeverReachesAClosedUnitNorItsSuccessor)
{
    vlx::VLUnit* unit = MakeUnit("Hero");
    lua_State* L = StateWithUnit(unit);
    // An array table and a method are taken while the unit is live, to be used after it goes
    // stale.
    ASSERT_EQ(Run(L, "children = u.Children; method = u.IsNull"), "");

    // Another unit in the same slot: the generation tells them apart.
    unit->SetGeneration(unit->Generation() + 100);
    // Reads and writes through u and through the kept array each end in one report and no Lua
    // error.
    const char* accesses[] = {"return u.Name", "u.Name = 'x'", "return children.Size", "children[0] = 'Hero'"};
    for (const char* code : accesses) {
        s_reports.clear();
        EXPECT_EQ(Run(L, code), "") << code;
        ASSERT_EQ(s_reports.size(), 1u) << code;
        EXPECT_NE(s_reports[0].find("Unit doesn't exist anymore"), std::string::npos) << code;
    }
    // Clears the values the return statements left on the stack before the next Eval.
    lua_settop(L, 0);
    EXPECT_EQ(*unit->GetName(), "Hero");
    // A method kept from before gets no unit.
    EXPECT_EQ(Eval(L, "select('#', method())"), "0");

    // Once the unit is released, reading its name gives nil with a single report.
    unit->Release();
    s_reports.clear();
    EXPECT_EQ(Eval(L, "u.Name"), "nil");
    EXPECT_EQ(s_reports.size(), 1u);
}

// However deep a class lies below "Unit", its units have the methods and
// constants of every class above it.
TEST_F(UnitTablesTest, MethodsAndConstantsComeFromTheWholeParentChain)
{
    int parent = unitClass;
    // Builds a chain of 5000 classes, each the child of the one before, with uids from 0xD000 up;
    // parent ends as the index of Deep4999.
    for (int depth = 0; depth < 5000; ++depth) parent = DeclareClass("Deep" + std::to_string(depth), 0xD000ull + depth, parent);
    vlx::VLUnit* unit = MakeUnit("Deepest", "", parent);
    lua_State* L = StateWithUnit(unit);
    EXPECT_EQ(Eval(L, "u.IsNull()"), "false");
    // The constants loaded for Deep4999 include those of Unit at the top of the chain, such as
    // TYPE_ATTRIBUTE_BOOLEAN.
    ASSERT_EQ(Run(L, "VLLua.LoadClassConstants('Deep4999')"), "");
    EXPECT_EQ(Eval(L, "TYPE_ATTRIBUTE_BOOLEAN"), "4");
    EXPECT_TRUE(s_reports.empty()) << s_reports[0];
}

TEST_F(UnitTablesTest, UnitArraysCheckEveryElementNumber)
{
    vlx::VLUnit* parent = MakeUnit("Parent");
    vlx::VLUnit* a = MakeUnit("A");
    vlx::VLUnit* b = MakeUnit("B");
    lua_State* L = StateWithUnit(parent);
    // Elements are set by unit name, and the hierarchy follows, as A's parent shows.
    ASSERT_EQ(Run(L, "u.Children[0] = 'A'; u.Children[1] = 'B'"), "");
    EXPECT_EQ(Eval(L, "u.Children.Size"), "2");
    EXPECT_EQ(Eval(L, "u.Children[0].Name"), "A");
    // A text key that reads as a number is taken as that element number.
    EXPECT_EQ(Eval(L, "u.Children['1'].Name"), "B");
    EXPECT_EQ(a->GetParent(), parent->GetIndex());
    // Out of range on either side, and text that is no number (element 0).
    const struct {
        const char* read;
        const char* value;
    } reads[] = {
        {"u.Children[7].IsNull()", "true"},
        {"u.Children[-1].IsNull()", "true"},
        {"u.Children[5000000000].IsNull()", "true"},
        {"u.Children.first.Name", "A"},
    };
    // Out-of-range reads give a null unit without a report, and a key that is no number, such as
    // first, names element 0.
    for (const auto& r : reads) EXPECT_EQ(Eval(L, r.read), r.value) << r.read;
    EXPECT_TRUE(s_reports.empty()) << s_reports[0];

    // Each refused write gives one report: a negative number, one too large to be an element
    // number, one far past the end, and the parent as its own child. Only the huge number's text
    // is left unchecked.
    struct Case {
        const char* code;
        const char* message;
    } cases[] = {
        {"u.Children[-3] = 'A'", "-3 is an invalid element number"},
        {"u.Children[5000000000] = 'A'", "is an invalid element number"},
        {"u.Children[100000] = 'A'", "100000 is an invalid element number"},
        {"u.Children[0] = u", "An unit can not be child of itself"},
    };
    for (const Case& c : cases) {
        s_reports.clear();
        EXPECT_EQ(Run(L, c.code), "") << c.code;
        ASSERT_EQ(s_reports.size(), 1u) << c.code;
        EXPECT_NE(s_reports[0].find(c.message), std::string::npos) << s_reports[0];
    }
    // None of the refused writes changed the array: it still holds two elements.
    lua_settop(L, 0);
    EXPECT_EQ(Eval(L, "u.Children.Size"), "2");

    // Assigning nil removes the element and closes the gap, so B moves to element 0 and A loses
    // its parent.
    ASSERT_EQ(Run(L, "u.Children[0] = nil"), "");
    EXPECT_EQ(Eval(L, "u.Children.Size"), "1");
    EXPECT_EQ(Eval(L, "u.Children[0].Name"), "B");
    EXPECT_EQ(a->GetParent(), -1);
    // Past the end the array grows; the hierarchy keeps only the real children.
    ASSERT_EQ(Run(L, "u.Children[3] = 'A'"), "");
    // Size - 1 reads the grown array's last element, which is A; A has the parent again, and B
    // keeps it.
    EXPECT_EQ(Eval(L, "u.Children[u.Children.Size - 1].Name"), "A");
    EXPECT_EQ(a->GetParent(), parent->GetIndex());
    EXPECT_EQ(b->GetParent(), parent->GetIndex());
}

TEST_F(UnitTablesTest, AttributeTablesListEveryAttributeByCheckedNumber)
{
    vlx::VLUnit* unit = MakeUnit("Hero");
    lua_State* L = StateWithUnit(unit);
    EXPECT_EQ(Eval(L, "u.ClassName"), "Unit");
    EXPECT_EQ(Eval(L, "u.IsNull()"), "false");
    // The Unit class has 15 attributes, numbered from 1, so 0 and 16 are out of range below.
    EXPECT_EQ(Eval(L, "u.Attributes.Size"), "15");
    EXPECT_EQ(Eval(L, "u.Attributes[1].Name"), "Name");
    EXPECT_EQ(Eval(L, "u.Attributes[3].Type"), "4");
    ASSERT_EQ(Run(L, "VLLua.LoadClassConstants('Unit')"), "");
    // The concatenation shows TYPE_ATTRIBUTE_BOOLEAN is 4 and TYPE_ATTRIBUTE_CUSTOM is 6, so
    // attribute 3 is a boolean.
    EXPECT_EQ(Eval(L, "TYPE_ATTRIBUTE_BOOLEAN .. TYPE_ATTRIBUTE_CUSTOM"), "46");
    EXPECT_EQ(Eval(L, "u.Attributes[1].Value"), "Hero");
    ASSERT_EQ(Run(L, "a = u.Attributes[1]; b = u.Attributes[3]"), "");
    // Attribute 3 is Enabled: a was taken for attribute 1 but reads number 3, the one looked up
    // after it.
    EXPECT_EQ(Eval(L, "a.Name"), "Enabled"); // both follow the last lookup
    ASSERT_EQ(Run(L, "u.Attributes[1].Value = 'Villain'"), "");
    EXPECT_EQ(*unit->GetName(), "Villain");
    EXPECT_TRUE(s_reports.empty());

    const std::string index = std::to_string(unit->GetIndex());
    struct Case {
        const char* code;
        const char* message;
    } cases[] = {
        {"return u.Attributes[16]", "Attribute index out of range"},
        {"return u.Attributes[0]", "Attribute index out of range"},
        {"return u.Attributes[-2]", "Attribute index out of range"},
        {"return u.Attributes.Nonsense", "Attribute index out of range"},
        {"return u.Attributes[1].Colour", "Colour is invalid"},
        {"u.Attributes[7].Value = 5", "Attribute Index is read only."},
        {"u.ClassName = 'Other'", "ClassName is a read-only attribute"},
    };
    // Each case leaves at least one report; the stack is cleared after each one because return
    // leaves values on it.
    for (const Case& c : cases) {
        s_reports.clear();
        EXPECT_EQ(Run(L, c.code), "") << c.code;
        ASSERT_FALSE(s_reports.empty()) << c.code;
        EXPECT_NE(s_reports[0].find(c.message), std::string::npos) << s_reports[0];
        lua_settop(L, 0);
    }
    // The refused write to attribute 7, Index, left the index as it was.
    EXPECT_EQ(Text(unit, "Index"), index);

    // An attribute object of this unit read after a lookup in a unit of a
    // class with more attributes: the number is past this unit's class.
    const int wide = DeclareClass("Wide", 0x00D0ull);
    // Wide adds one attribute to those it inherits from Unit, so its units have 16, one more than
    // Hero's class.
    vlx::SAttributeInfos extra;
    extra.classIndex = wide;
    extra.type = vlx::ATTRIBUTE_U32;
    extra.name = "Extra";
    extra.kind = vlx::ATTRIBUTE_DYNAMIC;
    extra.uid = 0x00D1ull;
    factory->RegisterAttribute(&extra);
    MakeUnit("WideOne", std::string(), wide);
    s_reports.clear();
    // Looking up 16 in WideOne is valid and reports nothing. mine then follows that number, past
    // Hero's 15, so mine.Name reports once and gives nil.
    ASSERT_EQ(Run(L, "VLLua.LoadLibrary('VLUnitFactory') mine = u.Attributes[1] "
                     "other = VLUnitFactory.GetUnit('WideOne').Attributes[16] name = mine.Name"),
              "");
    ASSERT_EQ(s_reports.size(), 1u);
    EXPECT_NE(s_reports[0].find("Attribute index out of range"), std::string::npos);
    EXPECT_EQ(Eval(L, "name"), "nil");

    // An attribute object kept after its unit's slot changed hands.
    ASSERT_EQ(Run(L, "kept = u.Attributes[1]"), "");
    // Bumping the generation makes the unit count as a different one in the same slot.
    unit->SetGeneration(unit->Generation() + 1);
    s_reports.clear();
    EXPECT_EQ(Eval(L, "kept.Value"), "nil");
    ASSERT_EQ(s_reports.size(), 1u);
    EXPECT_NE(s_reports[0].find("Unit doesn't exist anymore"), std::string::npos);
}

// An attribute object's Value is its attribute's first element, whatever
// element a script last read by name; of flags, bit 0, read and written alike,
// so writing back what was read changes nothing.
TEST_F(UnitTablesTest, AttributeValuesReadTheFirstElementAndFlagsBitZero)
{
    const int placed = DeclareClass("Placed", 0x00D8ull);
    vlx::SAttributeInfos pos;
    pos.classIndex = placed;
    pos.type = vlx::ATTRIBUTE_S32;
    // Pos has two elements, X and Y, named after its base by '~'; it is attribute 16 of Placed,
    // after Unit's 15.
    pos.name = "Pos~X~Y";
    pos.count = 2;
    pos.kind = vlx::ATTRIBUTE_DYNAMIC;
    pos.uid = 0x00D9ull;
    factory->RegisterAttribute(&pos);
    vlx::VLUnit* unit = MakeUnit("Placed1", std::string(), placed);
    lua_State* L = StateWithUnit(unit);
    // Pos_X writes element 0 and Pos_Y writes element 1. CloseOnDisable is bit 0 of Flags, as the
    // first sub-name of Flags, and Visible is another bit.
    ASSERT_EQ(Run(L, "u.Pos_X = 7 u.Pos_Y = 9 u.Flags_Visible = true u.Flags_CloseOnDisable = false"), "");
    EXPECT_EQ(Eval(L, "u.Attributes[16].Name"), "Pos~X~Y");
    // Reading Pos_Y last does not move Value off element 0, so Value gives 7.
    EXPECT_EQ(Eval(L, "u.Pos_Y .. ' ' .. u.Attributes[16].Value"), "9 7");
    EXPECT_EQ(Eval(L, "u.Attributes[2].Name").rfind("Flags~CloseOnDisable~", 0), 0u);
    EXPECT_EQ(Eval(L, "tostring(u.Flags_Visible) .. ' ' .. tostring(u.Attributes[2].Value)"), "true false");
    // Reading Flags_Visible before writing Value back does not turn the write into one on
    // Visible's bit.
    ASSERT_EQ(Run(L, "local a = u.Flags_Visible u.Attributes[2].Value = u.Attributes[2].Value"), "");
    EXPECT_EQ(Eval(L, "tostring(u.Flags_CloseOnDisable) .. ' ' .. tostring(u.Flags_Visible)"), "false true");
    // Writing true sets bit 0, CloseOnDisable, and leaves Visible set.
    ASSERT_EQ(Run(L, "u.Attributes[2].Value = true"), "");
    EXPECT_EQ(Eval(L, "tostring(u.Flags_CloseOnDisable) .. ' ' .. tostring(u.Flags_Visible) .. ' ' .. "
                      "tostring(u.Attributes[2].Value)"),
              "true true true");
    EXPECT_TRUE(s_reports.empty());
}

TEST_F(UnitTablesTest, ReorderingChildren)
{
    // Three children of P; the reset before each case places them in the order c1, c2, c3.
    vlx::VLUnit* parent = MakeUnit("P");
    MakeUnit("c1");
    MakeUnit("c2");
    vlx::VLUnit* c3 = MakeUnit("c3");
    lua_State* L = StateWithUnit(parent);
    const std::string order = "u.Children[0].Name .. u.Children[1].Name .. u.Children[2].Name";
    const std::string reset = "u.Children[0] = 'c1'; u.Children[1] = 'c2'; u.Children[2] = 'c3'";
    // Starting from c1c2c3: {3} brings c3 to the front, {1} with true sends c1 to the back, and
    // {0, 4} changes nothing. The unit form takes unit indices, here c3's and c1's.
    struct Case {
        std::string call;
        const char* expected;
    } cases[] = {
        {"u.ReorderChildrenIndex({3})", "c3c1c2"},
        {"u.ReorderChildrenIndex({1}, true)", "c2c3c1"},
        {"u.ReorderChildrenIndex({0, 4})", "c1c2c3"},
        {"u.ReorderChildrenUnit({" + std::to_string(c3->GetIndex()) + ", F.c1})", "c3c1c2"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Run(L, reset), "");
        ASSERT_EQ(Eval(L, order), "c1c2c3");
        // F.c1 is read after the reset, so it holds c1's index for the unit form of the call.
        ASSERT_EQ(Run(L, "F = {c1 = u.Children[0].Index}; " + c.call), "") << c.call;
        EXPECT_EQ(Eval(L, order), c.expected) << c.call;
    }
    s_reports.clear();
    // With no arguments the call is refused with a report.
    EXPECT_EQ(Run(L, "u.ReorderChildrenIndex()"), "");
    ASSERT_EQ(s_reports.size(), 1u);
    EXPECT_NE(s_reports[0].find("Invalid number of arguments"), std::string::npos);
}

// Sum of the steps passed to CountChange, reset once the attributes exist.
int g_changes = 0;

// Tint's change callback: adds the int that its user pointer points to.
void CountChange(vlx::IVLUnit*, void* user) { g_changes += *static_cast<int*>(user); }

TEST_F(UnitTablesTest, ArrayAttributesCheckEveryIndex)
{
    vlx::VLUnit* unit = MakeUnit("Shaded");
    int step = 1;
    // Tint has four float elements and calls CountChange with step on each change; One has a
    // single integer element and no callback.
    const int tint = unit->AddDynamicArrayAttribute("Tint", vlx::DynamicArrayAttribute::FLOAT, 4, CountChange, &step);
    const int one = unit->AddDynamicArrayAttribute("One", vlx::DynamicArrayAttribute::INTEGER, 1, nullptr, nullptr);
    // The element stores the u32 bit pattern of -5, which u.One reads back as -5.
    unit->ArrayAttributes()->At(one)->elements[0] = static_cast<vlx::u32>(-5);
    // Calls made while the attributes were being added are not counted.
    g_changes = 0;
    lua_State* L = StateWithUnit(unit);
    EXPECT_EQ(Eval(L, "u.One"), "-5");
    ASSERT_EQ(Run(L, "t = u.Tint; t[1] = 0.25; t[3] = 2"), "");
    // Element 0 was never written and reads 0, so the sum is 0.25 + 2 + 0, and the two writes made
    // two callbacks.
    EXPECT_EQ(Eval(L, "t[1] + t[3] + t[0]"), "2.25");
    EXPECT_EQ(g_changes, 2);
    EXPECT_TRUE(s_reports.empty());

    // Out-of-range reads and writes, a huge number and NaN are each refused with one report; the
    // NaN shows as 0 in its message.
    struct Case {
        const char* code;
        const char* message;
    } cases[] = {
        {"return t[4]", "4is an invalid index"},
        {"return t[-1]", "-1is an invalid index"},
        {"t[7] = 1", "7is an invalid index"},
        {"t[1e300] = 1", "is an invalid index"},
        {"return t[0/0]", "0is an invalid index"},
    };
    for (const Case& c : cases) {
        s_reports.clear();
        EXPECT_EQ(Run(L, c.code), "") << c.code;
        ASSERT_EQ(s_reports.size(), 1u) << c.code;
        EXPECT_NE(s_reports[0].find(c.message), std::string::npos) << s_reports[0];
        lua_settop(L, 0);
    }
    // None of the refused writes reached the callback.
    EXPECT_EQ(g_changes, 2);
    // A key that is no number names element 0.
    s_reports.clear();
    ASSERT_EQ(Run(L, "t.x = 1.5"), "");
    // t.y reads element 0 too, and gets the 1.5 that t.x wrote.
    EXPECT_EQ(Eval(L, "t[0] .. ' ' .. t.y"), "1.5 1.5");
    EXPECT_TRUE(s_reports.empty()) << s_reports[0];

    // The position is taken by another attribute: the kept table refuses.
    unit->RemoveDynamicArrayAttribute(tint);
    // The new attribute takes the freed position, so the table kept for Tint now points at another
    // attribute. Its write to element 5, valid for Other's 8, is still refused.
    EXPECT_EQ(unit->AddDynamicArrayAttribute("Other", vlx::DynamicArrayAttribute::FLOAT, 8, nullptr, nullptr), tint);
    s_reports.clear();
    EXPECT_EQ(Run(L, "t[5] = 1"), "");
    ASSERT_EQ(s_reports.size(), 1u);
    EXPECT_NE(s_reports[0].find("Attribute doesn't exist anymore"), std::string::npos);
}

TEST_F(UnitTablesTest, ColourStructuresShowAndChangeTheLiveColour)
{
    const int painted = DeclareClass("Painted", 0x00C0ull);
    vlx::SAttributeInfos infos;
    infos.classIndex = painted;
    infos.type = vlx::ATTRIBUTE_COLOR;
    infos.name = "Tint";
    infos.kind = vlx::ATTRIBUTE_DYNAMIC;
    infos.uid = 0x00C1ull;
    factory->RegisterAttribute(&infos);
    vlx::VLUnit* unit = MakeUnit("Box", std::string(), painted);
    lua_State* L = StateWithUnit(unit);
    // 0xFF8040C0 holds alpha in the top byte, then red, green and blue: FF, 80, 40 and C0, read as
    // 255, 128, 64 and 192.
    ASSERT_EQ(Run(L, "u.Tint = 0xFF8040C0; c = u.Tint"), "");
    EXPECT_EQ(Eval(L, "c.r .. ' ' .. c.g .. ' ' .. c.b .. ' ' .. c.a"), "128 64 192 255");
    ASSERT_EQ(Run(L, "c.a = 0"), "");
    EXPECT_EQ(Text(unit, "Tint"), "008040c0");
    // 511 does not spill into the other channels: alpha becomes ff and red stays 80.
    ASSERT_EQ(Run(L, "c.a = 511"), "");
    EXPECT_EQ(Text(unit, "Tint"), "ff8040c0");
    // 0x11223344 has green 0x33, which reads 51 through the c taken before.
    ASSERT_EQ(Run(L, "u.Tint = 0x11223344"), "");
    EXPECT_EQ(Eval(L, "c.g"), "51"); // the structure reads the colour as it is now
    // value writes the whole colour at once.
    ASSERT_EQ(Run(L, "c.value = 0"), "");
    EXPECT_EQ(Text(unit, "Tint"), "00000000");
    EXPECT_TRUE(s_reports.empty());

    // Once the slot's generation changes, the kept structure refuses the write and the colour
    // stays 00000000.
    unit->SetGeneration(unit->Generation() + 1);
    EXPECT_EQ(Run(L, "c.r = 5"), "");
    ASSERT_EQ(s_reports.size(), 1u);
    EXPECT_NE(s_reports[0].find("Unit doesn't exist anymore"), std::string::npos);
    EXPECT_EQ(Text(unit, "Tint"), "00000000");
}

} // namespace
