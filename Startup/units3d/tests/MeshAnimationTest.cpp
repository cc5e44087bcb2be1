// The animation channels of a mesh unit on the 3D module's own mesh object:
// cross-fade weights frame by frame, loop counts, the order of the script
// events and a script that closes the unit while it is told of an event.
#include "MeshUnitFixture.h"

namespace {

using namespace vlxtest;
using vlx::VLAnimationParams;

class MeshAnimationTest : public MeshUnitFixture {
protected:
    VLAnimationParams Params(int animation, float transition = 0.0f, vlx::u32 loop = 0)
    {
        VLAnimationParams p;
        p.animation = animation;
        p.transition = transition;
        p.loop = loop;
        return p;
    }
    std::vector<std::string> Events() const { return argScripts.events; }
};

TEST_F(MeshAnimationTest, CrossFadeMovesTheWeightFromOneSlotToTheNextOverTheTransition)
{
    vlx::VLUnitMesh* mesh = MakeMesh("M", {"bend.vlanim", "wave.vlanim"});
    ASSERT_NE(mesh->MeshObject(), nullptr);
    ASSERT_EQ(mesh->AnimationInfos().size(), 2u);
    const VLAnimationParams bend = Params(0);
    ASSERT_EQ(mesh->SetAnimation(0, &bend), 0);
    Frame(0.05f);
    EXPECT_EQ(SlotWeights(mesh), (std::vector<float>{1, 0, 0, 0}));
    argScripts.events.clear();

    const VLAnimationParams wave = Params(1, 0.2f);
    ASSERT_EQ(mesh->SetAnimation(0, &wave), 0);
    // The replaced animation ends at once, before its fade.
    EXPECT_EQ(Events(), (std::vector<std::string>{"M:OnEndAnimation(0,1)"}));
    EXPECT_EQ(mesh->GetChannelAnimation(0), 1);
    const struct {
        float outgoing, incoming;
    } table[] = {{0.75f, 0.25f}, {0.5f, 0.5f}, {0.25f, 0.75f}, {0.0f, 1.0f}, {0.0f, 1.0f}};
    for (const auto& row : table) {
        Frame(0.05f);
        const std::vector<float> w = SlotWeights(mesh);
        EXPECT_NEAR(w[0], row.outgoing, 1e-5f);
        EXPECT_NEAR(w[1], row.incoming, 1e-5f);
    }
    EXPECT_EQ(mesh->CurrentMeshChannel(0), 1);
}

TEST_F(MeshAnimationTest, LoopCountsEndOnceAfterTheLastPassAndTheFade)
{
    const struct {
        vlx::u32 loop;
        int frames;          // of 0.25 s
        int endsExpected;
    } table[] = {{1, 6, 1}, {3, 14, 1}, {0, 14, 0}, {2147483648u, 14, 0}, {4294967295u, 14, 0}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.loop);
        vlx::VLUnitMesh* mesh = MakeMesh("L" + std::to_string(row.loop), {"bend.vlanim"});
        argScripts.events.clear();
        const VLAnimationParams once = Params(0, 0.0f, row.loop);
        mesh->SetAnimation(0, &once);
        int ends = 0, firstEndFrame = -1;
        for (int f = 0; f < row.frames; ++f) {
            Frame(0.25f);
            for (const std::string& e : argScripts.events)
                if (e == *mesh->GetName() + ":OnEndAnimation(0,0)" && ++ends == 1) firstEndFrame = f;
            argScripts.events.clear();
        }
        EXPECT_EQ(ends, row.endsExpected);
        if (row.loop == 1) {
            // The one-second pass finishes in the update of frame 3; the
            // unit sees it in frame 4 and stops the slot there.
            EXPECT_EQ(firstEndFrame, 4);
            EXPECT_EQ(mesh->GetChannelAnimation(0), -1);
        }
        if (row.loop == 3) {
            EXPECT_EQ(firstEndFrame, 12);
        }
        mesh->SetEnabled(false);
    }
}

