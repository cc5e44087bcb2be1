// Class scripts: what they declare when they run once per unit state, and
// their shared state across the stop of play.
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "UnitScriptFixture.h"

namespace {

using vlxtest::UnitScriptFixture;

class ClassScriptTest : public UnitScriptFixture {};

// A class script runs once in every unit's state, so it declares its
// attributes again for every unit: each keeps its own value.
TEST_F(ClassScriptTest, DynamicAttributesDeclaredAgainKeepTheirOwnValues)
{
    const int enemy = DeclareClass("Enemy", 0x00112233445566ull);
    const std::string declare = "VLLua.LoadLibrary('VLUnitFactory'); F = VLUnitFactory\n"
                                "local enemy = F.GetClass('Enemy') + 1\n"
                                "F.RegisterAttribute(enemy, 'Label', 4, '0000BB01')\n"
                                "F.RegisterAttribute(enemy, 'Speed', 1, '0000BB02')\n";
    lua_State* first = NewScript();
    ASSERT_EQ(Run(first, declare), "");
    lua_State* second = NewScript();
    ASSERT_EQ(Run(second, declare), "");

    vlx::VLUnit* unit = MakeUnit("Boss", std::string(), enemy);
    lua_State* L = StateWithUnit(unit);
    ASSERT_EQ(Run(L, "u.Label = 'boss'; u.Speed = 2.5"), "");
    EXPECT_EQ(Eval(L, "u.Label"), "boss");
    EXPECT_EQ(Eval(L, "u.Speed"), "2.5");
    EXPECT_EQ(Text(unit, "Label"), "boss");
    EXPECT_TRUE(s_reports.empty());
}

// A class script runs for the first time in the first unit's state, after
// that unit was made: the unit gets the attributes it declares, with their
// defaults, when first reached, as every unit made after it does.
TEST_F(ClassScriptTest, AttributesDeclaredAfterAUnitWasMadeReachThatUnitToo)
{
    WriteFile("Enemy.lua", "VLLua.LoadLibrary('VLUnitFactory')\n"
                           "VLUnitFactory.RegisterAttribute(VLUnitFactory.GetClass('Enemy') + 1, 'HP', 1, '0000EE01')\n"
                           "function OnInit() self.HP = 100 end\n");
    DeclareClass("Enemy", 0x00EE0001ull, -1, false, "Enemy.lua");
    lua_State* L = NewScript();
    ASSERT_EQ(Run(L, "VLLua.LoadLibrary('VLUnitFactory') F = VLUnitFactory\n"
                     "first = F.CreateUnit('Enemy') second = F.CreateUnit('Enemy')"),
              "");
    EXPECT_EQ(Eval(L, "first.HP"), "100");
    EXPECT_EQ(Eval(L, "second.HP"), "100");
    EXPECT_EQ(Eval(L, "F.CopyUnit(first).HP"), "100");

    // Declared once more units exist: read, written, saved and copied.
    ASSERT_EQ(Run(L, "F.RegisterAttribute(F.GetClass('Enemy') + 1, 'Armour', 1, '0000EE02')"), "");
    vlx::VLUnit* first = factory->GetUnitObject(std::stoi(Eval(L, "first.Index")));
    vlx::VLUnit* second = factory->GetUnitObject(std::stoi(Eval(L, "second.Index")));
    ASSERT_TRUE(first && second);
    ASSERT_NE(factory->FindAttribute(first->GetClassIndex(), "Armour"), -1);
    EXPECT_EQ(Eval(L, "first.Armour"), "0");
    ASSERT_EQ(Run(L, "second.Armour = 7"), "");
    EXPECT_EQ(Eval(L, "second.Armour"), "7");
    EXPECT_EQ(Text(second, "Armour"), "7");
    factory->TakeUnitImage(second, true, nullptr);
    EXPECT_EQ(Eval(L, "F.CopyUnit(second).Armour"), "7");
    EXPECT_TRUE(s_reports.empty()) << s_reports[0];
    factory->CloseRunTimeUnits();
}

// Stopping play brings back the state before play: the shared state of a
// class starts again from its script, forgetting what play changed.
TEST_F(ClassScriptTest, StoppingPlayStartsTheSharedClassStatesAfresh)
{
    WriteFile("enemy.lua", "count = 0; function OnUpdate(dt) count = count + 1 end");
    const int enemy = DeclareClass("Enemy", 0x00112233445566ull, -1, true, "enemy.lua");
    factory->CreateAllClassSharedStates();
    vlx::VLUnit* unit = MakeUnit("A", std::string(), enemy);
    unit->Update(0.1f);
    lua_State* shared = nullptr;
    ASSERT_EQ(factory->GetClassData(enemy, &shared), 0);
    ASSERT_EQ(Eval(shared, "count"), "1");

    factory->Release(1);
    ASSERT_EQ(factory->GetClassData(enemy, &shared), 0);
    EXPECT_EQ(Eval(shared, "count"), "0");
}

// Every script of a unit's own state runs its main chunk for the unit, its
// class's scripts and its own file alike, whoever set off the load: self is
// the unit there, never the unit whose event made the load.
TEST_F(ClassScriptTest, MainChunksAfterTheFirstRunForTheUnitLoadingThem)
{
    const auto note = [](const std::string& who) {
        return "seen = (seen or '') .. '" + who + " ' .. (self.Name or 'none') .. ';'\n";
    };
    WriteFile("Walker.lua", note("walker"));
    WriteFile("Runner.lua", note("runner"));
    WriteFile("Own.lua", note("own") + "self.Name = 'Renamed'");
    DeclareClass("Runner", 0x5C4ull, DeclareClass("Walker", 0x5C3ull, -1, false, "Walker.lua"), false, "Runner.lua");
    struct Case {
        const char* name;
        const char* event; // of the unit Loader that runs the action; none: the host runs it
        const char* action;
        bool disabled;     // the unit starts disabled, its script given
    } const cases[] = {
        {"given its script by the host", nullptr, "t.Script = 'Own.lua'", false},
        {"given its script in another unit's OnInit", "OnInit", "t.Script = 'Own.lua'", false},
        {"enabled in another unit's OnUpdate", "OnUpdate", "t.Enabled = true", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lua_State* L = NewScript();
        ASSERT_EQ(Run(L, "VLLua.LoadLibrary('VLUnitFactory') F = VLUnitFactory t = F.CreateUnit('Runner') t.Name = 'Mine'"),
                  "");
        if (c.disabled) {
            ASSERT_EQ(Run(L, "t.Enabled = false t.Script = 'Own.lua'"), "");
        }
        if (!c.event) {
            ASSERT_EQ(Run(L, c.action), "");
        } else {
            WriteFile("Loader.lua", std::string("VLLua.LoadLibrary('VLUnitFactory') t = VLUnitFactory.GetUnit('Mine') ") +
                                        "function " + c.event + "() " + c.action + " end");
            ASSERT_EQ(Run(L, "l = F.CreateUnit('Unit') l.Name = 'Loader' l.Script = 'Loader.lua'"), "");
            factory->GetUnitObject(std::stoi(Eval(L, "l.Index")))->Update(0.1f);
            EXPECT_EQ(Eval(L, "l.Name"), "Loader");
        }
        EXPECT_EQ(Eval(L, "t.Name"), "Renamed");
        vlx::VLUnit* unit = factory->GetUnitObject(std::stoi(Eval(L, "t.Index")));
        ASSERT_NE(unit->ScriptState(), nullptr);
        EXPECT_EQ(Eval(unit->ScriptState(), "seen"), "walker Mine;runner Mine;own Mine;");
        EXPECT_TRUE(s_reports.empty()) << s_reports[0];
        factory->CloseRunTimeUnits();
    }
}

// The units of a class share one thread, each with a self table of its own:
// every call points the global at the call's unit's table, gives it back to
// a script that took it away, and a self kept from another unit's call still
// names that unit. A fresh shared state makes fresh tables.
TEST_F(ClassScriptTest, SelfOfASharedStateIsEachCallsUnitAcrossAFreshState)
{
    WriteFile("walker.lua", "VLLua.LoadLibrary('base')\nseen = ''\n"
                            "function OnUpdate(dt)\n"
                            "  seen = seen .. self.Name .. ':' .. rawget(self, 'uidx') .. ';'\n"
                            "  kept = kept or self\n"
                            "  same = rawequal(kept, self)\n"
                            "  keptUnit = rawget(kept, 'uidx')\n"
                            "  self.Flags_Visible = false\n"
                            "  self = nil\n"
                            "end\n");
    const int walker = DeclareClass("Walker", 0x00112233445577ull, -1, true, "walker.lua");
    factory->CreateAllClassSharedStates();
    vlx::VLUnit* a = MakeUnit("A", std::string(), walker);
    vlx::VLUnit* b = MakeUnit("B", std::string(), walker);
    ASSERT_TRUE(a && b);
    const std::string ia = std::to_string(a->GetIndex()), ib = std::to_string(b->GetIndex());
    for (vlx::VLUnit* unit : {a, b, a}) unit->Update(0.1f);
    lua_State* shared = nullptr;
    ASSERT_EQ(factory->GetClassData(walker, &shared), 0);
    EXPECT_EQ(Eval(shared, "seen"), "A:" + ia + ";B:" + ib + ";A:" + ia + ";");
    EXPECT_EQ(Eval(shared, "same"), "true");
    EXPECT_EQ(Eval(shared, "keptUnit"), ia);
    EXPECT_EQ(Text(b, "Flags~CloseOnDisable~Visible~EditorVisible~InvisibleWhenStopped~AcceptAllInput~Update"),
              Text(a, "Flags~CloseOnDisable~Visible~EditorVisible~InvisibleWhenStopped~AcceptAllInput~Update"));

    // The states start again, their threads and self tables anew, over and
    // over: no call reaches a table of a state that is gone.
    for (int round = 0; round < 3; ++round) {
        factory->Release(1);
        ASSERT_EQ(factory->GetClassData(walker, &shared), 0);
        for (vlx::VLUnit* unit : {b, a}) unit->Update(0.1f);
        EXPECT_EQ(Eval(shared, "seen"), "B:" + ib + ";A:" + ia + ";") << round;
        EXPECT_EQ(Eval(shared, "same"), "false") << round;
        EXPECT_EQ(Eval(shared, "keptUnit"), ib) << round;
    }
    EXPECT_TRUE(s_reports.empty());
}

// A unit made in the index of a closed unit gets a self table of its own, as
// a table made anew for its call would be: what the closed unit's script
// wrote raw into its self, then and after the close through a self it kept,
// reaches neither a unit of that class nor a unit with a script of its own.
TEST_F(ClassScriptTest, AUnitInAClosedUnitsIndexGetsASelfOfItsOwn)
{
    WriteFile("walker.lua", "VLLua.LoadLibrary('base')\nkept = {}\n"
                            "function OnUpdate(dt)\n"
                            "  local index = rawget(self, 'uidx')\n"
                            "  seen = tostring(rawget(self, 'note')) .. ' ' .. self.Name .. ' ' ..\n"
                            "         tostring(rawequal(kept[index], self))\n"
                            "  kept[index] = kept[index] or self\n"
                            "  rawset(self, 'note', 'walker')\n"
                            "end\n");
    const int walker = DeclareClass("Walker", 0x001122334455BBull, -1, true, "walker.lua");
    factory->CreateAllClassSharedStates();
    vlx::VLUnit* closing[] = {MakeUnit("A", std::string(), walker), MakeUnit("B", std::string(), walker)};
    for (vlx::VLUnit* unit : closing) unit->Update(0.1f);
    // The table hands a freed index out again only while it holds 32 units or
    // more and as many free slots: A's index is the first free one, then B's.
    for (int i = 0; i < 32; ++i) ASSERT_NE(MakeUnit("Kept"), nullptr);
    std::vector<vlx::VLUnit*> dropped;
    for (int i = 0; i < 60; ++i) dropped.push_back(MakeUnit("Dropped"));
    const int freed[] = {closing[0]->GetIndex(), closing[1]->GetIndex()};
    for (vlx::VLUnit* unit : closing) unit->ReleaseTableReference();
    for (vlx::VLUnit* unit : dropped) unit->ReleaseTableReference();
    lua_State* shared = nullptr;
    ASSERT_EQ(factory->GetClassData(walker, &shared), 0);
    ASSERT_EQ(Run(shared, "for _, t in pairs(kept) do rawset(t, 'Name', 'forged') end"), "");

    vlx::VLUnit* sameClass = MakeUnit("C", std::string(), walker);
    vlx::VLUnit* ownScript = MakeUnit("D", "VLLua.LoadLibrary('base')\n"
                                           "function OnUpdate(dt) seen = tostring(rawget(self, 'note')) .. ' ' .. self.Name end\n");
    ASSERT_EQ(sameClass->GetIndex(), freed[0]);
    ASSERT_EQ(ownScript->GetIndex(), freed[1]);
    sameClass->Update(0.1f);
    EXPECT_EQ(Eval(shared, "seen"), "nil C false");
    ownScript->Update(0.1f);
    ASSERT_NE(ownScript->ScriptState(), nullptr);
    EXPECT_EQ(Eval(ownScript->ScriptState(), "seen"), "nil D");
    // A kept self names its index, as a table made for its call would.
    EXPECT_EQ(Eval(shared, "rawget(kept[" + std::to_string(freed[1]) + "], 'uidx')"), std::to_string(freed[1]));
    EXPECT_TRUE(s_reports.empty()) << s_reports[0];
}

// Making a unit's first self table may set the collector off, and a
// finalizer it runs may call the same unit: that call and the one making the
// table get one table, kept for the calls after.
TEST_F(ClassScriptTest, AFinalizerCallingTheUnitWhoseSelfIsBeingMadeSharesIt)
{
    WriteFile("pinger.lua", "VLLua.LoadLibrary('base')\nselves = {}\nfunction Ping() selves[#selves + 1] = self end\n");
    const int pinger = DeclareClass("Pinger", 0x001122334455CCull, -1, true, "pinger.lua");
    factory->CreateAllClassSharedStates();
    vlx::VLUnit* unit = MakeUnit("P", std::string(), pinger);
    ASSERT_TRUE(unit);
    lua_State* L = StateWithUnit(unit);
    // With no step limit the first allocation after the restart runs a
    // whole cycle, finalizers included: the new self table's.
    ASSERT_EQ(Run(L, "ping = u.Ping\n"
                     "collectgarbage('collect')\n"
                     "local function arm()\n"
                     "  local p = newproxy(true)\n"
                     "  getmetatable(p).__gc = function() duringPing = pinging; ping() end\n"
                     "end\n"
                     "arm()\n"
                     "collectgarbage('setstepmul', 0)\n"
                     "collectgarbage('restart')\n"
                     "pinging = true; ping(); pinging = false\n"
                     "collectgarbage('setstepmul', 200)\n"
                     "ping()"),
              "");
    ASSERT_EQ(Eval(L, "duringPing"), "true");
    lua_State* shared = nullptr;
    ASSERT_EQ(factory->GetClassData(pinger, &shared), 0);
    ASSERT_EQ(Eval(shared, "#selves"), "3");
    EXPECT_EQ(Eval(shared, "tostring(rawequal(selves[1], selves[2])) .. ' ' ..\n"
                           "tostring(rawequal(selves[1], selves[3]))"),
              "true true");
    EXPECT_EQ(Eval(shared, "rawget(selves[1], 'uidx')"), std::to_string(unit->GetIndex()));
    EXPECT_TRUE(s_reports.empty()) << s_reports[0];
}

// The texts self reads stay strings of the shared state between calls: a
// text changed by the script or from outside, the same length as before or
// not, reads as it stands now, in the same call and in the next one, and each
// unit of the class reads its own.
TEST_F(ClassScriptTest, SelfReadsEachTextAsItStandsNow)
{
    WriteFile("namer.lua", "seen = ''\n"
                           "function OnUpdate(dt)\n"
                           "  seen = seen .. self.Name .. ';'\n"
                           "  if rename then self.Name = rename; rename = nil; seen = seen .. self.Name .. ';' end\n"
                           "end\n");
    const int namer = DeclareClass("Namer", 0x001122334455AAull, -1, true, "namer.lua");
    factory->CreateAllClassSharedStates();
    vlx::VLUnit* a = MakeUnit("A1", std::string(), namer);
    vlx::VLUnit* b = MakeUnit("B1", std::string(), namer);
    ASSERT_TRUE(a && b);
    lua_State* shared = nullptr;
    ASSERT_EQ(factory->GetClassData(namer, &shared), 0);
    a->Update(0.1f);
    b->Update(0.1f);
    ASSERT_EQ(Run(shared, "rename = 'A2'"), "");
    a->Update(0.1f);
    a->Update(0.1f);
    Set(a, "Name", "Third");
    a->Update(0.1f);
    b->Update(0.1f);
    EXPECT_EQ(Eval(shared, "seen"), "A1;B1;A1;A2;A2;Third;B1;");
    EXPECT_TRUE(s_reports.empty());
}

// Where the hook run before a read writes its text; the text a computed
// attribute answers.
std::string* g_hookedText = nullptr;

void RewriteBeforeRead(vlx::IVLUnknown*)
{
    if (g_hookedText) *g_hookedText = "hooked";
}

int ComputedText(vlx::IVLUnknown*, std::string* out)
{
    *out = "computed";
    return 0;
}

// Self in a shared state reads each kind of text attribute as it reads it
// anywhere else: one lying in the unit as it lies there now, one with a hook
// before its read after the hook ran, a computed one from its getter and a
// dynamic one from where the unit keeps it; at every call, not only the first.
TEST_F(ClassScriptTest, SelfReadsEveryKindOfTextAttribute)
{
    WriteFile("reader.lua", "seen = ''\n"
                            "function OnUpdate(dt)\n"
                            "  seen = seen .. self.Plain .. '|' .. self.Hooked .. '|' .. self.Computed .. '|' ..\n"
                            "         self.Dynamic .. ';'\n"
                            "end\n");
    const int reader = DeclareClass("Reader", 0x001122334455ABull, -1, true, "reader.lua");
    const vlx::s32 nameOffset = factory->GetClass(unitClass)->attributes[factory->FindAttribute(unitClass, "Name")].offset;
    const vlx::s32 folderOffset =
        factory->GetClass(unitClass)->attributes[factory->FindAttribute(unitClass, "EditorFolder")].offset;
    const struct {
        const char* name;
        vlx::s32 offset;
        vlx::s32 kind;
        vlx::AttributeCallback beforeSave;
        vlx::AttributeGetter getter;
    } texts[] = {
        {"Plain", nameOffset, vlx::ATTRIBUTE_IN_UNIT, nullptr, nullptr},
        {"Hooked", folderOffset, vlx::ATTRIBUTE_IN_UNIT, &RewriteBeforeRead, nullptr},
        {"Computed", nameOffset, vlx::ATTRIBUTE_IN_UNIT, nullptr, &ComputedText},
        {"Dynamic", 0, vlx::ATTRIBUTE_DYNAMIC, nullptr, nullptr},
    };
    vlx::u64 uid = 0xAB01;
    for (const auto& text : texts) {
        vlx::SAttributeInfos infos;
        infos.classIndex = reader;
        infos.type = vlx::ATTRIBUTE_STRING;
        infos.name = text.name;
        infos.offset = text.offset;
        infos.kind = text.kind;
        infos.beforeSave = text.beforeSave;
        infos.getter = text.getter;
        infos.uid = uid++;
        ASSERT_EQ(factory->RegisterAttribute(&infos), 0) << text.name;
    }
    factory->CreateAllClassSharedStates();
    vlx::VLUnit* unit = MakeUnit("First", std::string(), reader);
    ASSERT_TRUE(unit);
    Set(unit, "Dynamic", "own");
    std::string* folder = reinterpret_cast<std::string*>(reinterpret_cast<vlx::u8*>(unit) + folderOffset);
    g_hookedText = folder;
    *folder = "stale";
    unit->Update(0.1f);
    Set(unit, "Name", "Second");
    Set(unit, "Dynamic", "changed");
    *folder = "stale";
    unit->Update(0.1f);
    g_hookedText = nullptr;
    lua_State* shared = nullptr;
    ASSERT_EQ(factory->GetClassData(reader, &shared), 0);
    EXPECT_EQ(Eval(shared, "seen"), "First|hooked|computed|own;Second|hooked|computed|changed;");
    EXPECT_TRUE(s_reports.empty());
}

int g_probeChanges = 0;

void CountProbeChange(vlx::IVLUnknown*)
{
    ++g_probeChanges;
}

// A number lying in the unit is written by self without a call for as long
// as the attribute stays such a number: an update that moves it out of the
// unit, or leaves the written element past its count, is followed at the
// next call, which no longer writes where the number lay; one that makes it a
// float has the next call store the number as a float.
TEST_F(ClassScriptTest, SelfWritesANumberAsItsAttributeStandsAfterAnUpdate)
{
    const struct {
        const char* what;
        vlx::s32 mask;
        vlx::s32 kind;
        vlx::u32 count;
        vlx::AttributeType type;
        // The number written after the update leaves the flags as they were:
        // 0 where it is not written, the float whose bits they are as a float.
        bool asFloat;
    } rows[] = {
        {"moved out of the unit", vlx::ATTRIBUTE_UPDATE_KIND, vlx::ATTRIBUTE_IN_EXTERNAL, 1, vlx::ATTRIBUTE_U32, false},
        {"left without elements", vlx::ATTRIBUTE_UPDATE_COUNT, vlx::ATTRIBUTE_IN_UNIT, 0, vlx::ATTRIBUTE_U32, false},
        {"made a float", vlx::ATTRIBUTE_UPDATE_TYPE, vlx::ATTRIBUTE_IN_UNIT, 1, vlx::ATTRIBUTE_F32, true},
    };
    WriteFile("prober.lua", "function OnUpdate(dt) self.Probe = probe end\n");
    const auto& attributes = factory->GetClass(unitClass)->attributes;
    const auto flagsEntry = std::find_if(attributes.begin(), attributes.end(),
                                         [](const vlx::SAttributeEntry& a) { return a.name.rfind("Flags~", 0) == 0; });
    ASSERT_NE(flagsEntry, attributes.end());
    const vlx::s32 flagsOffset = flagsEntry->offset;
    vlx::u64 uid = 0x00112233445700ull;
    for (const auto& row : rows) {
        const std::string name = std::string("Prober") + std::to_string(uid & 0xFF);
        const int prober = DeclareClass(name, uid++, -1, true, "prober.lua");
        vlx::SAttributeInfos infos;
        infos.classIndex = prober;
        infos.type = vlx::ATTRIBUTE_U32;
        infos.name = "Probe";
        infos.offset = flagsOffset;
        infos.kind = vlx::ATTRIBUTE_IN_UNIT;
        infos.onChanged = &CountProbeChange;
        infos.uid = 0xAC01;
        ASSERT_EQ(factory->RegisterAttribute(&infos), 0) << row.what;
        factory->CreateAllClassSharedStates();
        vlx::VLUnit* unit = MakeUnit(name + "A", std::string(), prober);
        ASSERT_TRUE(unit) << row.what;
        lua_State* shared = nullptr;
        ASSERT_EQ(factory->GetClassData(prober, &shared), 0) << row.what;
        const vlx::u32 flags = unit->GetFlags();
        // The first write stores the flags as they are: the unit goes on as before.
        ASSERT_EQ(Run(shared, "probe = " + std::to_string(flags)), "") << row.what;
        g_probeChanges = 0;
        unit->Update(0.1f);
        ASSERT_EQ(g_probeChanges, 1) << row.what;

        vlx::SAttributeInfos update;
        update.classIndex = prober;
        update.uid = 0xAC01;
        update.kind = row.kind;
        update.count = row.count;
        update.type = row.type;
        update.updateMask = row.mask;
        ASSERT_EQ(factory->UpdateAttribute(&update), 0) << row.what;
        // As an integer the float of the flags' bits, below 1, would store 0.
        ASSERT_GT(flags, 0u);
        ASSERT_LT(flags, 0x3F800000u);
        float asFloat = 0;
        std::memcpy(&asFloat, &flags, sizeof asFloat);
        lua_pushnumber(shared, row.asFloat ? asFloat : 0);
        lua_setglobal(shared, "probe");
        unit->Update(0.1f);
        EXPECT_EQ(unit->GetFlags(), flags) << row.what;
        s_reports.clear();
    }
}

// A name a class's script reached before the class declared it reaches the
// new attribute once declared, in the same call and in the calls after.
TEST_F(ClassScriptTest, ANameLookedUpBeforeItsDeclarationReachesTheAttributeAfter)
{
    WriteFile("runner.lua", "VLLua.LoadLibrary('base'); VLLua.LoadLibrary('VLUnitFactory')\n"
                            "function OnUpdate(dt)\n"
                            "  before = type(self.Pace)\n"
                            "  if not declared then\n"
                            "    declared = true\n"
                            "    VLUnitFactory.RegisterAttribute(VLUnitFactory.GetClass('Runner') + 1, 'Pace', 1, '0000BC01')\n"
                            "  end\n"
                            "end\n"
                            "function Move(v) self.Pace = v; return self.Pace end\n");
    const int runner = DeclareClass("Runner", 0x00112233445588ull, -1, true, "runner.lua");
    factory->CreateAllClassSharedStates();
    vlx::VLUnit* first = MakeUnit("First", std::string(), runner);
    ASSERT_TRUE(first);
    first->Update(0.1f);
    lua_State* shared = nullptr;
    ASSERT_EQ(factory->GetClassData(runner, &shared), 0);
    EXPECT_EQ(Eval(shared, "before"), "function");

    vlx::VLUnit* second = MakeUnit("Second", std::string(), runner);
    ASSERT_TRUE(second);
    second->Update(0.1f);
    EXPECT_EQ(Eval(shared, "before"), "number");
    vlx::SScriptArg arg;
    arg.type = vlx::SCRIPT_ARG_FLOAT;
    arg.number = 2.5f;
    vlx::SScriptArg result;
    ASSERT_EQ(second->CallScript("Move", 1, &arg, &result), 0);
    EXPECT_EQ(result.type, vlx::SCRIPT_ARG_FLOAT);
    EXPECT_EQ(result.number, 2.5f);
    EXPECT_TRUE(s_reports.empty());
}

// The attributes self reaches are kept resolved per class, down to their
// entries: a call that declares classes and attributes between two accesses
// of self reads and writes the attributes as they stand after, in the same
// call and in the next one.
TEST_F(ClassScriptTest, SelfReachesItsAttributesAcrossDeclarationsInTheSameCall)
{
    WriteFile("walker.lua", "VLLua.LoadLibrary('base'); VLLua.LoadLibrary('string')\n"
                            "VLLua.LoadLibrary('VLUnitFactory'); F = VLUnitFactory\n"
                            "calls = 0\n"
                            "function OnUpdate(dt)\n"
                            "  calls = calls + 1\n"
                            "  self.Step = self.Step + 1\n"
                            "  for i = 1, 40 do F.RegisterClass('Extra' .. calls .. '_' .. i, 'Unit', '0') end\n"
                            "  local name = 'Mark' .. calls\n"
                            "  F.RegisterAttribute(F.GetClass('Walker') + 1, name, 1, string.format('%08X', 0xBD00 + calls))\n"
                            "  self[name] = self.Step * 10\n"
                            "  self.Step = self.Step + 1\n"
                            "  seen = self.Step .. ' ' .. self[name] .. ' ' .. self.Name\n"
                            "end\n");
    const int walker = DeclareClass("Walker", 0x00112233445599ull, -1, true, "walker.lua");
    ASSERT_EQ(factory->FindClassByName("Walker"), walker);
    factory->CreateAllClassSharedStates();
    lua_State* shared = nullptr;
    ASSERT_EQ(factory->GetClassData(walker, &shared), 0);
    ASSERT_EQ(Run(shared, "F.RegisterAttribute(F.GetClass('Walker') + 1, 'Step', 1, '0000BD00')"), "");
    vlx::VLUnit* unit = MakeUnit("Walker1", std::string(), walker);
    ASSERT_TRUE(unit);
    unit->Update(0.1f);
    EXPECT_EQ(Eval(shared, "seen"), "2 10 Walker1");
    unit->Update(0.1f);
    EXPECT_EQ(Eval(shared, "seen"), "4 30 Walker1");
    EXPECT_EQ(Text(unit, "Step"), "4");
    EXPECT_EQ(Text(unit, "Mark1"), "10");
    EXPECT_EQ(Text(unit, "Mark2"), "30");
    EXPECT_TRUE(s_reports.empty());
}

} // namespace
