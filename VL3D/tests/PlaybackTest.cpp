// Animation and blendshape playback on generated files: channel times,
// loops, transitions, events, pose blending, root motion and blendshape
// offsets, with the numbers the host's animation channels rely on.
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include "MeshFixture.h"
#include "VL3DAnimationMath.h"

namespace {

using namespace vl3dtest;
using vlgen::VLGenAnimation;
using vlgen::VLGenMesh;
using vlgen::VLGenSamples;

// 30 frames at 30 per second; "Root" held at (x, 0, 0) by one key.
VLGenAnimation Hold(float x)
{
    VLGenAnimation a;
    VLGenAnimation::JointTrack root;
    root.joint = "Root";
    root.translationFrames = {0};
    root.translations = {{x, 0, 0}};
    a.jointTracks.push_back(root);
    return a;
}

VLGenMesh MorphingCube(bool withJoints)
{
    VLGenMesh mesh = withJoints ? VLGenSamples::SkinnedCube() : StaticCube();
    mesh.subsets[0].flags = 0x1;
    return mesh;
}

class Playback : public MeshFixture {
protected:
    // The cube playing `animation` on channel 0: active, weight 1, speed as given.
    // Each call writes a file of its own: the cache shares animations by path.
    IVLMesh* Playing(const VLGenAnimation& animation, float speed = 1)
    {
        PutCube();
        const std::string path = "anim" + std::to_string(++files_) + ".vlanim";
        PutAnimation(path, animation);
        IVLMesh* mesh = Make("cube.vlmesh");
        EXPECT_EQ(mesh->AddAnimation(path), 0);
        mesh->SetChannelAnimation(0, 0);
        mesh->SetChannelActive(0, true);
        mesh->SetChannelWeight(0, 1, 0);
        if (speed != 0) mesh->SetChannelSpeed(0, speed, 0);
        return mesh;
    }

    std::vector<std::string> Events(IVLMesh* mesh, int channel)
    {
        std::vector<std::string> names;
        for (int i = 0; i < mesh->GetChannelEventCount(channel); ++i) {
            VLAnimationEvent e;
            EXPECT_EQ(mesh->GetChannelEvent(channel, i, &e), 0);
            names.push_back(e.name);
        }
        return names;
    }

    // The y of every drawn top vertex of the cube.
    std::vector<float> TopHeights(IVLMesh* mesh)
    {
        device.draws.clear();
        mesh->Render(false);
        std::vector<float> heights;
        if (device.draws.empty()) return heights;
        const RecordingDevice::Draw& d = device.draws[0];
        for (u16 v : VLGenSamples::CubeTopVertices()) heights.push_back(PositionAt(d.vertices, d.stride, v).y);
        return heights;
    }

