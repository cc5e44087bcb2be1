// Layers hand their members to the render lists after every unit of no
// layer, layer after layer in the order met, members in the order collected;
// timers raise "OnTimeOut" by their period whatever the frame times.
#include <cmath>
#include "Scene2DFixture.h"
#include "units2d/VLUnitLayer.h"
#include "units2d/VLUnitRect.h"
#include "units2d/VLUnitTimer.h"
#include "vlx/IVLExternal.h"
#include "vlx/IVLUnitLayer.h"
#include "vlx/SUnitClassInfos.h"

namespace {

using namespace vlxtest;
using vlx::s32;

// A module object that makes its unit a layer of the module's own: the
// members handed to it are counted, never drawn.
class ModuleLayer final : public vlx::IVLExternal, public vlx::IVLUnitLayer {
public:
    static inline int added = 0;
    static vlx::IVLExternal* Create() { return new ModuleLayer(); }
    int QueryInterface(const vlx::u64* id, void** out) override
    {
        if (vlx::AnswerInterface<vlx::IVLUnitLayer>(id, out, this)) return 0;
        *out = nullptr;
        return 2;
    }
    int AddRef() override { return ++count_; }
    int Release() override
    {
        if (--count_ > 0) return count_;
        delete this;
        return 0;
    }
    int Attach(vlx::IVLUnknown*) override { return 0; }
    int Detach() override { return 0; }
    int AddUnit(vlx::IVLUnit*) override
    {
        ++added;
        return 0;
    }

private:
    int count_ = 1;
};

class LayerTimerTest : public Scene2DFixture {
protected:
    // A visible rect at (x, 0), drawn as "DrawRect2D x 0 ...".
    vlx::VLUnitRect* Rect(const std::string& name, s32 x, vlx::VLUnit* layer = nullptr)
    {
        auto* rect = MakeOf<vlx::VLUnitRect>("Rect", name);
        rect->SetFlags(rect->GetFlags() | vlx::UNIT_VISIBLE);
        const s32 position[2] = {x, 0};
        rect->SetPosition(position);
        if (layer) Set(rect, "Layer", std::to_string(layer->GetIndex()));
        return rect;
    }
    // The x of each rect drawn in the frame, in order.
    std::vector<int> DrawnXs()
    {
        std::vector<int> xs;
        for (const std::string& call : Frame()) xs.push_back(std::stoi(call.substr(std::string("DrawRect2D ").size())));
        return xs;
    }
    vlx::VLUnitTimer* Timer(const std::string& name, const std::string& time, bool loop, bool autodisable = true)
    {
        auto* timer = MakeOf<vlx::VLUnitTimer>("Timer", name);
        Set(timer, "Time", time);
        Set(timer, "Loop", loop ? "true" : "false");
        Set(timer, "Autodisable", autodisable ? "true" : "false");
        Script(timer);
        return timer;
    }
};

TEST_F(LayerTimerTest, LayersHandTheirMembersOverAfterTheOtherUnitsInTheOrderMet)
{
    auto* first = MakeOf<vlx::VLUnitLayer>("Layer", "first");
    auto* second = MakeOf<vlx::VLUnitLayer>("Layer", "second");
    Rect("a", 1);
    vlx::VLUnitRect* b = Rect("b", 2, second);
    Rect("c", 3, first);
    Rect("d", 4, second);
    Rect("e", 5);
    // A child belongs to its parent's layer (and is placed from its parent: 2 + 6).
    vlx::VLUnitRect* child = Rect("child", 6);
    SetParent(child, b);
    EXPECT_EQ(DrawnXs(), (std::vector<int>{1, 5, 3, 2, 8, 4}));
    EXPECT_TRUE(first->Members().empty());

    // An invisible layer drops its members for the frame; they come back the next.
    second->SetFlags(second->GetFlags() & ~vlx::UNIT_VISIBLE);
    EXPECT_EQ(DrawnXs(), (std::vector<int>{1, 5, 3}));
    EXPECT_TRUE(second->Members().empty());
    second->SetFlags(second->GetFlags() | vlx::UNIT_VISIBLE);
    EXPECT_EQ(DrawnXs(), (std::vector<int>{1, 5, 3, 2, 8, 4}));
    // A disabled layer keeps nobody, so nothing waits in it.
    first->SetEnabled(false);
    EXPECT_EQ(DrawnXs(), (std::vector<int>{1, 5, 2, 8, 4}));
    EXPECT_TRUE(first->Members().empty());
}

// A unit with a Layer of its own inside an ancestor's Layer goes to its own,
// but the walk below it keeps the ancestor's: its children go there.
TEST_F(LayerTimerTest, ALayerInsideAnAncestorsLayerHoldsTheUnitButNotItsChildren)
{
    auto* first = MakeOf<vlx::VLUnitLayer>("Layer", "first");
    auto* second = MakeOf<vlx::VLUnitLayer>("Layer", "second");
    vlx::VLUnitRect* parent = Rect("p", 10, second);
    vlx::VLUnitRect* child = Rect("c", 20, first);
    SetParent(child, parent);
    vlx::VLUnitRect* grandchild = Rect("g", 1);
    SetParent(grandchild, child);
    Rect("o", 5);
    // Placed from their parents: 10, 10 + 20, 30 + 1. After o, first holds c;
    // second holds p and g.
    EXPECT_EQ(DrawnXs(), (std::vector<int>{5, 30, 10, 31}));
    // Alone, the child's own layer holds it and its child again, before second.
    SetParent(child, nullptr);
    EXPECT_EQ(DrawnXs(), (std::vector<int>{5, 20, 21, 10}));
}

// What a frame's collection learns of a unit, whether it is a layer and which
// layer it belongs to, follows every change made between two frames.
TEST_F(LayerTimerTest, LayerChangesBetweenFramesShowInTheNextFrame)
{
    vlx::SUnitClassInfos infos;
    infos.name = "ModuleLayer";
    infos.uid = 0xC0DE;
    infos.parentIndex = ClassIndex("Unit");
    infos.createExternal = &ModuleLayer::Create;
    int moduleLayerClass = -1;
    ASSERT_EQ(factory->RegisterClass(&infos, &moduleLayerClass), 0);

    enum Change { JOIN, LEAVE, CLOSE_LAYER, HIDE_LAYER };
    const struct {
        const char* what;
        bool moduleLayer;
        bool startsInLayer;
        Change change;
        std::vector<int> first, second;
        int handedToModule;
    } rows[] = {
        {"the member joins the layer", false, false, JOIN, {1, 2}, {2, 1}, 0},
        {"the member leaves the layer", false, true, LEAVE, {2, 1}, {1, 2}, 0},
        {"the layer closes", false, true, CLOSE_LAYER, {2, 1}, {1, 2}, 0},
        {"the layer turns invisible", false, true, HIDE_LAYER, {2, 1}, {2}, 0},
        {"a module's layer takes the member", true, false, JOIN, {1, 2}, {2}, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ModuleLayer::added = 0;
        vlx::VLUnit* layer =
            row.moduleLayer ? MakeUnit(moduleLayerClass, "L") : MakeOf<vlx::VLUnitLayer>("Layer", "L");
        const std::string layerIndex = std::to_string(layer->GetIndex());
        vlx::VLUnitRect* member = Rect("m", 1);
        if (row.startsInLayer) Set(member, "Layer", layerIndex);
        vlx::VLUnitRect* other = Rect("o", 2);
        EXPECT_EQ(DrawnXs(), row.first);
        switch (row.change) {
        case JOIN: Set(member, "Layer", layerIndex); break;
        case LEAVE: Set(member, "Layer", "-1"); break;
        case CLOSE_LAYER: CloseLikeScript(layer); break;
        case HIDE_LAYER: layer->SetFlags(layer->GetFlags() & ~vlx::UNIT_VISIBLE); break;
        }
        factory->Update(0.0f);
        EXPECT_EQ(DrawnXs(), row.second);
        EXPECT_EQ(ModuleLayer::added, row.handedToModule);
        member->Release();
        other->Release();
        if (row.change != CLOSE_LAYER) layer->Release();
        factory->Update(0.0f);
    }
}

// A layer the walk does not reach, under a hidden unit, is given members all
// the same; it keeps none of them for the frame in which it is reached again,
// least of all one a script closed meanwhile.
TEST_F(LayerTimerTest, ALayerReachedAgainHandsOnOnlyThatFramesMembers)
{
    RunScriptsInLua();
    vlx::VLUnitRect* group = Rect("group", 100);
    auto* layer = MakeOf<vlx::VLUnitLayer>("Layer", "L");
    SetParent(layer, group);
    std::vector<vlx::VLUnitRect*> members;
    for (int x : {1, 2, 3}) {
        auto* rect = dynamic_cast<vlx::VLUnitRect*>(MakeRunTimeUnit(ClassIndex("Rect")));
        ASSERT_NE(rect, nullptr);
        rect->SetFlags(rect->GetFlags() | vlx::UNIT_VISIBLE);
        const s32 position[2] = {x, 0};
        rect->SetPosition(position);
        Set(rect, "Layer", std::to_string(layer->GetIndex()));
        members.push_back(rect);
    }
    EXPECT_EQ(DrawnXs(), (std::vector<int>{100, 1, 2, 3}));
    group->SetFlags(group->GetFlags() & ~vlx::UNIT_VISIBLE);
    EXPECT_EQ(DrawnXs(), (std::vector<int>{}));
    EXPECT_EQ(DrawnXs(), (std::vector<int>{}));

    // Between frames a script hides one member and closes another.
    members[1]->SetFlags(members[1]->GetFlags() & ~vlx::UNIT_VISIBLE);
    lua_State* L = ScriptFor(members[0]);
    lua.PushUnit(L, members[2]->GetIndex());
    lua_setglobal(L, "closed");
    ASSERT_EQ(Run(L, "VLLua.LoadLibrary('VLUnitFactory') VLUnitFactory.CloseUnit(closed)"), "");
    group->SetFlags(group->GetFlags() | vlx::UNIT_VISIBLE);
    EXPECT_EQ(DrawnXs(), (std::vector<int>{100, 1}));
}

TEST_F(LayerTimerTest, TimeOutsFollowTheTable)
{
    const struct {
        const char* name;
        const char* time;
        bool loop, autodisable;
        std::vector<float> steps;
        std::size_t timeOuts;
        float elapsed;
        bool enabled;
        const char* timeSetByTheHandler = nullptr;
    } rows[] = {
        {"loop, one long frame", "1", true, true, {3.5f}, 3, 0.5f, true},
        {"once, then disabled", "1", false, true, {0.6f, 0.6f, 0.6f}, 1, 0.0f, false},
        {"time 0 with loop: one an update", "0", true, true, {0.1f, 0.1f, 0.1f}, 3, 0.3f, true},
        {"negative time counts as 0", "-1", true, true, {0.1f, 0.1f}, 2, 0.2f, true},
        {"neither loop nor autodisable restarts by itself", "1", false, false, {0.6f, 0.6f, 0.6f, 0.6f}, 2, 0.0f,
         true},
        // Subtracting such a Time leaves the count as it was.
        {"a time below the float step of the count: one an update", "1e-30", true, true, {0.1f, 0.1f}, 2, 0.2f,
         true},
        {"an infinite frame: one an update", "1", true, true, {INFINITY, 0.1f}, 2, INFINITY, true},
        {"a time that is not a number never times out", "nan", true, true, {0.1f, 0.1f}, 0, 0.2f, true},
        {"nor does it once", "nan", false, true, {0.1f, 5.0f}, 0, 5.1f, true},
        // The Time a handler sets counts from the next pass of the same update.
        {"a handler that lengthens Time ends the burst", "0.001", true, true, {0.5f}, 1, 0.499f, true, "100"},
        {"a handler that shortens Time counts on with it", "1", true, true, {3.5f}, 6, 0.0f, true, "0.5"},
    };
    vlx::VLUnitTimer* timer = nullptr;
    // A runaway repetition is stopped from its own handler, so that it fails
    // the row rather than hang the test.
    const char* timeSetByTheHandler = nullptr;
    scripts.onCall = [&](vlx::VLUnit*, const std::string& name) {
        if (name != "OnTimeOut") return;
        if (timeSetByTheHandler) Set(timer, "Time", timeSetByTheHandler);
        if (scripts.Of("OnTimeOut").size() > 100) Set(timer, "Loop", "false");
    };
    for (const auto& row : rows) {
        timeSetByTheHandler = row.timeSetByTheHandler;
        SCOPED_TRACE(row.name);
        scripts.calls.clear();
        timer = Timer(row.name, row.time, row.loop, row.autodisable);
        // Text reads no NaN: a script's 0/0 is written as a number.
        if (std::string(row.time) == "nan") {
            const float nan = NAN;
            factory->SetAttributeElement(timer->GetIndex(), factory->FindAttribute(timer->GetClassIndex(), "Time"), 0, &nan);
        }
        for (float dt : row.steps) factory->Update(dt);
        EXPECT_EQ(scripts.Of("OnTimeOut").size(), row.timeOuts);
        if (std::isinf(row.elapsed)) {
            EXPECT_EQ(timer->Elapsed(), row.elapsed);
        } else {
            EXPECT_NEAR(timer->Elapsed(), row.elapsed, 1e-5);
        }
        EXPECT_EQ(timer->IsEnabled(), row.enabled);
        timer->Release();
    }
}

TEST_F(LayerTimerTest, ALoopingPeriodHoldsAcrossJitteredFrames)
{
    const struct {
        float period;
        float jitter;
    } rows[] = {{0.25f, 0.5f}, {0.1f, 0.9f}, {1.0f / 30.0f, 0.2f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.period);
        scripts.calls.clear();
        vlx::VLUnitTimer* timer = Timer("t", std::to_string(row.period), true);
        double total = 0;
        for (int frame = 0; frame < 240; ++frame) {
            const float dt = float(1.0 / 60.0 * (1.0 + row.jitter * std::sin(frame * 1.7)));
            factory->Update(dt);
            total += dt;
        }
        const double count = std::floor(total / row.period);
        EXPECT_NEAR(double(scripts.Of("OnTimeOut").size()), count, 1.0);
        EXPECT_NEAR(timer->Elapsed() + double(scripts.Of("OnTimeOut").size()) * row.period, total, 1e-3);
        EXPECT_LT(timer->Elapsed(), row.period);
        timer->Release();
    }
}

TEST_F(LayerTimerTest, TheNotifiedUnitHearsOnlyWhileActiveAndStartKeepsTheCount)
{
    vlx::VLUnit* listener = MakeUnit(unitClass, "N");
    Script(listener);
    vlx::VLUnitTimer* timer = Timer("T", "1", true);
    Set(timer, "UnitNotify", std::to_string(listener->GetIndex()));
    factory->Update(1.0f);
    EXPECT_EQ(scripts.Of("OnTimeOut"), std::vector<std::string>{"N"});
    listener->SetEnabled(false);
    factory->Update(1.0f);
    EXPECT_EQ(scripts.Of("OnTimeOut").size(), 1u);
    EXPECT_TRUE(timer->IsRunning());

    // Without Autoplay the count waits for "Start", which keeps what was counted.
    Set(timer, "Autoplay", "false");
    timer->Reset();
    factory->Update(0.5f);
    EXPECT_EQ(timer->Elapsed(), 0.0f);
    lua_State* L = ScriptFor(timer);
    EXPECT_EQ(Run(L, "u.Start()"), "");
    factory->Update(0.5f);
    EXPECT_EQ(timer->Elapsed(), 0.5f);
    // Enabling restarts the count from 0.
    timer->SetEnabled(false);
    timer->SetEnabled(true);
    EXPECT_EQ(timer->Elapsed(), 0.0f);
}

TEST_F(LayerTimerTest, AHandlerThatClosesTheTimerEndsTheRepetition)
{
    vlx::VLUnitTimer* timer = Timer("T", "1", true);
    const int index = timer->GetIndex();
    scripts.onCall = [&](vlx::VLUnit* unit, const std::string& name) {
        if (name == "OnTimeOut") CloseLikeScript(unit);
    };
    factory->Update(5.0f);
    EXPECT_EQ(scripts.Of("OnTimeOut").size(), 1u);
    EXPECT_EQ(factory->GetUnitObject(index), nullptr);
}

// A looping timer switched off by a handler of its timeout still raises the
// rest of the frame's timeouts on the unit it notifies; the next frame it no
// longer counts.
TEST_F(LayerTimerTest, AHandlerThatDisablesALoopingTimerGetsTheWholeBurst)
{
    vlx::VLUnit* listener = MakeUnit(unitClass, "N");
    Script(listener);
    vlx::VLUnitTimer* timer = Timer("T", "1", true);
    Set(timer, "UnitNotify", std::to_string(listener->GetIndex()));
    scripts.onCall = [&](vlx::VLUnit*, const std::string& name) {
        if (name == "OnTimeOut") timer->SetEnabled(false);
    };
    factory->Update(3.5f);
    EXPECT_EQ(scripts.Of("OnTimeOut"), (std::vector<std::string>{"N", "N", "N"}));
    EXPECT_NEAR(timer->Elapsed(), 0.5f, 1e-5);
    factory->Update(3.5f);
    EXPECT_EQ(scripts.Of("OnTimeOut").size(), 3u);
}

} // namespace
