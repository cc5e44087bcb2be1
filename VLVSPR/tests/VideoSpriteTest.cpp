/*
 * Checks the video-sprite file format on its own and then "VideoSprite" units built through the
 * fixture. The first two tests pin the writer's byte layout and the reader's run-length decoder.
 * The unit tests move time with PostUpdate, set attributes, or run scripts. They then read which
 * frame the recording texture shows, how many frames were decoded, and which script events were
 * heard. The last tests have scripts stop or close the unit from inside its own events, to check
 * that one end is raised and that the object is left alone afterwards.
 */
#include <gtest/gtest.h>
#include <functional>
#include "VLVsprReader.h"
#include "VideoSpriteFixture.h"
#include "vlx/IVLUnitSpriteExternal.h"

namespace vsprtest {

using namespace vlx;
using vlxtools::VsprWriter;

TEST(VsprWriterTest, WritesTheLayoutByteForByte)
{
    VsprWriter w;
    w.framesPerSecond = 15;
    w.keyInterval = 2;
    w.width = 3;
    w.height = 1;
    w.xOffset = -2;
    w.yOffset = 5;
    w.palette[1] = 0xAABBCCDD;
    w.frames = {{7, 7, 7}, {8, 9, 7}};
    // 40-byte header, each number 32-bit little-endian: magic, version 0x10000 as 0,0,1,0, frame
    // count 2, fps 15, key interval 2, width 3, height 1, xOffset -2 as 0xFFFFFFFE, yOffset 5,
    // then four zero bytes.
    std::vector<u8> expected = {'V', 'S', 'P', 'R', 0, 0, 1, 0, 2, 0, 0, 0, 15, 0, 0, 0, 2, 0, 0, 0,
                                3, 0, 0, 0, 1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 5, 0, 0, 0, 0, 0, 0, 0};
    std::vector<u8> palette(1024, 0);
    // 256 colours of 4 bytes each; entry 1 sits at bytes 4..7, low byte first, so 0xAABBCCDD is
    // written DD CC BB AA.
    palette[4] = 0xDD, palette[5] = 0xCC, palette[6] = 0xBB, palette[7] = 0xAA;
    expected.insert(expected.end(), palette.begin(), palette.end());
    // The first frame begins after header, palette and table: 40 + 1024 + 8 = 1072 (0x430). Its
    // record is 8 head bytes plus 2 code bytes, so the second begins at 1082 (0x43A).
    const std::vector<u8> table = {0x30, 0x04, 0, 0, 0x3A, 0x04, 0, 0}; // 1072, 1082
    expected.insert(expected.end(), table.begin(), table.end());
    // Key frame: one fill run. Difference frame: deltas 1, 2, 0 as one copy run.
    const std::vector<u8> frames = {0, 0, 0, 0, 2, 0, 0, 0, 0x83, 7,
                                    0, 0, 0, 0, 4, 0, 0, 0, 0x03, 1, 2, 0};
    // Each record is a zero word, then the code size, then the code. 0x83 has its top bit set, so
    // it fills with 7 for a count of 3. 0x03 copies the next 3 bytes, here 8-7, 9-7 and 7-7.
    expected.insert(expected.end(), frames.begin(), frames.end());
    EXPECT_EQ(w.Build(), expected);
}

TEST(VsprReaderTest, RunsFillCopyAndStopAtThePicturesEnd)
{
    struct Case {
        const char* what;
        std::vector<u8> code;
        std::size_t pixels;
        std::vector<u8> expected;
    };
    // A count of 0x7F in the low seven bits announces a two-byte little-endian count: 0x2C, 0x01
    // is 300, so 300 literal bytes follow.
    std::vector<u8> longCopy = {0x7F, 0x2C, 0x01};
    std::vector<u8> longPixels;
    for (int i = 0; i < 300; ++i) longPixels.push_back(static_cast<u8>(i * 3));
    longCopy.insert(longCopy.end(), longPixels.begin(), longPixels.end());
    std::vector<u8> longFill(300, 9);
    // "copy" runs 3 literals, then 0x82 fills 2 with 4. "code ends early" asks 5 bytes but has 2.
    // "long form cut short" has one of the two count bytes, so nothing is written.
    const std::vector<Case> cases = {
        {"fill", {0x85, 0x07}, 5, {7, 7, 7, 7, 7}},
        {"copy", {0x03, 1, 2, 3, 0x82, 4}, 5, {1, 2, 3, 4, 4}},
        {"long copy", longCopy, 300, longPixels},
        {"long fill", {0xFF, 0x2C, 0x01, 9}, 300, longFill},
        {"fill past the end is cut", {0x86, 5}, 3, {5, 5, 5}},
        {"copy past the end is cut", {0x04, 1, 2, 3, 4}, 2, {1, 2}},
        {"code ends early", {0x05, 1, 2}, 4, {1, 2, 0xEE, 0xEE}},
        {"fill without its value", {0x85}, 2, {0xEE, 0xEE}},
        {"long form cut short", {0x7F, 0x01}, 2, {0xEE, 0xEE}},
    };
    for (const Case& c : cases) {
        // The 0xEE fill makes pixels the decoder never reached visible in the expected result.
        std::vector<u8> pixels(c.pixels, 0xEE);
        VLVsprReader::Decode(c.code.data(), c.code.size(), &pixels);
        EXPECT_EQ(pixels, c.expected) << c.what;
    }
}

TEST_F(VideoSpriteFixture, PlaysLoopsAndPlacesTheUnit)
{
    // 30 frames at 15 fps with a key frame every 10. The fixture's Movie gives 4x2 frames placed
    // at 12, -7, which the unit takes as its size and position.
    VLUnitSprite* unit = MakeVideoSprite("loop.vspr", Movie(30, 15, 10));
    ASSERT_NE(unit, nullptr);
    VLVSPR* sprite = Of(unit);
    ASSERT_TRUE(sprite->HasFile());
    EXPECT_EQ(unit->GetDimension()[0], 4);
    EXPECT_EQ(unit->GetDimension()[1], 2);
    EXPECT_EQ(unit->GetPosition()[0], 12);
    EXPECT_EQ(unit->GetPosition()[1], -7);
    EXPECT_EQ(Shown(unit, 30), 0);
    EXPECT_TRUE(Events("OnVideoSpriteStart").empty());

    // The first update autoplays, and only then is the start event heard.
    sprite->PostUpdate(0.0f);
    EXPECT_EQ(Events("OnVideoSpriteStart").size(), 1u);
    // 1 s at 15 fps is frame 15.
    for (int i = 0; i < 10; ++i) sprite->PostUpdate(0.1f);
    EXPECT_EQ(Shown(unit, 30), 15);
    EXPECT_EQ(sprite->GetFrame(), 15u);
    // 1.9 s × 15 = 28.5, so frame 28.
    for (int i = 0; i < 9; ++i) sprite->PostUpdate(0.1f);
    EXPECT_EQ(Shown(unit, 30), 28);
    sprite->PostUpdate(0.1f); // 2 seconds: the first frame again
    EXPECT_EQ(Shown(unit, 30), 0);
    // 2.1 s is frame 31, which is 1 after wrapping past 30; a loop raises neither an end nor a
    // second start.
    sprite->PostUpdate(0.1f);
    EXPECT_EQ(Shown(unit, 30), 1);
    EXPECT_TRUE(Events("OnVideoSpriteEnd").empty());
    EXPECT_EQ(Events("OnVideoSpriteStart").size(), 1u);
}

// A video sprite that also has "Image" set decodes into the shown frame
// image; one with fewer rows or columns than the file's frames takes their
// top-left part and nothing past its own rows.
TEST_F(VideoSpriteFixture, AFrameImageSmallerThanTheFramesTakesTheirTopLeft)
{
    dir.Write("big.vspr", Movie(1, 15, 1, 16, 8).BuildString());
    for (const auto& side : {std::pair<int, int>{4, 4}, std::pair<int, int>{16, 2}}) {
        const std::string name = std::to_string(side.first) + "x" + std::to_string(side.second);
        SCOPED_TRACE(name);
        VLUnitSprite* unit = Make<VLUnitSprite>(videoSpriteClass, "I" + name);
        Set(unit, "Image", WriteImage(name + ".tga", vlxtest::Filled(side.first, side.second, 0xFF0000FFu)));
        Set(unit, "File", Engine("big.vspr"));
        ASSERT_TRUE(Of(unit)->HasFile());
        vlxtest::RecordingTexture* texture = vlxtest::RecordingGraphicDevice::Of(unit->FrameTexture(0));
        ASSERT_NE(texture, nullptr);
        for (int y = 0; y < side.second; ++y)
            for (int x = 0; x < side.first; ++x)
                EXPECT_EQ(texture->Pixel(x, y), PaletteColour(FrameIndex(0, x))) << x << "," << y;
        for (int y = 0; y < side.second; ++y)
            EXPECT_EQ(texture->bytes[std::size_t(y) * texture->pitch + std::size_t(side.first) * 4], 0xCD);
    }
}

TEST_F(VideoSpriteFixture, EndsOnceWithoutLoopAndPlaysAgainOnRequest)
{
    VLUnitSprite* unit = MakeVideoSprite("once.vspr", Movie(30, 15, 10));
    Set(unit, "Loop", "false");
    VLVSPR* sprite = Of(unit);
    // 1.9 s shows frame 28. Frame 29 falls between updates of 0.1 s, so 28 is the last picture the
    // end leaves in place.
    for (int i = 0; i < 19; ++i) sprite->PostUpdate(0.1f);
    EXPECT_EQ(Shown(unit, 30), 28);
    sprite->PostUpdate(0.1f);
    sprite->PostUpdate(0.1f);
    EXPECT_EQ(Events("OnVideoSpriteEnd"), std::vector<std::string>{"V"});
    EXPECT_EQ(sprite->GetState(), VLVSPR::kEnded);
    EXPECT_EQ(Shown(unit, 30), 28); // the last frame shown stays

    // Play after the end starts over: a second start, and 0.2 s × 15 is frame 3.
    lua_State* L = ScriptFor(unit);
    EXPECT_EQ(Run(L, "u.Play()"), "");
    EXPECT_EQ(Events("OnVideoSpriteStart").size(), 2u);
    sprite->PostUpdate(0.2f);
    EXPECT_EQ(Shown(unit, 30), 3);
    // Pause and resume raise nothing; Stop while playing ends and shows frame 0.
    EXPECT_EQ(Run(L, "u.Pause() u.Play()"), "");
    EXPECT_EQ(Events("OnVideoSpriteStart").size(), 2u);
    EXPECT_EQ(Run(L, "u.Stop()"), "");
    EXPECT_EQ(Events("OnVideoSpriteEnd").size(), 2u);
    EXPECT_EQ(Shown(unit, 30), 0);
    // Autoplay starts the stopped sprite again from the start.
    sprite->PostUpdate(0.0f);
    EXPECT_EQ(Events("OnVideoSpriteStart").size(), 3u);
    EXPECT_EQ(sprite->GetState(), VLVSPR::kPlaying);
}

TEST_F(VideoSpriteFixture, DifferenceFramesDecodeFromTheirKeyFrame)
{
    VLUnitSprite* unit = MakeVideoSprite("chain.vspr", Movie(30, 15, 10));
    VLVSPR* sprite = Of(unit);
    // With a key frame every 10, frame 5 needs frames 0..5.
    Set(unit, "Frame", "5");
    EXPECT_EQ(Shown(unit, 30), 5);
    u32 before = sprite->DecodedCount();
    Set(unit, "Frame", "23"); // 20, 21, 22, 23
    EXPECT_EQ(sprite->DecodedCount() - before, 4u);
    EXPECT_EQ(Shown(unit, 30), 23);
    before = sprite->DecodedCount();
    // 24 follows the shown 23, so only one difference frame is decoded.
    Set(unit, "Frame", "24");
    EXPECT_EQ(sprite->DecodedCount() - before, 1u);
    EXPECT_EQ(Shown(unit, 30), 24);
    before = sprite->DecodedCount();
    Set(unit, "Frame", "27"); // on from 24
    EXPECT_EQ(sprite->DecodedCount() - before, 3u);
    // A frame past the last is held at 29.
    Set(unit, "Frame", "99");
    EXPECT_EQ(Shown(unit, 30), 29);
    EXPECT_EQ(sprite->GetFrame(), 29u);
    // Only the video sprite's own "Frame" moved into its module object.
    const int spriteFrame = factory->FindAttribute(spriteClass, "Frame");
    EXPECT_EQ(factory->GetClass(spriteClass)->attributes[spriteFrame].kind, ATTRIBUTE_IN_UNIT);
}

TEST_F(VideoSpriteFixture, PicksTheColourUnderThePoint)
{
    // One key frame per frame, 3 frames at 10 fps; frame 2 is picked from.
    VLUnitSprite* unit = MakeVideoSprite("pick.vspr", Movie(3, 10, 1));
    Set(unit, "Frame", "2");
    IVLUnitSpriteExternal* pixels = QueryInterfaceT<IVLUnitSpriteExternal>(unit->GetExternal());
    ASSERT_NE(pixels, nullptr);
    u32 colour = 1;
    const s32 inside[2] = {3, 1};
    pixels->GetPixel(&colour, inside);
    // Point (3, 1) lies inside the 4x2 frame and holds index FrameIndex(2, 3).
    EXPECT_EQ(colour, PaletteColour(FrameIndex(2, 3)));
    // x = 4 is one past the width and y = -1 is above the top; both give colour 0.
    const s32 outside[2][2] = {{4, 0}, {0, -1}};
    for (const s32* point : outside) {
        pixels->GetPixel(&colour, point);
        EXPECT_EQ(colour, 0u);
    }
    // Without a place for the colour, or without a point.
    EXPECT_EQ(pixels->GetPixel(nullptr, inside), VL_BADARGUMENT);
    colour = 1;
    EXPECT_EQ(pixels->GetPixel(&colour, nullptr), 0);
    EXPECT_EQ(colour, 0u);
    // Module creation without create info makes no module.
    EXPECT_EQ(DllCreateModule(nullptr), nullptr);
}

TEST_F(VideoSpriteFixture, EventsGoToTheUnitNotifyTarget)
{
    VLUnitSprite* other = MakeSprite("Listener");
    VLUnitSprite* unit = MakeVideoSprite("notify.vspr", Movie(3, 10, 1));
    // "UnitNotify" takes a unit index; the start event goes to that unit and not to the sprite.
    Set(unit, "UnitNotify", std::to_string(other->GetIndex()));
    Of(unit)->PostUpdate(0.0f);
    EXPECT_EQ(Events("OnVideoSpriteStart"), std::vector<std::string>{"Listener"});
}

TEST_F(VideoSpriteFixture, FilesThatFailRaiseOnError)
{
    struct Case {
        const char* what;
        std::function<void(VsprWriter&)> damage;
    };
    const std::vector<Case> cases = {
        {"bad magic", [](VsprWriter& w) { w.magic = "VSPQ"; }},
        {"version 0x10001", [](VsprWriter& w) { w.version = 0x10001; }},
        {"no frame", [](VsprWriter& w) { w.frames.clear(); }},
        {"wider than the device makes", [](VsprWriter& w) { w.width = 4096; }},
        {"frame table past the end", [](VsprWriter& w) { w.frameCountOverride = 100000; }},
    };
    int n = 0;
    for (const Case& c : cases) {
        VsprWriter w = Movie(3, 10, 1);
        c.damage(w);
        const std::string name = "bad" + std::to_string(n++);
        VLUnitSprite* unit = MakeVideoSprite(name + ".vspr", w, name);
        // Each refused file leaves no file and raises OnError once, on the unit itself.
        EXPECT_FALSE(Of(unit)->HasFile()) << c.what;
        EXPECT_EQ(Events("OnError"), std::vector<std::string>{name}) << c.what;
        // Cleared so that the next case sees only its own error.
        scripts.calls.clear();
    }
    VLUnitSprite* missing = MakeVideoSpriteOf(Engine("missing.vspr"), "Missing");
    EXPECT_FALSE(Of(missing)->HasFile());
    EXPECT_EQ(Events("OnError"), std::vector<std::string>{"Missing"});
    // A name of two characters opens nothing and reports nothing.
    scripts.calls.clear();
    MakeVideoSpriteOf("ab", "Short");
    EXPECT_TRUE(Events("OnError").empty());
}

TEST_F(VideoSpriteFixture, AFrameMarkedAsNotDecodableKeepsThePictureBefore)
{
    // One key frame per frame, so frame 3 decodes without frame 2.
    VsprWriter w = Movie(4, 10, 1);
    w.markedFrames = {{2, 1}};
    VLUnitSprite* unit = MakeVideoSprite("marked.vspr", w);
    Set(unit, "Frame", "1");
    EXPECT_EQ(Shown(unit, 4), 1);
    Set(unit, "Frame", "2");
    // The marked frame 2 leaves frame 1's picture on the texture.
    EXPECT_EQ(Shown(unit, 4), 1);
    Set(unit, "Frame", "3");
    EXPECT_EQ(Shown(unit, 4), 3);
}

TEST_F(VideoSpriteFixture, LoopingKeepsTheClock)
{
    // 8 frames a second, 4 frames: updates of 0.625 s reach frame 5, then
    // 1.25 s, frame 10, that is frame 2 of the third pass.
    VLUnitSprite* unit = MakeVideoSprite("clock.vspr", Movie(4, 8, 1));
    VLVSPR* sprite = Of(unit);
    sprite->PostUpdate(0.625f);
    // 0.625 s × 8 = frame 5, shown as 5 mod 4 = 1.
    EXPECT_EQ(Shown(unit, 4), 1);
    sprite->PostUpdate(0.625f);
    // 1.25 s is frame 10, shown as 10 mod 4 = 2, so the wrap keeps the remainder of the time.
    EXPECT_EQ(Shown(unit, 4), 2);
}

TEST_F(VideoSpriteFixture, SidesFollowTheDevicesLargestTexture)
{
    // The device reports 4096, which lifts the limit above the 2048 that refused the same width in
    // FilesThatFailRaiseOnError.
    device.maxTextureSide = 4096;
    VLUnitSprite* unit = MakeVideoSprite("wide.vspr", Movie(2, 10, 1, 4096, 1));
    ASSERT_TRUE(Of(unit)->HasFile());
    EXPECT_EQ(unit->GetDimension()[0], 4096);
    EXPECT_EQ(Shown(unit, 2, 4096, 1), 0);
    Set(unit, "Frame", "1");
    EXPECT_EQ(Shown(unit, 2, 4096, 1), 1);
}

// One key frame and a long chain of difference frames: each drawn frame
// decodes a bounded part of the chain, on from where the last one stopped.
TEST_F(VideoSpriteFixture, LongChainsDecodeABoundedPartPerFrame)
{
    // A step costs the frame's 8 pixels plus kStepCost. perUpdate is kPixelsPerUpdate divided by
    // that, rounded up, and the count needs three budgets.
    const u64 step = 4 * 2 + VLVSPR::kStepCost;
    const u32 perUpdate = u32((VLVSPR::kPixelsPerUpdate + step - 1) / step);
    const int count = int(2 * perUpdate + 100);
    // The key interval equals the count, so frame 0 is the only key frame. Autoplay is off, so
    // time does not move the frame.
    VLUnitSprite* unit = MakeVideoSprite("chain.vspr", Movie(count, 1000000, u32(count)));
    Set(unit, "Autoplay", "false");
    VLVSPR* sprite = Of(unit);
    ASSERT_TRUE(sprite->HasFile());
    sprite->PostUpdate(0.0f); // a fresh budget
    u32 before = sprite->DecodedCount();
    // From frame 0, one budget decodes frames 1..perUpdate and stops there instead of at count-1.
    Set(unit, "Frame", std::to_string(count - 1));
    EXPECT_EQ(sprite->DecodedCount() - before, perUpdate);
    EXPECT_EQ(sprite->GetFrame(), perUpdate);
    EXPECT_EQ(Shown(unit, 256), int(perUpdate % 256)); // the pictures repeat every 256 frames
    // The next budget goes on from perUpdate and does not start again from the key frame.
    sprite->PostUpdate(0.0f);
    EXPECT_EQ(sprite->GetFrame(), 2 * perUpdate);
    EXPECT_EQ(Shown(unit, 256), int(2 * perUpdate % 256));
    sprite->PostUpdate(0.0f);
    EXPECT_EQ(sprite->GetFrame(), u32(count - 1));
    EXPECT_EQ(Shown(unit, 256), (count - 1) % 256);
    // The last budget covers the 100 remaining frames, so all count-1 difference frames were
    // decoded once.
    EXPECT_EQ(sprite->DecodedCount() - before, u32(count - 1));

    // Playing at a million frames a second: every update asks for a frame far
    // down the chain and decodes no more than its share.
    lua_State* L = ScriptFor(unit);
    EXPECT_EQ(Run(L, "u.Play()"), "");
    for (int i = 0; i < 4; ++i) {
        before = sprite->DecodedCount();
        // 1/60 s at a million fps asks for about 16667 frames ahead; the budget still caps each
        // update.
        sprite->PostUpdate(1.0f / 60);
        EXPECT_LE(sprite->DecodedCount() - before, perUpdate);
        EXPECT_EQ(Shown(unit, 256), int(sprite->GetFrame() % 256));
    }
}

// A script that stops the sprite from its "OnVideoSpriteEnd" (raised by the
// end of the frames or by a Stop) ends one play: the end is heard once, and
// the sprite is left stopped on frame 0 as that Stop asked.
TEST_F(VideoSpriteFixture, StoppingFromTheEndEventEndsThePlayOnce)
{
    const struct {
        const char* what;
        std::function<void(VLVSPR*)> end;
    } cases[] = {
        {"the end", [](VLVSPR* s) { s->PostUpdate(100); }},
        {"Stop", [](VLVSPR* s) { s->Stop(); }},
    };
    int made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VLUnitSprite* unit = MakeVideoSprite("stop.vspr", Movie(30, 15, 10), "S" + std::to_string(made++));
        Set(unit, "Loop", "false");
        Set(unit, "Autoplay", "false");
        VLVSPR* sprite = Of(unit);
        sprite->Play();
        // 0.5 s × 15 = frame 7.5, so frame 7.
        sprite->PostUpdate(0.5f);
        ASSERT_EQ(Shown(unit, 30), 7);
        int ends = 0;
        // Bounded, so that an end raised again by each Stop shows as a count.
        scripts.onCall = [&](VLUnit* called, const std::string& name) {
            if (called == unit && name == "OnVideoSpriteEnd" && ++ends < 20) sprite->Stop();
        };
        c.end(sprite);
        scripts.onCall = nullptr;
        // One end, although the handler's Stop would otherwise raise another on each call.
        EXPECT_EQ(ends, 1);
        EXPECT_EQ(sprite->GetState(), VLVSPR::kStopped);
        // The handler's Stop wins: stopped, back on frame 0.
        EXPECT_EQ(Shown(unit, 30), 0);
    }
}

