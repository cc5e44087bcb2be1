// A hand-written main file whose 2D units name themselves, each other or
// their own parent in Children: a real core on the stand-in device loads it
// and runs frames, the entries stay, each listed unit has the parent the unit
// layer gives it, and each unit is placed from that parent.
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>
#include "core/VLCore.h"
#include "tests/support/CoreFixture.h"
#include "units/VLUnitFactory.h"
#include "units2d/VLUnit2D.h"

namespace {

using vlx::VLUnit2D;
using vlx::VLUnitFactory;

// One Sprite unit for SpriteProject: its Name, its Uid, the Uids written into its Children, and
// its Position.
struct SpriteSpec {
    std::string name;
    std::string uid;
    std::vector<std::string> children; // UIDs
    int x;
    int y;
};

// Builds the text of a main file: a header, empty properties and modules, then four classes
// chained by Parent index (C1 under C0, C2 under C1, C3 under C2), then one entry of class 3 per
// spec, with NbUnits set to the spec count.
std::string SpriteProject(const std::vector<SpriteSpec>& sprites)
{
    std::ostringstream out;
    out << "<XVLXHeader ID=\"004B4D004C460046\" Version=\"65543\" />\n"
        << "<Properties Version=\"65537\" Number=\"0\">\n</Properties>\n"
        << "<Modules Version=\"65536\" NbModules=\"0\">\n</Modules>\n"
        << "<Units Version=\"131075\" NbUnits=\"" << sprites.size() << "\" NbClasses=\"4\">\n"
        << "    <Classes>\n"
        << "        <C0 Name=\"Unit\" UID=\"003D29C14B38FBC8\" NbAttrs=\"4\" Script=\"\" ShareLua=\"0\" "
           "Parent=\"-1\">\n"
        << "            <Attr>\n"
        << "                <Name UID=\"00200979E573C234\" />\n"
        << "                <Enabled UID=\"00183357A5F94083\" />\n"
        << "                <Children UID=\"0012DAFBE3D7BAC8\" />\n"
        << "                <Uid UID=\"005749C3F337FEA0\" />\n"
        << "            </Attr>\n"
        << "        </C0>\n"
        << "        <C1 Name=\"Unit2D\" UID=\"00379C696A716AA0\" NbAttrs=\"1\" Script=\"\" ShareLua=\"0\" "
           "Parent=\"0\">\n"
        << "            <Attr>\n"
        << "                <Position UID=\"001299DD27CDA4E8\" />\n"
        << "            </Attr>\n"
        << "        </C1>\n"
        << "        <C2 Name=\"Display2D\" UID=\"005BC7C54FB51660\" NbAttrs=\"0\" Script=\"\" ShareLua=\"0\" "
           "Parent=\"1\">\n"
        << "        </C2>\n"
        << "        <C3 Name=\"Sprite\" UID=\"006B2C9FC97EF464\" NbAttrs=\"0\" Script=\"\" ShareLua=\"0\" "
           "Parent=\"2\">\n"
        << "        </C3>\n"
        << "    </Classes>\n";
    // Entries are named U0, U1, … by their place in the vector, and their attributes follow the
    // order C0 then C1 declare them.
    for (std::size_t i = 0; i < sprites.size(); ++i) {
        const SpriteSpec& s = sprites[i];
        out << "    <U" << i << " cl=\"3\">\n"
            << "        <Name v=\"" << s.name << "\" />\n"
            << "        <Enabled v0=\"1\" />\n"
            << "        <Children v=\"" << s.children.size() << "\"";
        // Children holds the count in v and each Uid in v0, v1, …; {b} gives v="1"
        // v0="0000000000A00003".
        for (std::size_t c = 0; c < s.children.size(); ++c) out << " v" << c << "=\"" << s.children[c] << "\"";
        out << " />\n"
            << "        <Uid v=\"" << s.uid << "\" />\n"
            << "        <Position v0=\"" << s.x << "\" v1=\"" << s.y << "\" />\n"
            << "    </U" << i << ">\n";
    }
    out << "</Units>\n";
    return out.str();
}

class Unit2DChildrenLoopTest : public vlxtest::CoreFixture {
protected:
    // Looks the unit up by name in the factory singleton; null if no unit has the name or if it is
    // not a VLUnit2D.
    static VLUnit2D* Named(const std::string& name)
    {
        vlx::IVLUnit* out = nullptr;
        VLUnitFactory::Instance()->FindUnit(name.c_str(), nullptr, &out);
        return dynamic_cast<VLUnit2D*>(out);
    }
    // The absolute position as "x,y", or "missing" so a failed lookup shows in the expectation
    // instead of crashing.
    static std::string Pos(const std::string& name)
    {
        const VLUnit2D* unit = Named(name);
        if (!unit) return "missing";
        return std::to_string(unit->AbsolutePosition()[0]) + "," + std::to_string(unit->AbsolutePosition()[1]);
    }
};

TEST_F(Unit2DChildrenLoopTest, UnitsNamingThemselvesOrTheirParentsAsChildrenLoadAndRun)
{
    // Three cases: Self lists itself; A and B list each other with nobody else listing them; R
    // lists A2, and A2 and B2 list each other, so B2 names its own parent.
    const std::string self = "0000000000A00001", a = "0000000000A00002", b = "0000000000A00003",
                      r = "0000000000A00004", a2 = "0000000000A00005", b2 = "0000000000A00006";
    InstallTestModules("device");
    StartCore();
    dir_.Write("main.xvlx", SpriteProject({
                                {"Self", self, {self}, 10, 20},
                                {"A", a, {b}, 5, 5},
                                {"B", b, {a}, 1, 1},
                                {"R", r, {a2}, 100, 100},
                                {"A2", a2, {b2}, 3, 4},
                                {"B2", b2, {a2}, 1, 1},
                            }));
    ASSERT_EQ(core_->LoadProject("main.xvlx", 0), 0);
    core_->SetActivation(1);
    bool keep = true;
    // Update must keep returning 0 on every frame despite the loops.
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_EQ(core_->Update(&keep), 0);
        core_->Render();
    }
    // ASSERT, so the lines below never dereference a null unit.
    for (const char* name : {"Self", "A", "B", "R", "A2", "B2"}) ASSERT_NE(Named(name), nullptr) << name;
    EXPECT_EQ(Named("Self")->GetChildren()->Count(), 1);
    // Every unit listed has a parent: a loop nothing else lists has no root
    // and does not start.
    EXPECT_EQ(Named("Self")->GetParent(), Named("Self")->GetIndex());
    EXPECT_EQ(Named("A")->GetParent(), Named("B")->GetIndex());
    EXPECT_EQ(Named("B")->GetParent(), Named("A")->GetIndex());
    EXPECT_EQ(Named("R")->GetParent(), -1);
    // A2 is listed by both R and B2, yet its parent is expected to be R.
    EXPECT_EQ(Named("A2")->GetParent(), Named("R")->GetIndex());
    EXPECT_EQ(Named("B2")->GetParent(), Named("A2")->GetIndex());
    // Units in a loop with no root stay inactive; the chain under R is active.
    for (const char* name : {"Self", "A", "B"}) EXPECT_FALSE(Named(name)->IsActive()) << name;
    for (const char* name : {"R", "A2", "B2"}) EXPECT_TRUE(Named(name)->IsActive()) << name;
    // Absolute positions add up down the chain: R (100,100), A2 100+3,100+4 = (103,104), B2
    // 103+1,104+1 = (104,105).
    EXPECT_EQ(Pos("R"), "100,100");
    EXPECT_EQ(Pos("A2"), "103,104");
    EXPECT_EQ(Pos("B2"), "104,105");

    // Moving each unit places it and its real children again, once; in a
    // loop of parents the walk ends where it started.
    const std::string position = "Position~X~Y";
    // Only X changes to 50, as a relative value: R 50, A2 50+50 = 100, B2 100+50 = 150, while Y
    // stays 100, 104, 105.
    for (const char* name : {"Self", "A", "B", "R", "A2", "B2"}) Named(name)->SetAttributeByName(&position, "50");
    EXPECT_EQ(Pos("R"), "50,100");
    EXPECT_EQ(Pos("A2"), "100,104");
    EXPECT_EQ(Pos("B2"), "150,105");
    // Two more frames must still update without error after the moves.
    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_EQ(core_->Update(&keep), 0);
        core_->Render();
    }
}

} // namespace