    int files_ = 0;
};

TEST_F(Playback, ChannelTimesLoopsAndEnds)
{
    struct Case {
        const char* what;
        bool loop;
        float speed;
        int updates;
        float from;    // frame
        float frames;  // after the updates of 0.1 s each
        bool finished;
    };
    const Case cases[] = {
        {"a loop wraps", true, 1, 1, 29.5f, 2.5f, true},
        {"half speed adds 1.5 frames", true, 0.5f, 1, 29.5f, 1.0f, true},
        {"without loop it stops at the end", false, 1, 1, 29.5f, 30, true},
        {"and stays there, finished again", false, 1, 2, 29.5f, 30, true},
        {"speed 0 holds the time", true, 0, 1, 29.5f, 29.5f, false},
        {"played backwards", true, -1, 1, 29.5f, 26.5f, false},
        // Backwards the start is the end: a loop wraps to the end, a single pass stops.
        {"backwards past the start of a loop", true, -1, 1, 1, 28, true},
        {"backwards past the start without loop", false, -1, 1, 1, 0, true},
    };
    for (const Case& c : cases) {
        IVLMesh* mesh = Playing(Hold(0), c.speed);
        mesh->SetChannelLoop(0, c.loop);
        mesh->SetChannelTime(0, c.from / 30);
        for (int i = 0; i < c.updates; ++i) mesh->UpdateAnimation(0.1f);
        float seconds = -1;
        ASSERT_EQ(mesh->GetChannelTime(0, &seconds), 0);
        EXPECT_NEAR(seconds * 30, c.frames, 1e-4f) << c.what;
        EXPECT_EQ(mesh->IsChannelFinished(0), c.finished) << c.what;
    }
}

// A frame whose step is no finite number (a speed at an infinity or not a
// number) leaves the time where it was: the next frame at a plain speed moves
// it on and the animation still ends.
TEST_F(Playback, AStepThatIsNotFiniteIsNotTaken)
{
    for (const float speed : {INFINITY, -INFINITY, NAN}) {
        SCOPED_TRACE(speed);
        IVLMesh* mesh = Playing(Hold(0), speed);
        mesh->SetChannelLoop(0, true);
        mesh->SetChannelTime(0, 29.5f / 30);
        mesh->UpdateAnimation(0.1f);
        float seconds = -1;
        ASSERT_EQ(mesh->GetChannelTime(0, &seconds), 0);
        EXPECT_NEAR(seconds * 30, 29.5f, 1e-4f);
        EXPECT_FALSE(mesh->IsChannelFinished(0));
        mesh->SetChannelSpeed(0, 1, 0);
        mesh->UpdateAnimation(0.1f);
        ASSERT_EQ(mesh->GetChannelTime(0, &seconds), 0);
        EXPECT_NEAR(seconds * 30, 2.5f, 1e-4f);
        EXPECT_TRUE(mesh->IsChannelFinished(0));
    }
    // So does a frame time that is no finite number, in the middle of a fade.
    for (const float dt : {INFINITY, -INFINITY, NAN}) {
        SCOPED_TRACE(dt);
        IVLMesh* mesh = Playing(Hold(0));
        mesh->SetChannelLoop(0, true);
        mesh->SetChannelTime(0, 29.5f / 30);
        mesh->SetChannelWeight(0, 0.5f, 1.0f);
        mesh->UpdateAnimation(dt);
        EXPECT_EQ(mesh->GetChannelWeight(0), 1.0f);
        mesh->UpdateAnimation(0.1f);
        EXPECT_NEAR(mesh->GetChannelWeight(0), 0.95f, 1e-5f);
        float seconds = -1;
        ASSERT_EQ(mesh->GetChannelTime(0, &seconds), 0);
        EXPECT_NEAR(seconds * 30, 2.5f, 1e-4f);
        EXPECT_TRUE(mesh->IsChannelFinished(0));
    }
}

// A frame played backwards moves a fade on as a frame forwards does.
TEST_F(Playback, AFadeMovesOnInAFramePlayedBackwards)
{
    IVLMesh* mesh = Playing(Hold(0));
    mesh->SetChannelWeight(0, 0.5f, 1.0f);
    mesh->UpdateAnimation(-0.1f);
    EXPECT_NEAR(mesh->GetChannelWeight(0), 0.95f, 1e-5f);
    mesh->UpdateAnimation(-1e30f);
    EXPECT_EQ(mesh->GetChannelWeight(0), 0.5f);
}

// Channel 7, animation 5, joint 9 and blendshape 5 do not exist; a null
// pointer has nowhere to take a result. Each call answers its failure value.
TEST_F(Playback, IndicesPastTheListsAndNullPointersAreRefused)
{
    IVLMesh* mesh = Playing(Hold(0));
    mesh->SetChannelAnimation(2, 5);  // a channel whose animation the mesh lacks
    VLTransform t;
    float seconds = 0;
    VLAnimationEvent e;
    VLAnimationInfo info;
    void* face = nullptr;
    const u64 id = VLID_IVLMesh;
    const struct {
        const char* what;
        std::function<int()> call;
        int refused;
    } calls[] = {
        {"query, null id", [&] { return mesh->QueryInterface(nullptr, &face); }, VL_BADARGUMENT},
        {"query, null out", [&] { return mesh->QueryInterface(&id, nullptr); }, VL_BADARGUMENT},
        {"joint pose", [&] { return mesh->GetJointTransform(&t, 9); }, 1},
        {"joint pose, negative", [&] { return mesh->GetJointTransform(&t, -1); }, 1},
        {"joint pose, null", [&] { return mesh->GetJointTransform(nullptr, 0); }, 1},
        {"joint bind", [&] { return mesh->GetJointBindTransform(&t, 9); }, 1},
        {"node, null", [&] { return mesh->GetNodeTransform("Root", nullptr); }, 4},
        {"channel weight", [&] { return int(mesh->GetChannelWeight(7)); }, 0},
        {"set weight", [&] { return mesh->SetChannelWeight(7, 1, 0); }, 1},
        {"set weight, no animation", [&] { return mesh->SetChannelWeight(2, 1, 0); }, 1},
        {"set speed", [&] { return mesh->SetChannelSpeed(7, 1, 0); }, 1},
        {"time", [&] { return mesh->GetChannelTime(7, &seconds); }, 1},
        {"time, no animation", [&] { return mesh->GetChannelTime(2, &seconds); }, 1},
        {"time, null", [&] { return mesh->GetChannelTime(0, nullptr); }, 1},
        {"set time", [&] { return mesh->SetChannelTime(7, 1); }, 1},
        {"set time, no animation", [&] { return mesh->SetChannelTime(2, 1); }, 1},
        {"loop", [&] { return mesh->SetChannelLoop(7, true); }, 1},
        {"active", [&] { return mesh->SetChannelActive(7, true); }, 1},
        {"transform", [&] { return mesh->GetChannelTransform(7) ? 0 : 1; }, 1},
        {"set transform", [&] { return mesh->SetChannelTransform(7, &t); }, 1},
        {"set transform, null", [&] { return mesh->SetChannelTransform(0, nullptr); }, 1},
        {"reset transform", [&] { return mesh->ResetChannelTransform(7); }, 1},
        {"duration", [&] { return mesh->GetAnimationDuration(5, &seconds); }, 1},
        {"duration, null", [&] { return mesh->GetAnimationDuration(0, nullptr); }, 1},
        {"channel root", [&] { return mesh->GetChannelRootTransform(&t, 7); }, 1},
        {"channel root, no animation", [&] { return mesh->GetChannelRootTransform(&t, 2); }, 1},
        {"channel root, null", [&] { return mesh->GetChannelRootTransform(nullptr, 0); }, 1},
        {"root, null", [&] { return mesh->GetRootTransform(nullptr); }, 1},
        {"finished", [&] { return int(mesh->IsChannelFinished(7)); }, 0},
        {"add event", [&] { return mesh->AddAnimationEvent({5, "x", 0, 0}); }, 1},
        {"remove event", [&] { return mesh->RemoveAnimationEvent(5, "x"); }, 1},
        {"remove all events", [&] { return mesh->RemoveAllAnimationEvents(5); }, 1},
        {"event count", [&] { return mesh->GetChannelEventCount(7); }, 0},
        {"event", [&] { return mesh->GetChannelEvent(7, 0, &e); }, 1},
        {"event, null", [&] { return mesh->GetChannelEvent(0, 0, nullptr); }, 1},
        {"remove animation", [&] { return mesh->RemoveAnimation(5); }, 1},
        {"animation info", [&] { return mesh->GetAnimationInfo(5, &info); }, 1},
        {"animation info, null", [&] { return mesh->GetAnimationInfo(0, nullptr); }, 1},
        {"remove blendshape", [&] { return mesh->RemoveBlendshape(5); }, 1},
        {"blendshape name", [&] { return int(mesh->GetBlendshapeName(5).size()); }, 0},
        {"find target, null", [&] { return mesh->FindBlendshapeTarget(nullptr, "Bulge"); }, 1},
        {"target names, null", [&] { return mesh->GetBlendshapeTargetNames(nullptr); }, 1},
    };
    for (const auto& c : calls) EXPECT_EQ(c.call(), c.refused) << c.what;

    // An event passed in the last update goes with its animation's events,
    // and with the animation.
    mesh->AddAnimationEvent({0, "step", 0.5f, 0});
    mesh->SetChannelTime(0, 0.49f);
    mesh->UpdateAnimation(0.02f);
    ASSERT_EQ(mesh->GetChannelEvent(0, 0, &e), 0);
    mesh->RemoveAllAnimationEvents(0);
    EXPECT_EQ(mesh->GetChannelEvent(0, 0, &e), 1);
    mesh->AddAnimationEvent({0, "step", 0.5f, 0});
    mesh->SetChannelTime(0, 0.49f);
    mesh->UpdateAnimation(0.02f);
    ASSERT_EQ(mesh->RemoveAnimation(0), 0);
    EXPECT_EQ(mesh->GetChannelEvent(0, 0, &e), 1);
}

TEST_F(Playback, WeightAndSpeedTransitions)
{
    IVLMesh* mesh = Playing(Hold(0), 0);
    EXPECT_EQ(mesh->SetChannelWeight(0, 0, 0), 0);
    EXPECT_EQ(mesh->SetChannelWeight(0, 1, 0.5f), 0);
    EXPECT_EQ(mesh->SetChannelSpeed(0, 2, 1.0f), 0);
    mesh->UpdateAnimation(0.25f);
    EXPECT_FLOAT_EQ(mesh->GetChannelWeight(0), 0.5f);
    mesh->UpdateAnimation(0.25f);
    EXPECT_FLOAT_EQ(mesh->GetChannelWeight(0), 1.0f);
    // The speed ramps from 0 to 2 over a second: 0.5 then 1 after these updates,
    // and the time moves by the speed of each update.
    float seconds = 0;
    mesh->GetChannelTime(0, &seconds);
    EXPECT_NEAR(seconds * 30, 0.25f * 30 * 0.5f + 0.25f * 30 * 1.0f, 1e-4f);

    EXPECT_EQ(mesh->SetChannelWeight(7, 1, 0), 1);
    EXPECT_EQ(mesh->GetChannelWeight(7), 0);
    EXPECT_EQ(mesh->SetChannelAnimation(0, 0), 0);
    mesh->UpdateAnimation(0.5f);
    mesh->GetChannelTime(0, &seconds);
    EXPECT_EQ(seconds, 0) << "a new animation starts at speed and weight 0";

    // A weight transition runs on after the channel's animation is removed.
    PutAnimation("second.vlanim", Hold(1));
    ASSERT_EQ(mesh->AddAnimation("second.vlanim"), 0);
    mesh->SetChannelAnimation(1, 1);
    mesh->SetChannelActive(1, true);
    EXPECT_EQ(mesh->SetChannelWeight(1, 1, 0.5f), 0);
    ASSERT_EQ(mesh->RemoveAnimation(1), 0);
    mesh->UpdateAnimation(0.25f);
    EXPECT_FLOAT_EQ(mesh->GetChannelWeight(1), 0.5f);
    mesh->UpdateAnimation(0.25f);
    EXPECT_FLOAT_EQ(mesh->GetChannelWeight(1), 1.0f);
}

TEST_F(Playback, ChannelsBlendByWeight)
{
    PutCube();
    PutAnimation("a0.vlanim", Hold(0));
    PutAnimation("a4.vlanim", Hold(4));
    IVLMesh* mesh = Make("cube.vlmesh");
    ASSERT_EQ(mesh->AddAnimation("a0.vlanim"), 0);
    ASSERT_EQ(mesh->AddAnimation("a4.vlanim"), 0);
    for (int c : {0, 1}) {
        mesh->SetChannelAnimation(c, c);
        mesh->SetChannelActive(c, c == 0);  // an inactive channel still counts by its weight
        mesh->SetChannelWeight(c, c == 0 ? 1.0f : 3.0f, 0);
    }
    mesh->UpdateAnimation(0.01f);
    VLTransform root;
    ASSERT_EQ(mesh->GetJointTransform(&root, 0), 0);
    EXPECT_FLOAT_EQ(root.translation.x, 3);
    VLTransform tip;
    mesh->GetJointTransform(&tip, 1);
    EXPECT_FLOAT_EQ(tip.translation.x, 3);
    EXPECT_FLOAT_EQ(tip.translation.y, 0.5f);
    // The joint box follows the pose.
    EXPECT_FLOAT_EQ(mesh->GetWorldBoundingBox()->minX, 3);

    // Channels keep their numbers when an animation goes.
    ASSERT_EQ(mesh->RemoveAnimation(0), 0);
    EXPECT_EQ(mesh->GetAnimationCount(), 1);
    float seconds = 0;
    EXPECT_EQ(mesh->GetChannelTime(1, &seconds), 1);
    EXPECT_EQ(mesh->GetChannelTime(0, &seconds), 0);

    // Frozen, nothing moves.
    mesh->SetFrozen(true);
    mesh->SetChannelSpeed(0, 1, 0);
    mesh->UpdateAnimation(0.5f);
    mesh->GetChannelTime(0, &seconds);
    EXPECT_EQ(seconds, 0);
}

// An animation the cache unloaded is read again when a channel plays it. A
// file changed since then takes its place only when it is whole and has the
// tracks the meshes bound; otherwise the animation keeps its tracks without
// their keys (the bind pose), its rate and its length.
TEST_F(Playback, AnAnimationFileChangedWhileInUseReplacesItOnlyWhenItFits)
{
    VLGenAnimation extra = Hold(5);
    extra.jointTracks.push_back(extra.jointTracks[0]);
    extra.jointTracks[1].joint = "Tip";
    std::vector<u8> damaged = vlgen::VLGenAnimationWriter::Write(Hold(5), 0x20000);
    damaged.resize(20);
    const struct {
        const char* what;
        std::vector<u8> file;
        float rootX;
        std::size_t refusals;
    } files[] = {
        {"cut short", damaged, 0, 0},
        {"another track", vlgen::VLGenAnimationWriter::Write(extra, 0x20000), 0, 1},
        {"the same track, another key", vlgen::VLGenAnimationWriter::Write(Hold(5), 0x20000), 5, 0},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.what);
        IVLMesh* mesh = Playing(Hold(2));
        mesh->UpdateAnimation(0.1f);
        VLTransform root;
        mesh->GetJointTransform(&root, 0);
        ASSERT_FLOAT_EQ(root.translation.x, 2);
        Put("anim" + std::to_string(files_) + ".vlanim", f.file);
        const std::size_t before = log.CountStarting("Animation file no longer fits the meshes that play it");
        resources->UnloadResourcesOfType(VL_RESOURCE_ANIMATION);
        mesh->UpdateAnimation(0.1f);
        EXPECT_EQ(log.CountStarting("Animation file no longer fits the meshes that play it") - before, f.refusals);
        mesh->GetJointTransform(&root, 0);
        EXPECT_FLOAT_EQ(root.translation.x, f.rootX);
        float seconds = 0;
        ASSERT_EQ(mesh->GetChannelTime(0, &seconds), 0);
        EXPECT_NEAR(seconds, 0.2f, 1e-5f);
    }
}

