// Collision groups test each visible collisioner against each collisionable
// and raise "OnCollision"(other) in the collisioner's own script, in list
// order, every frame; a handler may close units, the group among them.
#include "Scene2DFixture.h"
#include "units2d/VLUnitCollisionGroup.h"

namespace {

using namespace vlxtest;
using vlx::s32;

std::vector<std::string>* g_hits = nullptr;
vlx::VLLua* g_lua = nullptr;
vlx::VLUnitFactory* g_factory = nullptr;

// note(name, other): records "name>other's name".
int Note(lua_State* L)
{
    vlx::VLUnit* other = g_factory->GetUnitObject(g_lua->GetUnitIndex(L, 2));
    g_hits->push_back(std::string(lua_tostring(L, 1)) + ">" + (other ? *other->GetName() : "?"));
    return 0;
}

// close(unit): closes it as the script library does.
int CloseUnit(lua_State* L)
{
    const int index = g_lua->GetUnitIndex(L, 1);
    if (vlx::VLUnit* unit = g_factory->GetUnitObject(index)) {
        g_factory->SetClosedByScript(index, true);
        unit->Release();
    }
    return 0;
}

// disable(unit): switches it off.
int Disable(lua_State* L)
{
    if (vlx::VLUnit* unit = g_factory->GetUnitObject(g_lua->GetUnitIndex(L, 1))) unit->SetEnabled(false);
    return 0;
}

class CollisionGroupTest : public Scene2DFixture {
protected:
    void SetUp() override
    {
        Scene2DFixture::SetUp();
        g_hits = &hits;
        g_lua = &lua;
        g_factory = factory;
        group = MakeOf<vlx::VLUnitCollisionGroup>("CollisionGroup", "group");
        groupIndex = group->GetIndex();
    }
    void TearDown() override
    {
        g_hits = nullptr;
        Scene2DFixture::TearDown();
    }
    // A 10 x 10 2D unit at (x, y); its script notes its collisions, and runs `handler` after.
    vlx::VLUnit2D* Box(const std::string& name, s32 x, s32 y, const std::string& handler = "")
    {
        vlx::VLUnit2D* unit = Make(unit2DClass, name);
        const s32 position[2] = {x, y}, size[2] = {10, 10};
        unit->SetPosition(position);
        unit->SetDimension(size);
        Scripted(unit, handler);
        return unit;
    }
    void Scripted(vlx::VLUnit* unit, const std::string& handler)
    {
        // The unit owns the state: it closes it when it goes.
        lua_State* L = lua.NewScriptState();
        lua.PushUnit(L, unit->GetIndex());
        lua_setglobal(L, "u");
        lua_register(L, "note", &Note);
        lua_register(L, "close", &CloseUnit);
        lua_register(L, "disable", &Disable);
        EXPECT_EQ(Run(L, "function OnCollision(other) note('" + *unit->GetName() + "', other) " + handler + " end"),
                  "");
        unit->SetScriptState(L);
    }
    static std::string List(std::initializer_list<vlx::VLUnit*> units)
    {
        std::string text;
        for (vlx::VLUnit* unit : units) text += (text.empty() ? "" : "|") + std::to_string(unit->GetIndex());
        return text;
    }
    std::vector<std::string> Pass()
    {
        hits.clear();
        factory->Update(0.016f);
        return hits;
    }

