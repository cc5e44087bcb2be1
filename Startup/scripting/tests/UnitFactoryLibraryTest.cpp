// The script library "VLUnitFactory".
#include <gtest/gtest.h>
#include "UnitScriptFixture.h"

namespace {

using vlxtest::UnitScriptFixture;

// Fixture for scripted tests of VLUnitFactory: each test opens a script with Script(), drives it
// through Run and Eval, and reads what the library reported from s_reports.
class UnitFactoryLibraryTest : public UnitScriptFixture {
protected:
    // Gives a new script state in which the library is loaded and bound to the global F, which
    // every test's code uses as a short name; a load error fails the expectation but still returns
    // the state.
    lua_State* Script()
    {
        lua_State* L = NewScript();
        EXPECT_EQ(Run(L, "VLLua.LoadLibrary('VLUnitFactory'); F = VLUnitFactory"), "");
        return L;
    }
    // Runs code that must report exactly one message containing text.
    void ExpectReport(lua_State* L, const std::string& code, const std::string& text)
    {
        // Clears the reports first, so earlier reports can't satisfy or spoil the one-report check
        // below.
        s_reports.clear();
        EXPECT_EQ(Run(L, code), "") << code;
        ASSERT_EQ(s_reports.size(), 1u) << code;
        EXPECT_NE(s_reports[0].find(text), std::string::npos) << s_reports[0];
        // Drops whatever the code returned, so the next Run or Eval starts on an empty stack.
        lua_settop(L, 0);
    }
};

TEST_F(UnitFactoryLibraryTest, ClassesAndAttributesDeclaredFromScripts)
{
    lua_State* L = Script();
    // GetClass answers with a class index, and with -1 for a name that names no class.
    EXPECT_EQ(Eval(L, "F.GetClass('Unit')"), std::to_string(unitClass));
    EXPECT_EQ(Eval(L, "F.GetClass('Nothing')"), "-1");
    const int before = factory->GetClassCount();
    // The parent name 'U nit' still finds Unit, and the uid is read as hex without regard to case,
    // so '00ab12CD' becomes 0xAB12CD.
    ASSERT_EQ(Run(L, "enemy = F.RegisterClass('Enemy', 'U nit', '00ab12CD')"), "");
    // RegisterClass returns one more than the new class's index: if there were 5 classes, the new
    // index is 5 and the script gets 6.
    EXPECT_EQ(Eval(L, "enemy"), std::to_string(before + 1));
    EXPECT_EQ(Eval(L, "F.GetClass('Enemy')"), std::to_string(before));
    EXPECT_EQ(factory->GetClass(before)->uid, 0xAB12CDull);
    // A parent that can't be found registers nothing, and the call returns no values at all, not
    // even nil.
    EXPECT_EQ(Eval(L, "select('#', F.RegisterClass('Orphan', 'NoParent', '1'))"), "0");
    // The script's id is given to the class once it is registered: any id is
    // taken, 0 too, and one met before is not reported.
    core_->SetEditorMode(true);
    // Both registrations run in editor mode. 'ab12cd' is the uid Enemy already took, yet s_reports
    // stays empty at the end of the test.
    ASSERT_EQ(Run(L, "zero = F.RegisterClass('Zero', 'Unit', '0'); again = F.RegisterClass('Again', 'Unit', 'ab12cd')"),
              "");
    EXPECT_EQ(Eval(L, "zero"), std::to_string(before + 2));
    // A uid of 0 is stored as given.
    EXPECT_EQ(factory->GetClass(before + 1)->uid, 0u);
    EXPECT_EQ(factory->GetClass(before + 2)->uid, 0xAB12CDull);
    core_->SetEditorMode(false);

    ASSERT_EQ(Run(L, "F.RegisterAttribute(enemy, 'Speed', 1, '0000AA01')"), "");
    // Bad class numbers and types declare nothing.
    ASSERT_EQ(Run(L, "F.RegisterAttribute(999, 'Bad', 1, '0000AA02'); F.RegisterAttribute(0, 'Bad', 1, '0000AA03')"), "");
    // Type numbers 16 and -1 are both outside what the library accepts, so neither attribute is
    // declared.
    ASSERT_EQ(Run(L, "F.RegisterAttribute(enemy, 'Bad', 16, '0000AA04'); F.RegisterAttribute(enemy, 'Bad', -1, '0000AA05')"), "");
    // FindAttribute takes the class index (before), not the script's number (enemy).
    EXPECT_EQ(factory->FindAttribute(before, "Bad"), -1);
    // The declared attribute becomes a readable and writable field on units of the class.
    ASSERT_EQ(Run(L, "e = F.CreateUnit('Enemy'); e.Speed = 2.5"), "");
    EXPECT_EQ(Eval(L, "e.Speed"), "2.5");
    // Nothing above reported anything: not the failed registrations, the zero uid or the reused
    // uid.
    EXPECT_TRUE(s_reports.empty());
}

TEST_F(UnitFactoryLibraryTest, UnitsMadeFoundCopiedAndClosed)
{
    // Hero exists before the script starts, so it isn't a run-time unit; the CloseUnit check below
    // depends on that.
    vlx::VLUnit* hero = MakeUnit("Hero");
    lua_State* L = Script();
    EXPECT_EQ(Eval(L, "F.GetUnit('Hero').Name"), "Hero");
    EXPECT_EQ(Eval(L, "F.GetUnit(" + std::to_string(hero->GetIndex()) + ").Name"), "Hero");
    // The second argument names a class and, like the parent name above, keeps its space; Hero is
    // still found.
    EXPECT_EQ(Eval(L, "F.GetUnit('Hero', 'Un it').Name"), "Hero");
    EXPECT_EQ(Eval(L, "F.DoesUnitExist('Hero')"), "true");
    EXPECT_EQ(Eval(L, "F.DoesUnitExist('Ghost')"), "false");
    // A Uid read from a unit leads back to the same unit.
    EXPECT_EQ(Eval(L, "F.GetUnitFromUID(F.GetUnit('Hero').Uid).Name"), "Hero");

    // CopyUnit makes a separate unit from r, as the index check below shows.
    ASSERT_EQ(Run(L, "r = F.CreateUnit('Unit'); r.Name = 'Runner'; c = F.CopyUnit(r)"), "");
    EXPECT_EQ(Eval(L, "r.Enabled"), "true");
    EXPECT_NE(Eval(L, "c.Index"), Eval(L, "r.Index"));
    // The index is saved before closing, because r stops answering once its unit is closed.
    ASSERT_EQ(Run(L, "index = r.Index; F.CloseUnit(r)"), "");
    // A number that names no unit (any more, or ever) gives a unit of that
    // index, which says it does not exist.
    EXPECT_EQ(Eval(L, "rawget(F.GetUnit(index), 'uidx') == index"), "true");
    ExpectReport(L, "return F.GetUnit(index).Name", "Unit doesn't exist anymore");
    ExpectReport(L, "return F.GetUnit(index).IsNull", "Unit doesn't exist anymore");
    // 4000 was never used as an index, yet it still gives a handle holding that number.
    EXPECT_EQ(Eval(L, "rawget(F.GetUnit(4000), 'uidx')"), "4000");
    ExpectReport(L, "F.GetUnit(4000).Name = 'x'", "Unit doesn't exist anymore");
    ExpectReport(L, "return r.Name", "Unit doesn't exist anymore");
    // Closing a handle whose unit is already closed is reported; nothing is released a second
    // time.
    ExpectReport(L, "F.CloseUnit(r)", "Unit doesn't exist anymore");

    // Hero came from the fixture and not from CreateUnit, so CloseUnit refuses it.
    ExpectReport(L, "F.CloseUnit(F.GetUnit('Hero'))", "Only units created at runtime can be closed by CloseUnit");
    ExpectReport(L, "x = F.CreateUnit('Nothing')", "Nothing is an unknown class");
    // A failed CreateUnit leaves the target nil.
    EXPECT_EQ(Eval(L, "x"), "nil");
    ExpectReport(L, "y = F.CreateUnit('Unit', 'other.vlx')", "other.vlx is an unknown vlx");
    // With an unknown file name the unit is still made, and it falls back to the Dynamic file.
    EXPECT_EQ(Eval(L, "y.Vlx"), "Dynamic");
    ExpectReport(L, "F.CreateUnit('Unit', 7)", "7 is an invalid vlx index");
    s_reports.clear();
    // Unlike 7, -1 is taken without any report and the unit lands in Dynamic.
    ASSERT_EQ(Run(L, "z = F.CreateUnit('Unit', -1)"), ""); // an index below the count
    EXPECT_TRUE(s_reports.empty());
    EXPECT_EQ(Eval(L, "z.Vlx"), "Dynamic");
    // other.vlx was never loaded, so there is nothing to unload.
    ExpectReport(L, "F.UnloadVLX('other.vlx')", "Unable to unload other.vlx");
    ExpectReport(L, "F.GetUnit()", "Invalid number of arguments");
    // Arguments are counted from 1 in the message.
    ExpectReport(L, "F.Include(nil)", "Bad or missing argument (Arg #1)");
}

TEST_F(UnitFactoryLibraryTest, IncludedFilesLoadAtTheEndOfTheLoadUnderTheirParent)
{
    vlx::VLUnit* extra = MakeUnit("Extra");
    // Saves Extra into extra.vlx and then releases it, so the only Extra left is the one the
    // include loads.
    ASSERT_EQ(core_->SaveFile(EngineDir() + "extra.vlx", 0, 1), 0);
    extra->Release();
    vlx::VLUnit* holder = MakeUnit("Holder");
    lua_State* L = Script();
    // The chunk is named inc.lua so the reports carry that name with the line of each Include
    // call.
    ASSERT_EQ(Run(L, "F.Include('extra.vlx', 'Holder')\nF.Include('missing.vlx')\nF.Include('extra.vlx', 'Nobody')",
                  "inc.lua"),
              "");
    EXPECT_TRUE(s_reports.empty()); // nothing happens before the load ends
    // Runs the queued includes. The two failures are reported only now, each still tied to the
    // script line that asked for it.
    factory->ProcessIncludes();
    vlx::IVLUnit* found = nullptr;
    ASSERT_EQ(factory->FindUnit("Extra", nullptr, &found), 0);
    EXPECT_EQ(found->GetParent(), holder->GetIndex());
    // One report for the missing file and one for the unknown parent, in the order of the Include
    // calls; the successful include reports nothing.
    ASSERT_EQ(s_reports.size(), 2u);
    EXPECT_NE(s_reports[0].find("inc.lua:2:"), std::string::npos) << s_reports[0];
    EXPECT_NE(s_reports[0].find("Can't open "), std::string::npos) << s_reports[0];
    EXPECT_NE(s_reports[1].find("inc.lua:3:"), std::string::npos) << s_reports[1];
    EXPECT_NE(s_reports[1].find("VLUnitFactory.include: Nobody : unknown unit"), std::string::npos) << s_reports[1];
}

// Unloading a vlx file releases every unit of it, the run-time units a script
// made for it included; a run-time unit of the main file stays.
TEST_F(UnitFactoryLibraryTest, UnloadingAFileReleasesTheRunTimeUnitsMadeForIt)
{
    vlx::VLUnit* extra = MakeUnit("Extra");
    ASSERT_EQ(core_->SaveFile(EngineDir() + "extra.vlx", 0, 1), 0);
    extra->Release();
    // The save made extra.vlx the main file's name; the main file is another.
    vlx::VLSerialize* serialize = vlx::VLSerialize::Instance();
    // Resets the file list and points entry 0 at the engine directory, so the script's files
    // resolve there and extra.vlx becomes a separate file.
    serialize->ResetFileList();
    serialize->GetVLXEntry(0)->directory = EngineDir();
    lua_State* L = Script();
    ASSERT_EQ(Run(L, "F.Include('extra.vlx')"), "");
    factory->ProcessIncludes();
    // made is given to extra.vlx by name; mine names no file and so stays with file 0.
    ASSERT_EQ(Run(L, "made = F.CreateUnit('Unit', 'extra.vlx') mine = F.CreateUnit('Unit')"), "");
    EXPECT_TRUE(s_reports.empty());
    const int made = std::stoi(Eval(L, "made.Index"));
    const int mine = std::stoi(Eval(L, "mine.Index"));
    ASSERT_NE(factory->GetUnitObject(made), nullptr);
    ASSERT_EQ(Run(L, "F.UnloadVLX('extra.vlx')"), "");
    EXPECT_TRUE(s_reports.empty());
    EXPECT_EQ(Eval(L, "F.DoesUnitExist('Extra')"), "false");
    EXPECT_EQ(factory->GetUnitObject(made), nullptr);
    ASSERT_NE(factory->GetUnitObject(mine), nullptr);
    // The unit left behind still names file 0 after the unload.
    EXPECT_EQ(factory->GetUnitObject(mine)->VlxIndex(), 0);
}

// After an unload of any of the files, the main one included, every unit
// left names its own file.
TEST_F(UnitFactoryLibraryTest, UnitsKeepTheirOwnFileWhicheverFileUnloads)
{
    vlx::VLSerialize* serialize = vlx::VLSerialize::Instance();
    // Each pass unloads a different one of the three files, starting with the main one, and
    // rebuilds everything first.
    for (const char* unloaded : {"main", "a", "b"}) {
        SCOPED_TRACE(unloaded);
        for (const char* name : {"a", "b"}) {
            vlx::VLUnit* unit = MakeUnit(std::string("In_") + name);
            // Each side file holds one unit named after it; the unit is released after the save so
            // it returns only through the include.
            ASSERT_EQ(core_->SaveFile(EngineDir() + name + ".vlx", 0, 1), 0);
            unit->Release();
        }
        // In_main is saved as main.vlx and stays loaded; a and b come in as includes.
        MakeUnit("In_main");
        ASSERT_EQ(core_->SaveFile(EngineDir() + "main.vlx", 0, 1), 0);
        lua_State* L = Script();
        ASSERT_EQ(Run(L, "F.Include('a.vlx') F.Include('b.vlx')"), "");
        factory->ProcessIncludes();
        // The main file plus the two included ones.
        ASSERT_EQ(serialize->GetVLXCount(), 3);
        s_reports.clear();
        ASSERT_EQ(Run(L, std::string("F.UnloadVLX('") + unloaded + "')"), "");
        EXPECT_TRUE(s_reports.empty());
        for (const char* file : {"main", "a", "b"}) {
            const std::string unit = std::string("In_") + file;
            if (std::string(file) == unloaded) {
                EXPECT_EQ(Eval(L, "F.DoesUnitExist('" + unit + "')"), "false");
            } else {
                // Vlx reads back the file's bare name, e.g. 'a' for a.vlx, which is also the name
                // UnloadVLX was given.
                EXPECT_EQ(Eval(L, "F.GetUnit('" + unit + "').Vlx"), file);
            }
        }
        // Releases and reinitialises the factory and resets the file list, so the next pass starts
        // from scratch.
        factory->Release(2);
        factory->Init(2);
        serialize->ResetFileList();
        serialize->GetVLXEntry(0)->directory = EngineDir();
    }
}

TEST_F(UnitFactoryLibraryTest, EnumerationsFollowClassesAndSurviveClosedUnits)
{
    // Boss derives from Enemy; Plain is of neither class and should appear in no walk.
    const int enemy = DeclareClass("Enemy", 0x00E1ull);
    const int boss = DeclareClass("Boss", 0x00E2ull, enemy);
    MakeUnit("Plain");
    MakeUnit("E1", std::string(), enemy);
    vlx::VLUnit* e2 = MakeUnit("E2", std::string(), enemy);
    MakeUnit("B1", std::string(), boss);
    MakeUnit("E3", std::string(), enemy);
    lua_State* L = Script();
    // Enumeration template: %s becomes GetFirstUnit's arguments, and the loop follows the cursor c
    // until a null unit comes back.
    const std::string walk = "local u, c = F.GetFirstUnit(%s); local names = ''\n"
                             "while not u.IsNull() do names = names .. u.Name .. ' '; u = F.GetNextUnit(c) end\n"
                             "return names";
    auto Walk = [&](const std::string& args) {
        std::string code = walk;
        code.replace(code.find("%s"), 2, args);
        EXPECT_EQ(Run(L, code), "");
        // lua_tostring gives null for a non-string result, and constructing a std::string from
        // null is undefined, so "" is used instead.
        std::string names = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        lua_settop(L, 0);
        return names;
    };
    // The class alone lists only direct members, in creation order; B1 of the subclass is left
    // out.
    EXPECT_EQ(Walk("'Enemy'"), "E1 E2 E3 ");
    // A second argument of 1 also takes in derived classes, so B1 shows up between E2 and E3,
    // where it was created.
    EXPECT_EQ(Walk("'Enemy', 1"), "E1 E2 B1 E3 ");
    EXPECT_EQ(Walk("'Boss'"), "B1 ");

    // The unit after the cursor closes between two steps.
    ASSERT_EQ(Run(L, "u, c = F.GetFirstUnit('Enemy')"), "");
    // E2, the unit right after the cursor, is released before the next step.
    e2->Release();
    EXPECT_EQ(Eval(L, "F.GetNextUnit(c).Name"), "E3");
    // Once the units run out, GetNextUnit gives a null unit, not nil.
    EXPECT_EQ(Eval(L, "F.GetNextUnit(c).IsNull()"), "true");
    // A unit a script closed while something still holds it is not handed out.
    ASSERT_EQ(Run(L, "r1 = F.CreateUnit('Enemy') r2 = F.CreateUnit('Enemy') r3 = F.CreateUnit('Enemy')"), "");
    vlx::VLUnit* held = factory->GetUnitObject(std::stoi(Eval(L, "r2.Index")));
    ASSERT_NE(held, nullptr);
    // The extra reference keeps r2's object alive after CloseUnit, so it is still in memory but
    // closed for scripts.
    held->AddRef();
    ASSERT_EQ(Run(L, "r1.Name = 'R1' r3.Name = 'R3' F.CloseUnit(r2)"), "");
    s_reports.clear();
    // r2 is skipped and nothing is reported, even though its object still exists.
    EXPECT_EQ(Walk("'Enemy'"), "E1 E3 R1 R3 ");
    EXPECT_TRUE(s_reports.empty());
    // Gives back the reference taken above.
    held->Release();
    // Anything but a cursor ends the enumeration at once.
    EXPECT_EQ(Eval(L, "F.GetNextUnit(newproxy()).IsNull()"), "true");
    ASSERT_EQ(Run(L, "VLLua.LoadLibrary('io')"), "");
    // io.stdout is userdata of another library, and it is refused the same way.
    EXPECT_EQ(Eval(L, "F.GetNextUnit(io.stdout).IsNull()"), "true");
}

TEST_F(UnitFactoryLibraryTest, TooFewArgumentsAreReportedWithTheFunctionsName)
{
    lua_State* L = Script();
    struct Case {
        const char* call;
        const char* message;
    } const cases[] = {
        {"F.GetClass()", "The function GetClass expects at least 1 arguments."},
        {"F.CloseUnit()", "The function CloseUnit expects at least 1 arguments."},
        {"F.CreatePermanentUnit('Unit')", "The function CreatePermanentUnit expects at least 2 arguments."},
    };
    // Unit count before the calls, to show that failed calls create no units.
    const int units = factory->Units().Count();
    for (const Case& c : cases) {
        s_reports.clear();
        // select('#', ...) counts the returned values, so "0" means the call returned nothing.
        EXPECT_EQ(Eval(L, std::string("select('#', ") + c.call + ")"), "0") << c.call;
        EXPECT_EQ(s_reports, (std::vector<std::string>{EngineDir() + "test.lua:1:" + c.message})) << c.call;
    }
    EXPECT_EQ(factory->Units().Count(), units);
}

TEST_F(UnitFactoryLibraryTest, ScriptReusingAUidHearsOfItAtItsLine)
{
    core_->SetEditorMode(true);
    lua_State* L = Script();
    // The two attribute uids differ only in letter case, so they are the same number and the
    // second is the reuse.
    ASSERT_EQ(Run(L, "a = F.RegisterClass('A', 'Unit', 'A1')\n"
                     "b = F.RegisterClass('B', 'Unit', 'B1')\n"
                     "F.RegisterAttribute(a, 'Speed', 1, '0000BB01')\n"
                     "F.RegisterAttribute(b, 'Speed', 1, '0000bb01')"),
              "");
    // The uid is printed as 0x with 16 lowercase hex digits, after the script's file and line.
    const std::string report = EngineDir() + "test.lua:4:0x000000000000bb01 : UID already defined";
    EXPECT_EQ(s_reports, (std::vector<std::string>{report}));
    // The report goes to loglua.txt ending in CR LF, and not to log.txt.
    EXPECT_NE(dir_.Read("loglua.txt").find(report + "\r\n"), std::string::npos);
    EXPECT_EQ(dir_.ReadIfAny("log.txt").find("UID already defined"), std::string::npos);
    // The attribute is registered all the same.
    EXPECT_NE(factory->FindAttribute(factory->FindClassByName("B"), "Speed"), -1);
}

// Writes after which the unit written, or one it lists, closes on its own
// deactivation: nothing touches a closed unit, no script state stays behind
// for it, and the script goes on.
TEST_F(UnitFactoryLibraryTest, WritesThatCloseAUnitLeaveNothingBehind)
{
    // One scenario: Quitter.lua is given the text in script, code runs against the unit u, and
    // closes says whether u should be gone afterward.
    struct Case {
        const char* name;
        const char* script; // of the unit, in Quitter.lua
        const char* code;   // u is the unit that may close
        bool closes;
        // Defaults: a plain Unit and no update pass; Scripted and SubScripted bring their own
        // class scripts.
        const char* unitClass = "Unit";
        bool updates = false; // a frame's update runs after the code
    } const cases[] = {
        {"disabled", "", "u.Enabled = false", true},
        {"moved under a disabled unit", "", "p = F.CreateUnit('Unit') p.Enabled = false u.Parent = p", true},
        {"listed by a disabled unit", "", "p = F.CreateUnit('Unit') p.Enabled = false p.Children[0] = u", true},
        {"disables itself when its script starts", "function OnInit() self.Enabled = false end",
         "u.Script = 'Quitter.lua'", true},
        {"disables itself in OnEnable", "function OnEnable() self.Enabled = false end",
         "u.Flags_CloseOnDisable = false u.Enabled = false u.Script = 'Quitter.lua' "
         "u.Flags_CloseOnDisable = true u.Enabled = true",
         true},
        {"enables itself again in OnDisable", "function OnDisable() self.Enabled = true end",
         "u.Script = 'Quitter.lua' u.Enabled = false", false},
        {"closes itself in OnDisable",
         "VLLua.LoadLibrary('VLUnitFactory') function OnDisable() VLUnitFactory.CloseUnit(self) end",
         "u.Flags_CloseOnDisable = false u.Script = 'Quitter.lua' u.Enabled = false", true},
        {"dropped from a list while the unit taking its place closes it",
         "VLLua.LoadLibrary('VLUnitFactory') "
         "function OnDisable() VLUnitFactory.CloseUnit(VLUnitFactory.GetUnit('Dropped')) end",
         "u.Flags_CloseOnDisable = false u.Name = 'Dropped' p = F.CreateUnit('Unit') u.Parent = p p.Enabled = false "
         "a = F.CreateUnit('Unit') a.Script = 'Quitter.lua' p.Children[0] = a",
         true},
        {"disables itself as its script starts, then reads its name", "self.Enabled = false name = self.Name",
         "u.Script = 'Quitter.lua'", true},
        {"disables itself as its script starts after its class's",
         "VLLua.LoadLibrary('VLUnitFactory') VLUnitFactory.GetUnit('Quitting').Enabled = false",
         "u.Name = 'Quitting' u.Script = 'Quitter.lua'", true, "Scripted"},
        {"disabled by its class's script as its own script starts", "",
         "u.Name = 'ClassQuitter' u.Script = 'Quitter.lua'", true, "Scripted"},
        {"disables itself as its script starts after its class's, then reads its name",
         "self.Enabled = false name = self.Name", "u.Script = 'Quitter.lua'", true, "Scripted"},
        {"disabled by its parent class's script before its class's runs", "",
         "u.Name = 'ClassQuitter' u.Script = 'Quitter.lua'", true, "SubScripted"},
        {"disables itself as its script starts on its activation", "self.Enabled = false",
         "u.Flags_CloseOnDisable = false u.Enabled = false u.Script = 'Quitter.lua' "
         "u.Flags_CloseOnDisable = true u.Enabled = true",
         true},
        {"closes itself as its script closes on its deactivation",
         "VLLua.LoadLibrary('VLUnitFactory') "
         "function OnClose() if not closed then closed = true VLUnitFactory.CloseUnit(self) end end",
         "u.Flags_CloseOnDisable = false u.Script = 'Quitter.lua' u.Enabled = false", true},
        {"disabled by its child's OnEnable", "function OnEnable() self.Parent.Enabled = false end",
         "u.Flags_CloseOnDisable = false u.Enabled = false c = F.CreateUnit('Unit') c.Script = 'Quitter.lua' "
         "c.Parent = u u.Flags_CloseOnDisable = true u.Enabled = true",
         true},
        {"switched off, on and off again as its script starts, then reads its name",
         "self.Enabled = false self.Enabled = true self.Enabled = false name = self.Name", "u.Script = 'Quitter.lua'",
         true},
        {"switched off, then closed, as its script starts",
         "VLLua.LoadLibrary('VLUnitFactory') self.Enabled = false VLUnitFactory.CloseUnit(self)",
         "u.Script = 'Quitter.lua'", true},
        {"switched off, on and off again in OnUpdate, then reads its name",
         "function OnUpdate() self.Enabled = false self.Enabled = true self.Enabled = false name = self.Name end",
         "u.Script = 'Quitter.lua'", true, "Unit", true},
    };
    // The Scripted class script disables any unit named ClassQuitter as soon as it starts.
    WriteFile("Scripted.lua", "if self.Name == 'ClassQuitter' then self.Enabled = false end");
    WriteFile("SubScripted.lua", "self.Flags_Visible = false");
    // SubScripted derives from Scripted and runs its own script as well; both classes have no
    // parent index of their own beyond this chain.
    DeclareClass("SubScripted", 0x5C2ull, DeclareClass("Scripted", 0x5C1ull, -1, false, "Scripted.lua"), false,
                 "SubScripted.lua");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile("Quitter.lua", c.script);
        // Counts the loaded scripts before the case, so check 356 can show that no script stayed
        // for a closed unit.
        const std::size_t scripts = lua->GetLoadedScripts().size();
        lua_State* L = Script();
        const std::string make = std::string("u = F.CreateUnit('") + c.unitClass + "')";
        // Every case starts with CloseOnDisable set, so that deactivating u closes it.
        ASSERT_EQ(Run(L, make + " u.Flags_CloseOnDisable = true index = u.Index"), "");
        const int index = std::stoi(Eval(L, "index"));
        s_reports.clear();
        // after = true runs only if the script keeps going past a write that closed u.
        EXPECT_EQ(Run(L, std::string(c.code) + " after = true"), "");
        EXPECT_EQ(Eval(L, "after"), "true");
        if (c.updates) factory->Update(0.1f);
        // A closed unit's index is no longer valid; in the case that doesn't close, u must also be
        // active again.
        EXPECT_EQ(factory->IsUnitIndexValid(index), !c.closes);
        if (!c.closes) {
            EXPECT_TRUE(factory->GetUnitObject(index)->IsActive());
        }
        // The message is streamed only when the check fails, so s_reports[0] is read only when
        // there is a report.
        EXPECT_TRUE(s_reports.empty()) << s_reports[0];
        // Closes whatever run-time units this case left, so the script count can be compared to
        // the one taken at the start.
        factory->CloseRunTimeUnits();
        EXPECT_EQ(lua->GetLoadedScripts().size(), scripts); // none left to a closed unit
    }
}