TEST_F(Playback, EventsPassOnceEachIncludingAcrossLoopWraps)
{
    struct Case {
        const char* what;
        float from;  // seconds
        float dt;
        float weight;
        std::vector<std::string> passed;
        std::vector<std::string> next;  // in a second update of the same dt
        float speed = 1;
    };
    const Case cases[] = {
        {"between 0.49 and 0.51 s", 0.49f, 0.02f, 1, {"step"}, {}},
        {"not at weight 0", 0.49f, 0.02f, 0, {}, {}},
        {"across the loop's wrap", 29.5f / 30, 0.1f, 1, {"start"}, {}},
        {"a near-whole loop in one update", 0.4f, 0.9f, 1, {"start", "step"}, {"start", "step"}},
        // Played backwards, an update passes the events between its new and its old time.
        {"backwards between 0.51 and 0.49 s", 0.51f, 0.02f, 1, {"step"}, {}, -1},
        {"backwards across the start's wrap", 0.1f, 0.2f, 1, {"start"}, {}, -1},
    };
    for (const Case& c : cases) {
        IVLMesh* mesh = Playing(Hold(0), c.speed);
        EXPECT_EQ(mesh->AddAnimationEvent({0, "start", 0.05f, 7}), 0);
        EXPECT_EQ(mesh->AddAnimationEvent({0, "step", 0.3f, 0}), 0);
        EXPECT_EQ(mesh->AddAnimationEvent({0, "step", 0.5f, 0}), 0) << "replaced by name";
        mesh->SetChannelWeight(0, c.weight, 0);
        mesh->SetChannelTime(0, c.from);
        mesh->UpdateAnimation(c.dt);
        EXPECT_EQ(Events(mesh, 0), c.passed) << c.what;
        mesh->UpdateAnimation(c.dt);
        EXPECT_EQ(Events(mesh, 0), c.next) << c.what << ", second update";
    }
    IVLMesh* mesh = meshes.back();
    VLAnimationEvent e;
    EXPECT_EQ(mesh->GetChannelEvent(0, 5, &e), 1);
    EXPECT_EQ(mesh->GetChannelEvent(3, 0, &e), 1);
    mesh->RemoveAnimationEvent(0, "step");
    mesh->SetChannelTime(0, 0.49f);
    mesh->UpdateAnimation(0.02f);
    EXPECT_TRUE(Events(mesh, 0).empty());
}

