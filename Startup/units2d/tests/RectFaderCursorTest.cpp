// Rects fill their rectangle unscaled; faders run their colour over the
// period and raise "OnFaderStart" and "OnFaderEnd" in order; the cursor
// keeps its hotspot under the mouse.
#include <cmath>
#include <cstdio>
#include "Scene2DFixture.h"
#include "units2d/VLUnitFader.h"
#include "units2d/VLUnitMouseCursor.h"
#include "units2d/VLUnitRect.h"
#include "units2d/VLUnitRenderTarget.h"

namespace {

using namespace vlxtest;
using vlx::s32;
using vlx::u32;

class RectFaderCursorTest : public Scene2DFixture {
protected:
    // A fader of the colours and period, enabled, with a recorded script.
    vlx::VLUnitFader* Fader(const std::string& name, u32 from, u32 to, const std::string& period, bool autoplay)
    {
        // The unit is built before its attributes are set, so every Set below goes through the
        // attribute path rather than a constructor argument.
        auto* fader = MakeOf<vlx::VLUnitFader>("Fader", name);
        Set(fader, "Color", Hex(from));
        Set(fader, "ColorEnd", Hex(to));
        Set(fader, "Period", period);
        Set(fader, "Autoplay", autoplay ? "true" : "false");
        // The script is recorded before SetEnabled so that the enabling events land in
        // scripts.calls; the end-and-start test reads "F:OnInit", "F:OnEnable", "F:OnFaderStart"
        // as the last three calls.
        Script(fader);
        fader->SetEnabled(true);
        return fader;
    }
    // Formats a colour as eight lowercase hex digits, e.g. 0xFF000000 gives "ff000000", the text
    // the Color and ColorEnd attributes take.
    static std::string Hex(u32 v)
    {
        char text[16];
        // The 16-byte buffer holds the eight digits and the terminator with room to spare.
        std::snprintf(text, sizeof text, "%08x", v);
        return text;
    }
};

TEST_F(RectFaderCursorTest, ARectIsInvisibleAtFirstAndDrawsItsUnscaledRectangle)
{
    auto* rect = MakeOf<vlx::VLUnitRect>("Rect", "rect");
    // A new rect lacks UNIT_VISIBLE, so the first Frame below draws nothing even though it has a
    // size and a colour.
    EXPECT_FALSE(rect->GetFlags() & vlx::UNIT_VISIBLE);
    EXPECT_EQ(rect->GetDimension()[0], 80);
    EXPECT_EQ(rect->DrawnColor(), 0x80800000u);
    EXPECT_EQ(Frame(), std::vector<std::string>{});

    rect->SetFlags(rect->GetFlags() | vlx::UNIT_VISIBLE);
    const s32 position[2] = {10, 20};
    rect->SetPosition(position);
    const float scale[2] = {2.0f, 2.0f};
    graphic.SetScale2D(scale);
    // The 2D scale of 2 is ignored: the rectangle spans 10+80 by 20+60, i.e. 10,20 to 90,80,
    // exactly the default 80 x 60 size moved to the position.
    EXPECT_EQ(Frame(), std::vector<std::string>{"DrawRect2D 10,20,90,80"});
    // A rect whose drawn colour has no alpha is not drawn at all.
    rect->SetColor(0x00FFFFFFu);
    EXPECT_EQ(Frame(), std::vector<std::string>{});
}

// A sprite drawn into a render target leaves that target current; the rect
// after it still lands on the screen.
TEST_F(RectFaderCursorTest, ARectDrawsOnTheScreenWhateverTargetTheUnitBeforeLeft)
{
    auto* target = MakeOf<vlx::VLUnitRenderTarget>("RenderTarget", "target");
    const s32 size[2] = {16, 16};
    target->SetDimension(size);
    Set(target, "Active", "true");
    target->SetEnabled(true);
    vlx::VLUnitSprite* sprite = MakeSprite("sprite");
    const std::string image = WriteImage("s.tga", Filled(4, 4, 0xFFFFFFFFu));
    sprite->SetImages(&image);
    Set(sprite, "RenderTarget", std::to_string(target->GetIndex()));
    auto* rect = MakeOf<vlx::VLUnitRect>("Rect", "rect");

    sprite->Draw();
    ASSERT_NE(graphic.GetRenderTarget(), nullptr);
    // Only the calls made by the rect's Draw are compared, so those the sprite made are dropped
    // here.
    device.calls.clear();
    rect->Draw();
    EXPECT_EQ(graphic.GetRenderTarget(), nullptr);
    // The rect first unbinds the target the sprite left current, then draws at its default 0,0 to
    // 80,60.
    EXPECT_EQ(device.calls, (std::vector<std::string>{"SetRenderTarget null", "DrawRect2D 0,0,80,60"}));
}

TEST_F(RectFaderCursorTest, AFaderIsAFullScreenDisabledRectThatIsNeverPicked)
{
    auto* fader = MakeOf<vlx::VLUnitFader>("Fader", "fader");
    // A fader starts disabled and inactive yet visible, covering the full 800 x 600 with a 0.5
    // second period.
    EXPECT_FALSE(fader->IsEnabled());
    EXPECT_FALSE(fader->IsActive());
    EXPECT_TRUE(fader->GetFlags() & vlx::UNIT_VISIBLE);
    EXPECT_EQ(fader->GetDimension()[0], 800);
    EXPECT_EQ(fader->GetDimension()[1], 600);
    EXPECT_FLOAT_EQ(fader->GetPeriod(), 0.5f);
    fader->SetEnabled(true);
    const int point[2] = {5, 5};
    // Even once enabled, a point inside it is not picked.
    EXPECT_FALSE(fader->Pick(point, nullptr, nullptr));
}

TEST_F(RectFaderCursorTest, FaderColoursFollowTheCurve)
{
    // Each row fades one unit and checks the colour after every step; steps add up. For "every
    // channel", 0.5 of a 2 second period is a quarter, so alpha runs 255 - 127/4 = 223.25 to 0xDF
    // and red 32 + 160/4 = 72 to 0x48.
    const struct {
        const char* name;
        u32 from, to;
        const char* period;
        bool fadeOut;
        std::vector<float> steps;
        std::vector<u32> colours;
    } rows[] = {
        {"black to clear", 0xFF000000u, 0u, "1", false, {0.25f, 0.25f, 0.5f, 0.5f},
         {0xBF000000u, 0x7F000000u, 0u, 0u}},
        {"fade out runs back", 0xFF000000u, 0u, "1", true, {0.25f, 0.75f}, {0x3F000000u, 0xFF000000u}},
        {"every channel", 0xFF204060u, 0x80C0A0E0u, "2", false, {0.5f, 1.5f}, {0xDF485880u, 0x80C0A0E0u}},
        {"a long frame stops at the end colour", 0xFFFFFFFFu, 0xFF000000u, "0.5", false, {3.0f}, {0xFF000000u}},
        {"period 0 ends at once", 0xFF000000u, 0xFF00FF00u, "0", false, {0.01f}, {0xFF00FF00u}},
        // The weighted sum would truncate 0.3 x 15 / 0.3 to 14.
        {"the end is the end colour itself", 0xFF000000u, 0x0F0F0F0Fu, "0.3", false, {0.5f}, {0x0F0F0F0Fu}},
        {"fading out ends on the colour itself", 0x0F0F0F0Fu, 0xFF000000u, "0.3", true, {0.5f}, {0x0F0F0F0Fu}},
        // Weights near the float range, or no end to weigh by.
        {"a period near the float range", 0xFF000000u, 0x00FFFFFFu, "1e38", false, {1.0f}, {0xFF000000u}},
        {"the same fading out", 0xFF000000u, 0x00FFFFFFu, "3.4e38", true, {1.0f}, {0x00FFFFFFu}},
        {"an infinite period holds the first colour", 0xFF000000u, 0x00FFFFFFu, "1e39", false, {1.0f, 1e30f},
         {0xFF000000u, 0xFF000000u}},
        {"the same fading out", 0xFF000000u, 0x00FFFFFFu, "1e39", true, {1.0f}, {0x00FFFFFFu}},
        {"a period that is not a number holds it too", 0xFF000000u, 0x00FFFFFFu, "nan", false, {1.0f},
         {0xFF000000u}},
        {"a period of minus infinity ends at once", 0xFF000000u, 0x00FFFFFFu, "-1e39", false, {0.01f},
         {0x00FFFFFFu}},
    };
    for (const auto& row : rows) {
        // Each row builds a fresh fader named after the row, so a failure names its row.
        SCOPED_TRACE(row.name);
        auto* fader = MakeOf<vlx::VLUnitFader>("Fader", row.name);
        Set(fader, "FadeOut", row.fadeOut ? "true" : "false");
        Set(fader, "Color", Hex(row.from));
        Set(fader, "ColorEnd", Hex(row.to));
        // Past the float range a text gives an infinity; a script alone gives not a number.
        if (std::string(row.period) == "nan") fader->SetPeriod(std::nanf(""));
        else Set(fader, "Period", row.period);
        Set(fader, "Autoplay", "true");
        fader->SetEnabled(true);
        // Fading out starts from the end colour.
        EXPECT_EQ(fader->DrawnColor(), row.fadeOut ? row.to : row.from);
        for (std::size_t i = 0; i < row.steps.size(); ++i) {
            // Steps accumulate: in the first row 0.25 + 0.25 = 0.5 of a 1 second period leaves
            // alpha 127.5, truncated to 0x7F.
            factory->Update(row.steps[i]);
            EXPECT_EQ(fader->DrawnColor(), row.colours[i]) << i;
        }
        // The finished row's fader is disabled, so the next row's updates run with only that row's
        // fader enabled.
        fader->SetEnabled(false);
    }
}

TEST_F(RectFaderCursorTest, TheEndIsRaisedOneUpdateLaterOnceOnTheNotifiedUnit)
{
    auto* fader = Fader("F", 0xFF000000u, 0u, "1", true);
    // The start follows the unit's own enabling events.
    ASSERT_GE(scripts.calls.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(scripts.calls.end() - 3, scripts.calls.end()),
              (std::vector<std::string>{"F:OnInit", "F:OnEnable", "F:OnFaderStart"}));
    // Two half-second updates fill the 1 second period exactly; the colour is already the end
    // colour, but the end is not yet raised.
    factory->Update(0.5f);
    factory->Update(0.5f);
    EXPECT_EQ(fader->DrawnColor(), 0u);
    EXPECT_TRUE(scripts.Of("OnFaderEnd").empty());
    EXPECT_FALSE(fader->IsFinished());
    // The end is raised on the update after the one that reached it, and the fader counts as
    // finished only then.
    factory->Update(0.1f);
    EXPECT_EQ(scripts.Of("OnFaderEnd"), std::vector<std::string>{"F"});
    EXPECT_TRUE(fader->IsFinished());
    // A further update raises nothing more: the end is raised once per run.
    factory->Update(0.1f);
    EXPECT_EQ(scripts.Of("OnFaderEnd").size(), 1u);

    // "Start" runs a finished fade again, now telling another unit.
    vlx::VLUnit* listener = MakeUnit(unitClass, "N");
    Script(listener);
    lua_State* L = ScriptFor(fader);
    // The listener is passed to the script as the global n, the argument Start takes to name the
    // unit to notify.
    lua.PushUnit(L, listener->GetIndex());
    lua_setglobal(L, "n");
    // An empty result means the script ran without error.
    EXPECT_EQ(Run(L, "u.Start(n)"), "");
    EXPECT_FALSE(fader->IsFinished());
    EXPECT_EQ(fader->Elapsed(), 0.0f);
    // Three half-second updates: two reach the end of the 1 second period and the third raises the
    // end, this time on N.
    for (int i = 0; i < 3; ++i) factory->Update(0.5f);
    EXPECT_EQ(scripts.Of("OnFaderEnd"), (std::vector<std::string>{"F", "N"}));
}

TEST_F(RectFaderCursorTest, WithoutAutoplayTheFadeWaitsForStartAndEnablingRestartsIt)
{
    auto* fader = Fader("F", 0xFF000000u, 0u, "1", false);
    // Without autoplay, time passes but the colour stays at the first colour until Start.
    factory->Update(0.5f);
    EXPECT_EQ(fader->DrawnColor(), 0xFF000000u);
    fader->Start();
    factory->Update(0.5f);
    // Half of the 1 second period after Start, alpha 255 becomes 127.5, truncated to 0x7F.
    EXPECT_EQ(fader->DrawnColor(), 0x7F000000u);
    // Re-enabling resets the fade and raises the start again.
    fader->SetEnabled(false);
    fader->SetEnabled(true);
    // One start was raised at the first enabling and one at this re-enabling.
    EXPECT_EQ(scripts.Of("OnFaderStart"), (std::vector<std::string>{"F", "F"}));
    EXPECT_FALSE(fader->IsStarted());
    EXPECT_EQ(fader->Elapsed(), 0.0f);
    // A changed FadeOut resets too; the plain setter does not.
    fader->Start();
    factory->Update(0.25f);
    fader->SetFadeOut(true);
    // The plain setter changes the direction but keeps the fade running.
    EXPECT_TRUE(fader->IsStarted());
    // Setting it back first makes the next attribute write a real change, which is what resets.
    fader->SetFadeOut(false);
    Set(fader, "FadeOut", "true");
    EXPECT_FALSE(fader->IsStarted());
    // After the reset the fader shows the end colour, 0, since fading out starts from it.
    EXPECT_EQ(fader->DrawnColor(), 0u);
}

TEST_F(RectFaderCursorTest, DisablingTheParentDisablesTheFaderItself)
{
    vlx::VLUnit* parent = MakeUnit(unitClass, "P");
    auto* fader = Fader("F", 0xFF000000u, 0u, "1", true);
    SetParent(fader, parent);
    ASSERT_TRUE(fader->IsActive());
    parent->SetEnabled(false);
    // Disabling the parent clears the fader's own enabled flag, not just its activity.
    EXPECT_FALSE(fader->IsEnabled());
    parent->SetEnabled(true);
    // So re-enabling the parent does not bring the fader back.
    EXPECT_FALSE(fader->IsActive());
}

TEST_F(RectFaderCursorTest, AFaderEndHandlerMayCloseTheFader)
{
    // A period of 0 ends on the first update; the end is raised on the second.
    auto* fader = Fader("F", 0xFF000000u, 0u, "0", true);
    const int index = fader->GetIndex();
    scripts.onCall = [&](vlx::VLUnit* unit, const std::string& name) {
        if (name == "OnFaderEnd") CloseLikeScript(unit);
    };
    factory->Update(0.1f);
    // The handler closes the fader during this update's end event.
    factory->Update(0.1f);
    // The unit is gone once the update that raised the event completes.
    EXPECT_EQ(factory->GetUnitObject(index), nullptr);
    factory->Update(0.1f);
    // The third update finds no fader, so the end was raised only once.
    EXPECT_EQ(scripts.Of("OnFaderEnd").size(), 1u);
}

TEST_F(RectFaderCursorTest, TheCursorKeepsItsHotspotUnderTheMouse)
{
    auto* cursor = MakeOf<vlx::VLUnitMouseCursor>("Cursor", "cursor");
    EXPECT_EQ(cursor->GetRenderList(), 4);
    const struct {
        float scale;
        const char* hotspot;
        int mouse;
        s32 expected;
    } rows[] = {{1.0f, "0", 100, 100}, {1.0f, "10", 100, 90}, {2.0f, "16", 100, 92}, {2.0f, "3", 50, 48}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.scale);
        const float scale[2] = {row.scale, row.scale};
        graphic.SetScale2D(scale);
        Set(cursor, "Hotspot~X~Y", row.hotspot);
        unsigned bits = vlx::VLUnitMouseCursor::kMouseMove | 1u;
        cursor->OnInput(&bits, row.mouse, row.mouse);
        // The cursor leaves the input bits as they were.
        EXPECT_EQ(bits, vlx::VLUnitMouseCursor::kMouseMove | 1u);
        EXPECT_EQ(cursor->GetPosition()[0], row.expected);
        // The absolute position matches the local one in every row.
        EXPECT_EQ(cursor->AbsolutePosition()[0], row.expected);
    }
    // A new hotspot moves the cursor so that the old point stays under the mouse.
    const float one[2] = {1.0f, 1.0f};
    graphic.SetScale2D(one);
    Set(cursor, "Hotspot~X~Y", "0");
    unsigned move = vlx::VLUnitMouseCursor::kMouseMove;
    cursor->OnInput(&move, 100, 100);
    Set(cursor, "Hotspot~X~Y", "10");
    // Moving the hotspot from 0 to 10 shifts the cursor from 100 to 90, so the point at 100 stays
    // under the mouse.
    EXPECT_EQ(cursor->GetPosition()[0], 90);
    // Clicks alone do not move it.
    unsigned click = 1;
    // The bits lack kMouseMove, so the click at 300 leaves the cursor at 90.
    cursor->OnInput(&click, 300, 300);
    EXPECT_EQ(cursor->GetPosition()[0], 90);
}

} // namespace
