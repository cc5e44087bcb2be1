/*
 * Tests for the movie unit, built only through the fixture's helpers and with time advanced only
 * through Frame, so each picture, counter and event follows from the manual clock. They cover
 * playback and looping on one or two processors, the stop at the end without Loop, pause, stop and
 * seek against the class's Frame counter, and movies read from packs, plain or scrambled. They
 * also cover error and start events, the alpha plane, frame images smaller than the movie, volume
 * scaling and the MultiThreading property.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "BinkFixture.h"

namespace binktest {

using namespace vlx;

// Parameterised by the fake processor count and instantiated for 1 and 2.
class BinkThreading : public BinkFixture, public ::testing::WithParamInterface<u32> {};

TEST_P(BinkThreading, PlaysFramesIntoTheTextureAndLoops)
{
    cpu.processors = GetParam();
    VLUnitSprite* unit = MakeBink(WriteMovie("m.mkv"));
    VLBink* bink = Of(unit);
    ASSERT_TRUE(bink->IsOpen());
    // Threaded decoding is expected only with more than one processor.
    EXPECT_EQ(bink->IsThreaded(), GetParam() > 1);
    EXPECT_EQ(unit->GetDimension()[0], 16);
    EXPECT_EQ(unit->GetDimension()[1], 8);
    // Opening the movie puts frame 0 in the texture before any update has run.
    EXPECT_EQ(Shown(unit), 0); // the first frame at once
    EXPECT_NE(unit->GetFlags() & UNIT_INVISIBLE_WHEN_STOPPED, 0u);

    // With zero time passed, the update starts the movie and raises OnBinkStart, still on frame 0.
    Frame(unit, 0); // Autoplay
    EXPECT_EQ(Events("OnBinkStart"), std::vector<std::string>{"B"});
    // Each 100 ms step at 10 fps moves on one picture, so k runs from 1 to 5 of the six.
    for (int k = 1; k < 6; ++k) {
        Frame(unit);
        EXPECT_EQ(Shown(unit), k) << k;
    }
    // The seventh step passes the end of the six frames. With Loop set the movie wraps to frame 0,
    // and no OnBinkEnd is raised.
    Frame(unit);
    EXPECT_EQ(Shown(unit), 0); // looped
    EXPECT_TRUE(Events("OnBinkEnd").empty());
}

INSTANTIATE_TEST_SUITE_P(Processors, BinkThreading, ::testing::Values(1u, 2u));

// A movie opens on a change of File (or Alpha) while the unit is active: a
// File given while the unit is disabled opens nothing when it is enabled.
TEST_F(BinkFixture, AFileGivenWhileDisabledOpensNothingOnEnabling)
{
    VLUnitSprite* unit = MakeBink(WriteMovie("m.mkv"));
    ASSERT_TRUE(Of(unit)->IsOpen());
    unit->SetEnabled(false);
    // Disabling the unit closes its movie.
    EXPECT_FALSE(Of(unit)->IsOpen());
    const std::string other = WriteMovie("n.mkv");
    Set(unit, "File", other);
    EXPECT_FALSE(Of(unit)->IsOpen());
    unit->SetEnabled(true);
    EXPECT_TRUE(unit->IsActive());
    EXPECT_FALSE(Of(unit)->IsOpen());
    // Enabling alone leaves nothing in the texture.
    EXPECT_EQ(Shown(unit), -1);
    // Setting File again, even to the first path, opens it because the unit is now active.
    Set(unit, "File", WriteMovie("m.mkv"));
    EXPECT_TRUE(Of(unit)->IsOpen());
}

TEST_F(BinkFixture, WithoutLoopTheMovieStopsAndEndsOnTheNextUpdate)
{
    VLUnitSprite* unit = MakeBink(WriteMovie("once.mkv", 3), "B", "false");
    VLBink* bink = Of(unit);
    // At times 0, 0.1 and 0.2 s the movie shows frames 0, 1 and 2, which is the last of three.
    Frame(unit, 0);
    Frame(unit);
    Frame(unit);
    EXPECT_EQ(Shown(unit, 3), 2);
    EXPECT_TRUE(Events("OnBinkEnd").empty());
    Frame(unit); // the update after the last frame stops the movie and tells so
    EXPECT_EQ(bink->GetState(), VLBink::kStopped);
    // The stop resets the counter to 0, while the texture keeps the last picture, as the check
    // below shows.
    EXPECT_EQ(FrameCounter(unit), "0");
    EXPECT_EQ(Events("OnBinkEnd"), std::vector<std::string>{"B"});
    // A further update raises no second OnBinkEnd.
    Frame(unit);
    EXPECT_EQ(Events("OnBinkEnd").size(), 1u);
    EXPECT_EQ(Shown(unit, 3), 2);
}

TEST_F(BinkFixture, StopWhilePausedDoesNotRewind)
{
    VLUnitSprite* unit = MakeBink(WriteMovie("p.mkv"));
    VLBink* bink = Of(unit);
    Frame(unit, 0);
    Frame(unit);
    Frame(unit);
    // Recorded after three updates, to compare with the position after the stop.
    const unsigned position = bink->MovieFrame();
    lua_State* L = ScriptFor(unit);
    EXPECT_EQ(Run(L, "u.Pause()"), "");
    EXPECT_EQ(bink->GetState(), VLBink::kPaused);
    Frame(unit);
    EXPECT_EQ(Shown(unit), 2); // paused: no new frame
    EXPECT_EQ(Run(L, "u.Stop()"), "");
    EXPECT_EQ(bink->GetState(), VLBink::kStopped);
    EXPECT_EQ(FrameCounter(unit), "0");
    // Stop while paused resets the counter but leaves MovieFrame where the pause held it.
    EXPECT_EQ(bink->MovieFrame(), position);
    // A pause between raises nothing: only the first start was announced.
    EXPECT_EQ(Events("OnBinkStart").size(), 1u);
    EXPECT_TRUE(Events("OnBinkEnd").empty());
}

TEST_F(BinkFixture, SeekMovesTheMovieNotTheCounter)
{
    VLUnitSprite* unit = MakeBink(WriteMovie("s.mkv"));
    VLBink* bink = Of(unit);
    // The counter names the movie's frame counted from 1: "3" decodes the
    // third picture, and the counter moves on past it.
    SetFrameCounter(unit, "3");
    Frame(unit, 0);
    EXPECT_EQ(Shown(unit), 2);
    EXPECT_EQ(FrameCounter(unit), "4");
    lua_State* L = ScriptFor(unit);
    // Seek moves MovieFrame to 1, while the counter stays at 4.
    EXPECT_EQ(Run(L, "u.Seek(1)"), "");
    EXPECT_EQ(bink->MovieFrame(), 1u);
    EXPECT_EQ(FrameCounter(unit), "4");
    // A Seek with no argument is reported as a script error.
    Run(L, "u.Seek()");
    EXPECT_TRUE(Reported("Invalid number of arguments"));
}

TEST_F(BinkFixture, MoviesInPacksPlainAndScrambled)
{
    // The movie is written once, and its bytes are the payload for both passes.
    const std::string movie = [&] {
        WriteMovie("inner.mkv");
        return dir.Read("inner.mkv");
    }();
    const u8 key[7] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
    for (bool scrambled : {false, true}) {
        std::string stored = movie;
        if (scrambled)
            for (std::size_t i = 0; i < stored.size(); ++i) stored[i] = static_cast<char>(stored[i] ^ key[i % 7]);
        const std::string packName = scrambled ? "scrambled.pak" : "plain.pak";
        // Six header bytes come before the payload and a trailer after it, so offset 6 and the
        // payload size must locate it exactly.
        dir.Write(packName, "HEADER" + stored + "TRAILER");
        packs.path = Engine(scrambled ? "movies\\s.mkv" : "movies\\p.mkv");
        packs.info.packPath = Engine(packName);
        packs.info.offset = 6;
        packs.info.size = static_cast<u32>(stored.size());
        packs.info.scrambled = scrambled;
        std::memcpy(packs.info.key, key, 7);
        // Each pass uses its own entry path and unit name.
        VLUnitSprite* unit = MakeBink(packs.path, scrambled ? "S" : "P");
        ASSERT_TRUE(Of(unit)->IsOpen()) << scrambled;
        EXPECT_EQ(Shown(unit), 0) << scrambled;
        Frame(unit, 0);
        Frame(unit);
        EXPECT_EQ(Shown(unit), 1) << scrambled;
    }
    EXPECT_TRUE(Events("OnError").empty());
}

TEST_F(BinkFixture, FilesThatFailRaiseOnError)
{
    // The file exists but holds 4000 bytes of 'j'.
    dir.Write("junk.mkv", std::string(4000, 'j'));
    MakeBink(Engine("junk.mkv"), "Junk");
    MakeBink(Engine("missing.mkv"), "Missing");
    MakeBink("ab", "Short");
    // Only the junk and missing files raise OnError; the unit given the path "ab" raises none.
    EXPECT_EQ(Events("OnError"), (std::vector<std::string>{"Junk", "Missing"}));
}

TEST_F(BinkFixture, EventsGoToTheUnitNotifyTargetWithItsIndex)
{
    VLUnitSprite* other = MakeSprite("Listener");
    VLUnitSprite* unit = MakeBink(WriteMovie("n.mkv"));
    // Events go to the notify unit given by index, not to the movie unit.
    Of(unit)->SetNotifyUnit(other->GetIndex());
    Frame(unit, 0);
    EXPECT_EQ(Events("OnBinkStart"), std::vector<std::string>{"Listener"});
}

TEST_F(BinkFixture, AlphaPlaneReachesTheTextureOnlyWithAlpha)
{
    MovieWriter::Spec spec;
    spec.container = "nut";
    spec.width = 6;
    spec.height = 5;
    spec.frames = 2;
    spec.alpha = true;
    // The alpha of pixel (x,y) is x*40+y, and the colour is the same everywhere, so (4,3) has
    // alpha 163.
    spec.pixel = [](int x, int y, int) { return static_cast<u32>(x * 40 + y) << 24 | 0x102030u; };
    ASSERT_EQ(MovieWriter::Write(spec, dir.File("alpha.nut")), "");
    for (const char* alpha : {"true", "false"}) {
        VLUnitSprite* unit = Make<VLUnitSprite>(binkClass, std::string("A") + alpha);
        Set(unit, "Alpha", alpha);
        Set(unit, "File", Engine("alpha.nut"));
        vlxtest::RecordingTexture* texture = vlxtest::RecordingGraphicDevice::Of(unit->ExternalTexture());
        ASSERT_NE(texture, nullptr);
        // With Alpha on, the top byte at (4,3) must be 163; with it off, it must be 0xFF.
        const u32 expected = std::string(alpha) == "true" ? u32(4 * 40 + 3) << 24 : 0xFF000000u;
        EXPECT_EQ(texture->Pixel(4, 3) & 0xFF000000u, expected) << alpha;
    }
}

// A movie unit that also has "Image" set copies its pictures into the shown
// frame image; one with fewer rows or columns than the movie takes the
// picture's top-left part and nothing past its own rows.
TEST_F(BinkFixture, AFrameImageSmallerThanTheMovieTakesThePicturesTopLeft)
{
    MovieWriter::Spec spec;
    spec.width = 16;
    spec.height = 8;
    spec.frames = 1;
    // Red is 9x and green is 29y, so every pixel in the 16x8 picture has its own colour.
    spec.pixel = [](int x, int y, int) { return 0xFF000000u | u32(x * 9) << 16 | u32(y * 29) << 8; };
    ASSERT_EQ(MovieWriter::Write(spec, dir.File("f.mkv")), "");
    for (const auto& side : {std::pair<int, int>{4, 4}, std::pair<int, int>{16, 2}}) {
        const std::string name = std::to_string(side.first) + "x" + std::to_string(side.second);
        SCOPED_TRACE(name);
        VLUnitSprite* unit = Make<VLUnitSprite>(binkClass, "I" + name);
        // The image is filled with 0xFF0000FF and set before File, so every pixel checked below
        // was written by the movie's first picture.
        Set(unit, "Image", WriteImage(name + ".tga", vlxtest::Filled(side.first, side.second, 0xFF0000FFu)));
        Set(unit, "File", Engine("f.mkv")); // the first picture is copied at once
        vlxtest::RecordingTexture* texture = vlxtest::RecordingGraphicDevice::Of(unit->FrameTexture(0));
        ASSERT_NE(texture, nullptr);
        for (int y = 0; y < side.second; ++y)
            for (int x = 0; x < side.first; ++x) EXPECT_EQ(texture->Pixel(x, y), spec.pixel(x, y, 0)) << x << "," << y;
        for (int y = 0; y < side.second; ++y)
            EXPECT_EQ(texture->bytes[std::size_t(y) * texture->pitch + std::size_t(side.first) * 4], 0xCD);
    }
}

TEST_F(BinkFixture, VolumeFollowsTheUnitAndTheGlobalVolume)
{
    sound.volume = 0.5f;
    VLUnitSprite* unit = MakeBink(WriteMovie("v.mkv"));
    VLBink* bink = Of(unit);
    // A global volume of 0.5 times the unit volume of 1 gives 16384 of the full 32768.
    EXPECT_EQ(bink->MovieVolume(), 16384);
    Set(unit, "Volume", "0.5");
    EXPECT_EQ(bink->MovieVolume(), 8192);
    Set(unit, "Volume", "2");
    // A unit volume of 2 is held to 1.
    EXPECT_EQ(Text(unit, "Volume").substr(0, 1), "1");
    sound.volume = 0.25f;
    // A global volume of 0.25 times a unit volume of 1 gives 8192 once each listener is told.
    for (IVLSoundManagerListener* listener : sound.listeners) listener->OnGlobalVolumeChanged();
    EXPECT_EQ(bink->MovieVolume(), 8192);
}

// Volumes at the float's ends (as a script sets them): the unit's is held to
// 0..1, no number counting as 0, and a global one from outside 0..1 gives at
// most full level.
TEST_F(BinkFixture, VolumesAtTheFloatsEndsStayWithinTheVoicesRange)
{
    VLUnitSprite* unit = MakeBink(WriteMovie("v.mkv"));
    VLBink* bink = Of(unit);
    const float nan = std::nanf(""), inf = INFINITY;
    const struct {
        float volume, global;
        int level;
    } rows[] = {{nan, 1, 0},   {-nan, 1, 0},   {inf, 1, 32768},   {-inf, 1, 0},
                {1, nan, 0},   {1, 1e38f, 32768}, {1, -1e38f, 0}, {1, inf, 32768}};
    for (const auto& row : rows) {
        sound.volume = row.global;
        // The raw float element is written without parsing text, so NaN and the infinities reach
        // the unit.
        factory->SetAttributeElement(unit->GetIndex(), Attr(unit, "Volume"), 0, &row.volume);
        for (IVLSoundManagerListener* listener : sound.listeners) listener->OnGlobalVolumeChanged();
        EXPECT_EQ(bink->MovieVolume(), row.level) << row.volume << " at " << row.global;
    }
    sound.volume = 1;
    factory->SetAttributeElement(unit->GetIndex(), Attr(unit, "Volume"), 0, &nan);
    // A NaN unit volume reads back as "0".
    EXPECT_EQ(Text(unit, "Volume"), "0");
}

TEST_F(BinkFixture, TheMultiThreadingSettingIsRegistered)
{
    // The module registers exactly one property.
    ASSERT_EQ(properties.registered.size(), 1u);
    const VLPropertyDesc& desc = properties.registered[0];
    // This is the same value as VLBinkInterface::kMultiThreadingId.
    EXPECT_EQ(desc.id, 0x0037B3ADFE5590C0ull);
    EXPECT_EQ(desc.type, VL_PROP_BOOL);
    EXPECT_EQ(desc.key, "MultiThreading");
    EXPECT_EQ(desc.category, "Bink");
    // Off, a movie on a machine of two processors decodes on the main thread.
    *static_cast<bool*>(desc.value) = false;
    VLUnitSprite* unit = MakeBink(WriteMovie("t.mkv"));
    EXPECT_FALSE(Of(unit)->IsThreaded());
}

} // namespace binktest