TEST_F(Playback, AnEventAtTheStartOfALoopingAnimationPassesAtEveryWrap)
{
    VLGenAnimation half = Hold(0);
    half.length = 15;
    IVLMesh* mesh = Playing(half);
    EXPECT_EQ(mesh->AddAnimationEvent({0, "zero", 0.0f, 7}), 0);
    // Updates of 3.75 frames: every fourth ends a pass exactly, eight passes in four seconds.
    int passed = 0;
    for (int update = 0; update < 32; ++update) {
        mesh->UpdateAnimation(0.125f);
        passed += int(Events(mesh, 0).size());
    }
    EXPECT_EQ(passed, 8);
}

TEST_F(Playback, RootMotion)
{
    // Stored root motion, 10 along x and a quarter turn, spread over the animation.
    VLGenAnimation moving = Hold(0);
    moving.rootTranslation[0] = 10;
    moving.rootRotation[1] = std::sin(VL_PI / 4);
    moving.rootRotation[3] = std::cos(VL_PI / 4);
    moving.rootFlags = 1 | 2;
    IVLMesh* mesh = Playing(moving, 0);
    mesh->SetChannelTime(0, 0.5f);
    mesh->UpdateAnimation(0);
    VLTransform root;
    ASSERT_EQ(mesh->GetRootTransform(&root), 0);
    EXPECT_NEAR(root.translation.x, 5, 1e-5f);
    EXPECT_NEAR(root.rotation.y, std::sin(VL_PI / 8), 1e-5f);
    EXPECT_NEAR(root.rotation.w, std::cos(VL_PI / 8), 1e-5f);

    // A root that slides by its track: the channel's motion is what the
    // track moved since frame 0, whatever the channel's own transform.
    VLGenAnimation sliding;
    VLGenAnimation::JointTrack track;
    track.joint = "Root";
    track.translationFrames = {0, 15};
    track.translations = {{0, 0, 0}, {3, 0, 0}};
    sliding.jointTracks.push_back(track);
    mesh = Playing(sliding, 0);
    VLTransform placed;
    placed.translation = {10, 0, 0};
    mesh->SetChannelTransform(0, &placed);
    mesh->SetChannelTime(0, 0.5f);
    mesh->UpdateAnimation(0);
    VLTransform pose, motion;
    mesh->GetJointTransform(&pose, 0);
    EXPECT_NEAR(pose.translation.x, 13, 1e-5f);
    ASSERT_EQ(mesh->GetChannelRootTransform(&motion, 0), 0);
    EXPECT_NEAR(motion.translation.x, 3, 1e-5f);

    // Re-basing on a channel moves every channel by its inverse.
    mesh->SetChannelAnimation(1, 0);
    VLTransform further;
    further.translation = {15, 0, 0};
    mesh->SetChannelTransform(1, &further);
    ASSERT_EQ(mesh->ResetChannelTransform(0), 0);
    EXPECT_FLOAT_EQ(mesh->GetChannelTransform(0)->translation.x, 0);
    EXPECT_FLOAT_EQ(mesh->GetChannelTransform(1)->translation.x, 5);
    EXPECT_EQ(mesh->GetChannelTransform(2), nullptr);
}

