// SetAnimation events on a real mesh unit, which reads the generated cube and
// its animations through the 3D module's own objects.
#include "IVLCutsceneEvent.h"
#include "VLCutscene.h"
#include "units3d/tests/MeshUnitFixture.h"
#include "vlx/IVLModuleExt.h"
#include "vlx/VLModuleCreateInfo.h"

// The module is made here without CutsceneFixture, so its exports are declared again.
extern "C" vlx::IVLModuleExt* DllCreateModule(const vlx::VLModuleCreateInfo* info);
extern "C" int DllCloseModule();

class MeshAnimationEventTest : public vlxtest::MeshUnitFixture {
protected:
    void SetUp() override
    {
        MeshUnitFixture::SetUp();
        core.Add(factory);
        const vlx::VLModuleCreateInfo info{&core, nullptr};
        vlx::IVLModuleExt* module = DllCreateModule(&info);
        ASSERT_NE(module, nullptr);
        // Only stage 3 is run, unlike CutsceneFixture, which runs stages 0 to 3.
        ASSERT_EQ(module->Init(3), 0);
    }
    void TearDown() override
    {
        MeshUnitFixture::TearDown();
        // The module is closed only after the mesh fixture has torn down its units.
        DllCloseModule();
    }

    // Fills parameters by index: 0 the start time, 4 the target unit, 5 the animation name, 6 the
    // loop count. One value is reused, so its type stays TIME throughout.
    vlx::IVLCutsceneEvent* AddAnimation(vlx::IVLCutscene* timeline, float start, vlx::IVLUnit* mesh,
                                        const std::string& animation, vlx::u32 loops)
    {
        if (timeline->GetTrackCount() == 0) timeline->AddTrack();
        // Class 6 is SET_ANIMATION in the built-in order of kinds.
        vlx::IVLCutsceneEvent* event = timeline->GetEvent(0, timeline->AddEvent(0, 6));
        vlx::VLCutsceneParamValue v;
        v.type = vlx::CUTSCENE_PARAM_TIME;
        v.number = start;
        event->SetParam(0, &v);
        v.integer = mesh->GetIndex();
        event->SetParam(4, &v);
        v.text = animation.c_str();
        event->SetParam(5, &v);
        v.unsignedValue = loops;
        v.expression = "";
        event->SetParam(6, &v);
        return event;
    }
};

TEST_F(MeshAnimationEventTest, TheEventStartsTheNamedAnimationOnChannelZeroAndLogsUnknownNames)
{
    vlx::VLUnitMesh* mesh = MakeMesh("M", {"bend.vlanim", "wave.vlanim"});
    std::string wave;
    mesh->GetAnimationName(&wave, 1);
    ASSERT_FALSE(wave.empty());
    vlx::VLUnit* unit = Make<vlx::VLUnit>(ClassIndex("Timeline"), "T");
    auto* timeline = dynamic_cast<vlx::VLCutscene*>(unit->GetExternal());
    AddAnimation(timeline, 0.5f, mesh, wave, 2);
    AddAnimation(timeline, 1.0f, mesh, "nope", 0);
    // Enabling rewinds the clock to 0 before the first frame.
    timeline->OnEnabledChanged(true);

    // At 0.25 the first event (0.5) has not been reached, so channel 0 has no animation (-1).
    Frame(0.25f);
    EXPECT_EQ(mesh->GetChannelAnimation(0), -1);
    // At 0.75 the first event has run and channel 0 plays "wave", the mesh's animation 1.
    Frame(0.5f);
    EXPECT_EQ(mesh->GetChannelAnimation(0), 1);
    // Cleared so that the count below sees only the next frame's lines.
    log.lines.clear();
    // At 1.25 the event at 1.0 runs, logs the unknown name once and leaves channel 0 on "wave".
    Frame(0.5f);
    EXPECT_EQ(log.Count("Event SetAnimation(M): nope is an unknown animation name"), 1);
    EXPECT_EQ(mesh->GetChannelAnimation(0), 1);
}