// A script that closes the sprite's unit in one of its events: the rest of
// the call that raised it is not done in the closed unit's freed object.
TEST_F(VideoSpriteFixture, AUnitClosedByItsOwnEventIsNotTouchedAfterIt)
{
    const struct {
        const char* what;
        const char* event;
        std::function<void(VLVSPR*)> before, during;
    } cases[] = {
        {"autoplay", "OnVideoSpriteStart", [](VLVSPR*) {}, [](VLVSPR* s) { s->PostUpdate(0.1f); }},
        {"Play", "OnVideoSpriteStart", [](VLVSPR* s) { s->Stop(); }, [](VLVSPR* s) { s->Play(); }},
        {"Stop", "OnVideoSpriteEnd", [](VLVSPR* s) { s->PostUpdate(0.1f); }, [](VLVSPR* s) { s->Stop(); }},
        {"the end", "OnVideoSpriteEnd", [](VLVSPR* s) { s->PostUpdate(0.1f); }, [](VLVSPR* s) { s->PostUpdate(100); }},
    };
    int made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VLUnitSprite* unit = MakeVideoSprite("close.vspr", Movie(30, 15, 10), "C" + std::to_string(made++));
        Set(unit, "Loop", "false");
        VLVSPR* sprite = Of(unit);
        c.before(sprite);
        int closed = 0;
        scripts.onCall = [&](VLUnit* called, const std::string& name) {
            // closed++ lets only the first matching call close the unit.
            if (called != unit || name != c.event || closed++) return;
            // Marking the unit closed and dropping its table reference is what lets its module
            // object be freed inside the event.
            factory->SetClosedByScript(unit->GetIndex(), true);
            unit->ReleaseTableReference();
        };
        c.during(sprite);
        scripts.onCall = nullptr;
        // The event was raised once, and the call that raised it returned after the close.
        EXPECT_EQ(closed, 1);
    }
}

} // namespace vsprtest