TEST_F(Playback, BlendshapeOffsetsWithAndWithoutJoints)
{
    struct Case {
        const char* what;
        std::vector<float> weights;
        std::vector<u32> frames;
        float atFrame;
        float lift;  // of the top, the target lifting it by 0.25 at weight 1
    };
    const Case cases[] = {
        {"halfway between keys", {0, 1}, {0, 10}, 5, 0.125f},
        {"at the last key", {0, 1}, {0, 10}, 20, 0.25f},
        {"one key holds", {0.75f}, {0}, 12, 0.1875f},
        {"no keys give nothing", {}, {}, 3, 0},
    };
    for (const Case& c : cases) {
        Put("morph.vlmesh", vlgen::VLGenMeshWriter::WriteFlat(MorphingCube(true)));
        PutBlendshape("bulge.vlblend", VLGenSamples::BulgeBlendshape());
        VLGenAnimation a = Hold(0);
        a.blendTracks.push_back({"Bulge", c.weights, c.frames});
        const std::string path = std::string("bulge") + std::to_string(&c - cases) + ".vlanim";
        PutAnimation(path, a);
        IVLMesh* mesh = Make("morph.vlmesh");
        ASSERT_EQ(mesh->AddBlendshape("bulge.vlblend"), 0);
        ASSERT_EQ(mesh->AddAnimation(path), 0);
        mesh->SetChannelAnimation(0, 0);
        mesh->SetChannelActive(0, true);
        mesh->SetChannelWeight(0, 0.5f, 0);  // does not scale the track
        mesh->SetChannelTime(0, c.atFrame / 30);
        mesh->UpdateAnimation(0);
        for (float y : TopHeights(mesh)) EXPECT_NEAR(y, 1 + c.lift, 1e-5f) << c.what;
    }

    // Without joints the weights set by hand move the load-time copy, and
    // each update starts again from the stored vertices.
    Put("flat.vlmesh", vlgen::VLGenMeshWriter::WriteFlat(MorphingCube(false)));
    IVLMesh* mesh = Make("flat.vlmesh");
    ASSERT_EQ(mesh->AddBlendshape("bulge.vlblend"), 0);
    VLBlendshapeTargetRef target;
    mesh->FindBlendshapeTarget(&target, "BULGE");
    EXPECT_EQ(target.blendshape, 0);
    EXPECT_EQ(target.target, 0);
    std::vector<std::string> names;
    mesh->GetBlendshapeTargetNames(&names);
    EXPECT_EQ(names, std::vector<std::string>{"Bulge"});
    for (float weight : {1.0f, 0.5f}) {
        ASSERT_EQ(mesh->SetBlendshapeWeight(target, weight), 0);
        mesh->UpdateAnimation(0.1f);
        const std::vector<float> heights = TopHeights(mesh);
        ASSERT_EQ(heights.size(), 4u);
        for (float y : heights) EXPECT_NEAR(y, 1 + 0.25f * weight, 1e-6f) << weight;
    }
    // Weight 0: the subset is drawn as stored again.
    mesh->SetBlendshapeWeight(target, 0);
    mesh->UpdateAnimation(0.1f);
    for (float y : TopHeights(mesh)) EXPECT_EQ(y, 1);
    // Hand-set weights reach 256 blendshapes of 4,096 targets: a far index
    // would make the mesh allocate a table that large.
    const struct {
        VLBlendshapeTargetRef target;
        int result;
    } refs[] = {{{-1, 0}, 1}, {{0, -1}, 1}, {{1 << 20, 0}, 1}, {{256, 0}, 1}, {{0, 4096}, 1}, {{255, 4095}, 0}};
    for (const auto& r : refs)
        EXPECT_EQ(mesh->SetBlendshapeWeight(r.target, 1), r.result) << r.target.blendshape << ", " << r.target.target;
    // So a mesh takes 256 blendshapes, each of which can take its weights.
    for (int b = 1; b < 256; ++b) ASSERT_EQ(mesh->AddBlendshape("bulge.vlblend"), 0) << b;
    EXPECT_EQ(mesh->AddBlendshape("bulge.vlblend"), 1);
    EXPECT_EQ(mesh->GetBlendshapeCount(), 256);
}