    std::vector<std::string> hits;
    vlx::VLUnitCollisionGroup* group = nullptr;
    int groupIndex = -1;
};

TEST_F(CollisionGroupTest, PairsCollideByTheirTestsInListOrder)
{
    vlx::VLUnit2D* a = Box("A", 0, 0);
    vlx::VLUnit2D* b = Box("B", 5, 5);
    vlx::VLUnit2D* c = Box("C", 9, 9);
    vlx::VLUnit2D* far = Box("far", 100, 100);
    Set(group, "Collisioners", List({a, far, c}));
    Set(group, "Collisionables", List({a, c, b, far}));
    // A unit in both lists is never tested against itself; C touches A's corner pixel only.
    EXPECT_EQ(Pass(), (std::vector<std::string>{"A>C", "A>B", "C>A", "C>B"}));
    // Again the next frame.
    EXPECT_EQ(Pass(), (std::vector<std::string>{"A>C", "A>B", "C>A", "C>B"}));

    const struct {
        const char* name;
        vlx::VLUnit* unit;
        bool invisible, disabled;
        std::vector<std::string> hits;
    } rows[] = {
        {"an invisible collisioner raises nothing", a, true, false, {"C>A", "C>B"}},
        {"an invisible collisionable still collides", b, true, false, {"A>C", "A>B", "C>A", "C>B"}},
        {"a disabled collisionable does not", b, false, true, {"A>C", "C>A"}},
        {"a disabled collisioner does not", c, false, true, {"A>B"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const vlx::u32 flags = row.unit->GetFlags();
        if (row.invisible) row.unit->SetFlags(flags & ~vlx::UNIT_VISIBLE);
        if (row.disabled) row.unit->SetEnabled(false);
        EXPECT_EQ(Pass(), row.hits);
        row.unit->SetFlags(flags);
        row.unit->SetEnabled(true);
    }
}

TEST_F(CollisionGroupTest, MirroredGroupsTestTheirMembersBothWaysAndUnscriptedOnesRaiseNothing)
{
    vlx::VLUnit2D* a = Box("A", 0, 0);
    vlx::VLUnit2D* b = Box("B", 5, 5);
    vlx::VLUnit2D* silent = Make(unit2DClass, "silent");
    const s32 size[2] = {10, 10};
    silent->SetDimension(size);
    Set(group, "MirrorUnits", "true");
    Set(group, "Collisioners", List({silent, b, a}));
    EXPECT_EQ(Text(group, "Collisionables"), Text(group, "Collisioners"));
    EXPECT_EQ(Pass(), (std::vector<std::string>{"B>silent", "B>A", "A>silent", "A>B"}));
    // Units that are not 2D units have no collision test.
    vlx::VLUnit* plain = MakeUnit(unitClass, "plain");
    Scripted(plain, "");
    Set(group, "Collisioners", List({plain, a}));
    EXPECT_EQ(Pass(), std::vector<std::string>{});
}

TEST_F(CollisionGroupTest, SpritesCollideOnlyWhereTheirShownPixelsDo)
{
    // A's left half is clear, its right half solid; B covers only one half of A.
    TestImage halves = Filled(8, 8, 0xFFFFFFFFu);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 4; ++x) halves.pixels[y * 8 + x] = 0x00FFFFFFu;
    const std::string halfImage = WriteImage("half.tga", halves);
    const std::string solidImage = WriteImage("solid.tga", Filled(4, 8, 0xFFFFFFFFu));
    vlx::VLUnitSprite* a = MakeSprite("A");
    a->SetImages(&halfImage);
    vlx::VLUnitSprite* b = MakeSprite("B");
    b->SetImages(&solidImage);
    Scripted(a, "");
    Scripted(b, "");
    Set(group, "MirrorUnits", "true");
    Set(group, "Collisioners", List({a, b}));
    const struct {
        s32 bx;
        std::vector<std::string> hits;
    } rows[] = {{0, {}}, {2, {"A>B", "B>A"}}, {4, {"A>B", "B>A"}}, {8, {}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.bx);
        const s32 position[2] = {row.bx, 0};
        b->SetPosition(position);
        EXPECT_EQ(Pass(), row.hits);
    }
}

TEST_F(CollisionGroupTest, AHandlerMayCloseTheUnitsBeingWalkedOrTheGroup)
{
    vlx::VLUnit2D* a = Box("A", 0, 0, "close(other)");
    vlx::VLUnit2D* b = Box("B", 5, 5);
    vlx::VLUnit2D* c = Box("C", 5, 0);
    const int bIndex = b->GetIndex();
    Set(group, "MirrorUnits", "true");
    Set(group, "Collisioners", List({a, b, c}));
    // A closes B, then meets C and closes it too: neither raises anything after.
    EXPECT_EQ(Pass(), (std::vector<std::string>{"A>B", "A>C"}));
    EXPECT_EQ(factory->GetUnitObject(bIndex), nullptr);
    EXPECT_EQ(Pass(), std::vector<std::string>{});

    vlx::VLUnit2D* d = Box("D", 0, 0, "close(gr)");
    vlx::VLUnit2D* e = Box("E", 0, 0);
    lua_State* L = d->ScriptState();
    lua.PushUnit(L, groupIndex);
    lua_setglobal(L, "gr");
    Set(group, "Collisioners", List({d, e}));
    EXPECT_EQ(Pass(), std::vector<std::string>{"D>E"});
    EXPECT_EQ(factory->GetUnitObject(groupIndex), nullptr);
}

// A group switched off by a handler reports the rest of the pass's pairs,
// and none in the next pass.
TEST_F(CollisionGroupTest, AGroupSwitchedOffByAHandlerFinishesItsPass)
{
    vlx::VLUnit2D* a = Box("A", 0, 0, "disable(gr)");
    vlx::VLUnit2D* b = Box("B", 5, 5);
    lua_State* L = a->ScriptState();
    lua.PushUnit(L, groupIndex);
    lua_setglobal(L, "gr");
    Set(group, "MirrorUnits", "true");
    Set(group, "Collisioners", List({a, b}));
    EXPECT_EQ(Pass(), (std::vector<std::string>{"A>B", "B>A"}));
    EXPECT_FALSE(group->IsEnabled());
    EXPECT_EQ(Pass(), std::vector<std::string>{});
}

// A commit keeps one attribute's value in the unit's image; the values
// themselves end as they were, references to units made at run time
// included, while the image (what a file and the stop of play get) leaves
// those out.
TEST_F(CollisionGroupTest, ACommitKeepsRunTimeUnitsInUnitArrays)
{
    const struct {
        const char* attribute;
        bool onTheGroup; // else on a plain unit of the file
    } attributes[] = {{"Cameras", false}, {"Collisioners", true}};
    const char* const steps[] = {"a file child moves out", "another attribute is set by name",
                                 "the attribute itself is set by name"};
    for (const auto& attribute : attributes) {
        for (const char* step : steps) {
            SCOPED_TRACE(std::string(attribute.attribute) + ", " + step);
            vlx::VLUnit* holder = attribute.onTheGroup ? static_cast<vlx::VLUnit*>(group) : MakeUnit(unitClass, "holder");
            ASSERT_NE(Attr(holder, attribute.attribute), -1);
            vlx::VLUnit* kid = MakeUnit(unitClass, "kid");
            SetParent(kid, holder);
            ASSERT_EQ(kid->GetParent(), holder->GetIndex());
            vlx::VLUnit* made1 = MakeRunTimeUnit();
            vlx::VLUnit* made2 = MakeRunTimeUnit();
            vlx::VLUnit* fileUnit = MakeUnit(unitClass, "fileUnit");
            const std::string all = List({made1, fileUnit, made2});
            if (std::string(step) == "the attribute itself is set by name") {
                Set(holder, attribute.attribute, all);
            } else {
                WriteDirect(holder, attribute.attribute, all);
                if (std::string(step) == "a file child moves out") {
                    SetParent(kid, nullptr);
                    ASSERT_EQ(kid->GetParent(), -1);
                } else {
                    Set(holder, "EditorFolder", "moved");
                    ASSERT_EQ(Text(holder, "EditorFolder"), "moved");
                }
            }
            EXPECT_EQ(Text(holder, attribute.attribute), all);
            factory->RestoreUnitFromImage(holder, false);
            const bool committed = std::string(step) == "the attribute itself is set by name";
            EXPECT_EQ(Text(holder, attribute.attribute), committed ? List({fileUnit}) : "");
            for (vlx::VLUnit* unit : {made1, made2, kid, fileUnit}) unit->Release();
            if (!attribute.onTheGroup) holder->Release();
            WriteDirect(group, "Collisioners", "");
            factory->TakeUnitImage(group, true, nullptr);
        }
    }
}

} // namespace