TEST_F(MeshAnimationTest, EndWaitsForTheCrossFadeOfThePreviousAnimation)
{
    vlx::VLUnitMesh* mesh = MakeMesh("M", {"bend.vlanim", "wave.vlanim"});
    const VLAnimationParams wave = Params(1);
    mesh->SetAnimation(0, &wave);
    Frame(0.1f);
    // A one-pass bend fading in over two seconds finishes its pass long before.
    const VLAnimationParams bend = Params(0, 2.0f, 1);
    mesh->SetAnimation(0, &bend);
    argScripts.events.clear();
    for (int f = 0; f < 8; ++f) Frame(0.25f);
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(mesh->GetChannelAnimation(0), 0);
    for (int f = 0; f < 2; ++f) Frame(0.25f);
    EXPECT_EQ(Events(), (std::vector<std::string>{"M:OnEndAnimation(0,0)"}));
}

TEST_F(MeshAnimationTest, PendingEndOfAReplacedOnePassAnimationLeavesItsSuccessorPlaying)
{
    vlx::VLUnitMesh* mesh = MakeMesh("M", {"bend.vlanim", "wave.vlanim"});
    const VLAnimationParams wave = Params(1);
    mesh->SetAnimation(0, &wave);
    Frame(0.1f);
    // The fast one-pass bend ends its pass while the wave still fades out...
    VLAnimationParams bend = Params(0, 2.0f, 1);
    bend.speed = 4.0f;
    mesh->SetAnimation(0, &bend);
    for (int f = 0; f < 6; ++f) Frame(0.25f);
    EXPECT_EQ(mesh->GetChannelAnimation(0), 0);
    argScripts.events.clear();
    // ...and is replaced before that fade is over by an endless animation.
    const VLAnimationParams endless = Params(1, 0.25f);
    mesh->SetAnimation(0, &endless);
    for (int f = 0; f < 12; ++f) Frame(0.25f);
    EXPECT_EQ(Events(), (std::vector<std::string>{"M:OnEndAnimation(0,1)"}));
    EXPECT_EQ(mesh->GetChannelAnimation(0), 1);
}

TEST_F(MeshAnimationTest, RequestsEndTheRunningAnimationWithTheirReasons)
{
    vlx::VLUnitMesh* mesh = MakeMesh("M", {"bend.vlanim", "wave.vlanim"});
    vlx::VLUnit3D* other = Make3D("Unit3D", "R");
    VLAnimationParams bend = Params(0);
    bend.receiver = other->GetIndex();
    mesh->SetAnimation(0, &bend);
    Frame(0.1f);
    // A negative animation stops the channel and starts nothing; the receiver is told.
    const VLAnimationParams none = Params(-1);
    EXPECT_EQ(mesh->SetAnimation(0, &none), 0);
    EXPECT_EQ(mesh->GetChannelAnimation(0), -1);
    // Stopping a stopped channel tells nobody; an index past the list is refused.
    mesh->StopChannel(0, nullptr);
    const VLAnimationParams tooFar = Params(2);
    EXPECT_EQ(mesh->SetAnimation(0, &tooFar), 1);
    EXPECT_EQ(mesh->SetAnimation(0, nullptr), 1);
    // Channels end where the mesh object's slots end: a script's huge channel
    // number makes no channels on the way.
    for (int channel : {-1, 64, 1 << 30}) {
        EXPECT_EQ(mesh->SetAnimation(channel, &bend), 1) << channel;
    }
    EXPECT_EQ(mesh->GetChannelAnimation(64), -1);
    mesh->SetAnimation(0, &bend);
    other->SetEnabled(false);
    mesh->StopChannel(0, nullptr);
    // The receiver was inactive: the mesh's own script hears the end.
    EXPECT_EQ(Events(), (std::vector<std::string>{"R:OnEndAnimation(0,1)", "M:OnEndAnimation(0,2)"}));
}

TEST_F(MeshAnimationTest, NonInterruptibleAnimationDelaysTheNextUntilItsPassEnds)
{
    vlx::VLUnitMesh* mesh = MakeMesh("M", {"bend.vlanim", "wave.vlanim"});
    VLAnimationParams bend = Params(0);
    bend.interruptible = false;
    mesh->SetAnimation(0, &bend);
    Frame(0.25f);
    const VLAnimationParams wave = Params(1);
    mesh->SetAnimation(0, &wave);
    EXPECT_EQ(mesh->GetChannelAnimation(0), 0);
    // A second request ends the waiting one without ever starting it.
    const VLAnimationParams bendAgain = Params(0);
    mesh->SetAnimation(0, &bendAgain);
    EXPECT_EQ(Events(), (std::vector<std::string>{"M:OnEndAnimation(1,1)"}));
    argScripts.events.clear();
    for (int f = 0; f < 5 && mesh->CurrentMeshChannel(0) == 0; ++f) Frame(0.25f);
    EXPECT_EQ(Events(), (std::vector<std::string>{"M:OnEndAnimation(0,1)"}));
    EXPECT_EQ(mesh->CurrentMeshChannel(0), 1);
    EXPECT_EQ(mesh->GetChannelAnimation(0), 0);
}