// A target is refused as a whole when its subset is missing or one of its
// vertices lies past the subset's end, wherever that vertex stands in its list.
TEST_F(Playback, TargetsThatDoNotFitTheMeshAreRefused)
{
    struct Case {
        const char* what;
        const char* subset;
        std::vector<u16> indices;
    };
    const Case cases[] = {
        {"last index past the end, then a good one", "CubeShape", {65535, 0}},
        {"good, then one just past the end", "CubeShape", {20, 24}},
        {"a subset the mesh lacks", "Elsewhere", {0, 1}},
    };
    for (const Case& c : cases) {
        const std::string path = "misfit" + std::to_string(&c - cases) + ".vlblend";
        vlgen::VLGenBlendshape b = VLGenSamples::BulgeBlendshape();
        b.targets[0].subset = c.subset;
        b.targets[0].indices = c.indices;
        b.targets[0].deltas.assign(c.indices.size(), {0, 0.25f, 0, 0, 0, 0});
        PutBlendshape(path, b);
        Put("flat.vlmesh", vlgen::VLGenMeshWriter::WriteFlat(MorphingCube(false)));
        IVLMesh* mesh = Make("flat.vlmesh");
        ASSERT_EQ(mesh->AddBlendshape(path), 0) << c.what;
        EXPECT_TRUE(log.Has("Blendshape target Bulge does not fit mesh flat.vlmesh (" + path + ")")) << c.what;
        ASSERT_EQ(mesh->SetBlendshapeWeight({0, 0}, 1), 0);
        mesh->UpdateAnimation(0.1f);
        for (float y : TopHeights(mesh)) EXPECT_EQ(y, 1) << c.what;
    }
}