// Units a script closes leave the name index at once, in a few steps each
// however many share their name, and do not come back to it when renamed
// before they are gone.
TEST_F(UnitFactoryLibraryTest, ClosedUnitsLeaveTheNameIndexInAFewStepsEach)
{
    // Entries in the name index before the test's units.
    const std::size_t listed = factory->NameIndex().Size();
    lua_State* L = Script();
    const int count = 10000;
    const std::string many = std::to_string(count);
    // 10000 run-time units all share the name 'same'.
    ASSERT_EQ(Run(L, "us = {} for i = 1, " + many + " do us[i] = F.CreateUnit('Unit') us[i].Name = 'same' end"), "");
    // Step counter of the name index before the closes.
    const std::size_t steps = factory->NameIndex().Steps();
    ASSERT_EQ(Run(L, "for i = 1, " + many + " do F.CloseUnit(us[i]) end"), "");
    // Each close may cost at most four steps no matter how many units share the name: 40000 for
    // 10000 units.
    EXPECT_LE(factory->NameIndex().Steps() - steps, std::size_t(4 * count));
    // Every closed unit has left the index.
    EXPECT_EQ(factory->NameIndex().Size(), listed);

    // Closes the unit, then renames it while the call is still running; the new name must not
    // enter the index.
    WriteFile("Late.lua", "VLLua.LoadLibrary('VLUnitFactory') "
                          "function OnUpdate() VLUnitFactory.CloseUnit(self) self.Name = 'Late' end");
    ASSERT_EQ(Run(L, "late = F.CreateUnit('Unit') late.Script = 'Late.lua' index = late.Index"), "");
    vlx::VLUnit* late = factory->GetUnitObject(std::stoi(Eval(L, "index")));
    late->AddRef(); // as the update pass holds it
    // The update drives OnUpdate in Late.lua.
    late->Update(0.1f);
    late->Release();
    // 'Late' is not findable, because the rename came after the close.
    EXPECT_EQ(Eval(L, "F.DoesUnitExist('Late')"), "false");
    // The index is back to its starting size.
    EXPECT_EQ(factory->NameIndex().Size(), listed);
    EXPECT_TRUE(s_reports.empty()) << s_reports[0];
}