TEST_F(MeshAnimationTest, TheFifthAnimationReusesTheFirstSlot)
{
    vlx::VLUnitMesh* mesh = MakeMesh("M", {"bend.vlanim", "wave.vlanim"});
    std::vector<int> slots;
    for (int n = 0; n < 5; ++n) {
        const VLAnimationParams p = Params(n % 2);
        mesh->SetAnimation(0, &p);
        slots.push_back(mesh->CurrentMeshChannel(0));
    }
    EXPECT_EQ(slots, (std::vector<int>{0, 1, 2, 3, 0}));
}

TEST_F(MeshAnimationTest, AutoAnimationRestartsAnimationZeroWheneverChannelZeroStops)
{
    vlx::VLUnitMesh* mesh = MakeMesh("M", {"bend.vlanim", "wave.vlanim"});
    Set(mesh, "AnimationLoop", "1");
    Set(mesh, "AutoAnimation", "true");
    Frame(0.1f);
    EXPECT_EQ(mesh->GetChannelAnimation(0), 0);
    mesh->StopChannel(0, nullptr);
    Frame(0.1f);
    EXPECT_EQ(mesh->GetChannelAnimation(0), 0);
    argScripts.events.clear();
    // The one-pass animation ends by itself and starts again in the same frame.
    for (int f = 0; f < 12; ++f) Frame(0.1f);
    EXPECT_EQ(Events(), (std::vector<std::string>{"M:OnEndAnimation(0,0)"}));
    EXPECT_EQ(mesh->GetChannelAnimation(0), 0);
}

TEST_F(MeshAnimationTest, AnimationEventsReachTheirReceiverBeforeTheEnd)
{
    vlx::VLUnitMesh* mesh = MakeMesh("M", {"bend.vlanim"});
    vlx::VLUnit3D* listener = Make3D("Unit3D", "R");
    vlx::IVLMesh* object = mesh->MeshObject();
    object->AddAnimationEvent({0, "half", 0.5f, vlx::u32(listener->GetIndex())});
    object->AddAnimationEvent({0, "late", 0.9f, vlx::u32(mesh->GetIndex())});
    const VLAnimationParams once = Params(0, 0.0f, 1);
    mesh->SetAnimation(0, &once);
    for (int f = 0; f < 8; ++f) Frame(0.25f);
    EXPECT_EQ(Events(), (std::vector<std::string>{"R:OnAnimationEvent(bend,half,M)", "M:OnAnimationEvent(bend,late,M)",
                                                   "M:OnEndAnimation(0,0)"}));
}

// A script that stops the channel while it is told of an event: the other
// events passed in that update still reach their receivers, and a request
// that waited for the end of the pass starts when the pass has ended.
TEST_F(MeshAnimationTest, ScriptThatStopsTheChannelDuringAnEventKeepsTheUpdatesWork)
{
    vlx::VLUnitMesh* mesh = MakeMesh("M", {"bend.vlanim", "wave.vlanim"});
    vlx::IVLMesh* object = mesh->MeshObject();
    object->AddAnimationEvent({0, "first", 0.8f, vlx::u32(mesh->GetIndex())});
    object->AddAnimationEvent({0, "second", 0.9f, vlx::u32(mesh->GetIndex())});
    VLAnimationParams bend = Params(0);
    bend.interruptible = false;
    mesh->SetAnimation(0, &bend);
    Frame(0.25f);
    const VLAnimationParams wave = Params(1);
    mesh->SetAnimation(0, &wave);
    ASSERT_EQ(mesh->GetChannelAnimation(0), 0);
    argScripts.onCall = [&](vlx::VLUnit*, const std::string& name) {
        if (name == "OnAnimationEvent" && mesh->GetChannelAnimation(0) == 0) mesh->StopChannel(0, nullptr);
    };
    // The update from 0.75 s to the end passes both events and the end of the pass.
    for (int f = 0; f < 4; ++f) Frame(0.25f);
    EXPECT_EQ(Events(), (std::vector<std::string>{"M:OnAnimationEvent(bend,first,M)", "M:OnEndAnimation(0,2)",
                                                   "M:OnAnimationEvent(bend,second,M)"}));
    EXPECT_EQ(mesh->GetChannelAnimation(0), 1);
}