// The committed sample project's bending cube: every track of its animation
// finds its joint or blendshape, so the program warns of none at each run.
TEST_F(Playback, TheSampleCubeTakesItsAnimationWithoutWarnings)
{
    const std::string folder = std::string(VELMORA_SOURCE_DIR) + "/samples/project/meshes/";
    for (const char* name : {"shadowed.vlmesh", "bend.vlanim"}) {
        std::ifstream in(folder + name, std::ios::binary);
        ASSERT_TRUE(in) << name;
        files.files[name] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    IVLMesh* mesh = Make("shadowed.vlmesh");
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->AddAnimation("bend.vlanim"), 0);
    for (const vlxtest::RecordingLog::Line& line : log.lines) EXPECT_NE(line.level, VL_LOG_WARN) << line.text;
}

TEST_F(Playback, UnboundTracksAreLogged)
{
    PutCube();
    VLGenAnimation a = VLGenSamples::BendAnimation();
    a.jointTracks[0].joint = "Elbow";
    PutAnimation("bend.vlanim", a);
    IVLMesh* mesh = Make("cube.vlmesh");
    ASSERT_EQ(mesh->AddAnimation("bend.vlanim"), 0);
    EXPECT_TRUE(log.Has("Animation joint Elbow not found in mesh cube.vlmesh"));
    EXPECT_TRUE(log.Has("Blendshape not found (Bulge) referred in animation bend.vlanim"));
    EXPECT_NE(mesh->AddAnimation("absent.vlanim"), 0);
    EXPECT_EQ(mesh->GetAnimationCount(), 1);
    VLAnimationInfo info;
    ASSERT_EQ(mesh->GetAnimationInfo(0, &info), 0);
    EXPECT_EQ(info.name, "bend");
    EXPECT_FLOAT_EQ(info.duration, 1);
}