// Self is the called unit for the whole call: after the call closed it and
// made another unit, self still reads and writes the closed unit.
TEST_F(UnitFactoryLibraryTest, SelfStaysTheCalledUnitAfterTheCallClosesIt)
{
    // During the same call the script closes self, makes an heir, writes to self and joins three
    // names into the heir's name.
    WriteFile("Taken.lua", "VLLua.LoadLibrary('VLUnitFactory') F = VLUnitFactory\n"
                           "function OnUpdate()\n"
                           "  local before = self.Name\n"
                           "  F.CloseUnit(self)\n"
                           "  local heir = F.CreateUnit('Unit') heir.Name = 'Heir'\n"
                           "  self.Name = 'Gone'\n"
                           "  heir.Name = before .. ' ' .. self.Name .. ' ' .. heir.Name\n"
                           "end");
    lua_State* L = Script();
    ASSERT_EQ(Run(L, "taken = F.CreateUnit('Unit') taken.Name = 'Taken' taken.Script = 'Taken.lua' index = taken.Index"),
              "");
    vlx::VLUnit* unit = factory->GetUnitObject(std::stoi(Eval(L, "index")));
    ASSERT_NE(unit, nullptr);
    // The extra reference keeps the object alive through the close that happens inside Update.
    unit->AddRef(); // as the update pass holds it
    unit->Update(0.1f);
    unit->Release();
    // 'Taken Gone Heir' shows self read Taken before the close and Gone after it, and the heir
    // kept its own name.
    EXPECT_EQ(Eval(L, "F.DoesUnitExist('Taken Gone Heir')"), "true");
    // The 'Gone' write went to the closed unit, not to the heir that was created in the meantime.
    EXPECT_EQ(Eval(L, "F.DoesUnitExist('Gone')"), "false");
    EXPECT_TRUE(s_reports.empty()) << s_reports[0];
}

// A unit a script closed is gone for scripts even while something still
// holds it: closing it again would release a reference it does not own.
TEST_F(UnitFactoryLibraryTest, AUnitClosedTwiceWhileHeldIsReleasedOnce)
{
    // OnUpdate closes self twice in a row.
    WriteFile("Twice.lua", "VLLua.LoadLibrary('VLUnitFactory') "
                           "function OnUpdate() VLUnitFactory.CloseUnit(self) VLUnitFactory.CloseUnit(self) end");
    lua_State* L = Script();
    ASSERT_EQ(Run(L, "twice = F.CreateUnit('Unit') twice.Script = 'Twice.lua' index = twice.Index"), "");
    vlx::VLUnit* unit = factory->GetUnitObject(std::stoi(Eval(L, "index")));
    ASSERT_NE(unit, nullptr);
    unit->AddRef(); // as the update pass holds it
    s_reports.clear();
    unit->Update(0.1f);
    // The second close only reports that the unit is gone.
    ASSERT_EQ(s_reports.size(), 1u);
    EXPECT_NE(s_reports[0].find("Unit doesn't exist anymore"), std::string::npos) << s_reports[0];
    // Drops the reference taken above; had the second close also released, this release would be
    // one too many.
    unit->Release();
}

} // namespace