// A script that starts an animation while it is told of an event in the
// update where the running animation's pass ends: that end belongs to the
// animation it replaced, and the new one plays all its passes.
TEST_F(MeshAnimationTest, AnimationStartedDuringAnEventAtTheEndOfAPassPlaysItsOwnPasses)
{
    const struct {
        vlx::u32 loop;
        int endFrame;  // the two-second wave starts in frame 4, of 0.25 s
    } table[] = {{1, 12}, {2, 20}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.loop);
        const std::string name = "S" + std::to_string(row.loop);
        vlx::VLUnitMesh* mesh = MakeMesh(name, {"bend.vlanim", "wave.vlanim"});
        mesh->MeshObject()->AddAnimationEvent({0, "swap", 0.9f, vlx::u32(mesh->GetIndex())});
        const VLAnimationParams bend = Params(0);
        mesh->SetAnimation(0, &bend);
        const VLAnimationParams wave = Params(1, 0.25f, row.loop);
        argScripts.onCall = [&](vlx::VLUnit*, const std::string& event) {
            if (event == "OnAnimationEvent" && mesh->GetChannelAnimation(0) == 0) mesh->SetAnimation(0, &wave);
        };
        argScripts.events.clear();
        int endFrame = -1;
        float waveTime = 0;
        for (int f = 0; f < row.endFrame + 2 && endFrame < 0; ++f) {
            Frame(0.25f);
            for (const std::string& e : argScripts.events)
                if (e == name + ":OnEndAnimation(1,0)") endFrame = f;
            if (f == 5) mesh->GetChannelTime(0, &waveTime);
        }
        // The bend ends replaced; the wave was still running two frames after its start.
        EXPECT_EQ(Events(), (std::vector<std::string>{name + ":OnAnimationEvent(bend,swap," + name + ")",
                                                       name + ":OnEndAnimation(0,1)", name + ":OnEndAnimation(1,0)"}));
        EXPECT_FLOAT_EQ(waveTime, 0.5f);
        EXPECT_EQ(endFrame, row.endFrame);
        argScripts.onCall = nullptr;
        mesh->SetEnabled(false);
    }
}

TEST_F(MeshAnimationTest, ScriptThatClosesTheMeshDuringAnEventStopsTheWalk)
{
    vlx::VLUnitMesh* mesh = MakeMesh("M", {"bend.vlanim", "wave.vlanim"});
    vlx::IVLMesh* object = mesh->MeshObject();
    // Two events passed in one update on channel 0, one on channel 1.
    object->AddAnimationEvent({0, "first", 0.1f, vlx::u32(mesh->GetIndex())});
    object->AddAnimationEvent({0, "second", 0.2f, vlx::u32(mesh->GetIndex())});
    object->AddAnimationEvent({1, "other", 0.1f, vlx::u32(mesh->GetIndex())});
    const VLAnimationParams bend = Params(0);
    const VLAnimationParams wave = Params(1);
    mesh->SetAnimation(0, &bend);
    mesh->SetAnimation(1, &wave);
    const int index = mesh->GetIndex();
    argScripts.onCall = [&](vlx::VLUnit* unit, const std::string& name) {
        if (name != "OnAnimationEvent" || *unit->GetName() != "M" || factory->IsClosedByScript(index)) return;
        // As the script library's close does.
        factory->SetClosedByScript(index, true);
        unit->Release();
    };
    Frame(0.3f);
    Frame(0.1f);
    EXPECT_EQ(factory->GetUnitObject(index), nullptr);
    EXPECT_EQ(Events(), (std::vector<std::string>{"M:OnAnimationEvent(bend,first,M)"}));
}

} // namespace