TEST(SlerpQuaternion, EndsAndOppositeRotations)
{
    const VLQuaternion a{0, 0, 0, 1}, b{0, std::sin(0.5f), 0, std::cos(0.5f)};
    const VLQuaternion start = SlerpQuaternion(a, b, 0), end = SlerpQuaternion(a, b, 1);
    EXPECT_FLOAT_EQ(start.w, 1);
    EXPECT_FLOAT_EQ(end.y, b.y);
    const VLQuaternion half = SlerpQuaternion(a, b, 0.5f);
    EXPECT_NEAR(half.y, std::sin(0.25f), 1e-6f);
    // -b is the same rotation: the blend takes the short way.
    const VLQuaternion flipped = SlerpQuaternion(a, {-b.x, -b.y, -b.z, -b.w}, 0.5f);
    EXPECT_NEAR(flipped.y, std::sin(0.25f), 1e-6f);
    // Opposite rotations blend through a perpendicular one of unit length.
    const VLQuaternion opposite = SlerpQuaternion(a, {0, 0, 0, -1}, 0.25f);
    const float length = std::sqrt(opposite.x * opposite.x + opposite.y * opposite.y + opposite.z * opposite.z +
                                   opposite.w * opposite.w);
    EXPECT_NEAR(length, 1, 1e-6f);
}

} // namespace
