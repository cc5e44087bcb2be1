// "Keldrin.GetSpeakingParameter": the level of the next 100 ms of a sound unit.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <optional>
#include "KdSpeakingLevel.h"
#include "KeldrinFixture.h"

namespace keldrintest {

using namespace vlx;

namespace {

// Packs each sample as a little-endian 16-bit pair, low byte first, with negative values in two's
// complement, so -32767 gives the bytes 0x01, 0x80.
std::string Pcm16(const std::vector<int>& samples)
{
    std::string bytes;
    for (int s : samples) {
        bytes += static_cast<char>(s & 0xFF);
        bytes += static_cast<char>((s >> 8) & 0xFF);
    }
    return bytes;
}

std::vector<int> Square(std::size_t n, int amplitude)
{
    std::vector<int> s(n);
    // Samples 0 to 49 take -amplitude and samples 50 to 99 take +amplitude, a period of 100
    // samples. Every sample has full magnitude, so the mean magnitude equals the amplitude.
    for (std::size_t i = 0; i < n; ++i) s[i] = (i / 50) % 2 ? amplitude : -amplitude;
    return s;
}

std::vector<int> Sine(std::size_t n, double amplitude)
{
    std::vector<int> s(n);
    // One full period every 100 samples, so 2200 samples hold 22 whole periods and the mean
    // magnitude comes out at 2A/pi with no partial cycle.
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<int>(std::lround(amplitude * std::sin(i * 2 * M_PI / 100.0)));
    return s;
}

} // namespace

TEST(SpeakingLevel, WindowIsTheBytesOf100Milliseconds)
{
    const struct {
        u32 channels, rate, bits, bytes;
    } cases[] = {{1, 22050, 16, 4410}, {2, 44100, 16, 17640}, {1, 8000, 8, 800}, {2, 11025, 8, 2205}, {0, 44100, 16, 0}};
    for (const auto& c : cases) EXPECT_EQ(KdSpeakingLevel::WindowBytes({c.channels, c.rate, c.bits}), c.bytes);
}

TEST(SpeakingLevel, LevelsOfKnownSignals)
{
    const VLSoundBufferFormat mono16{1, 22050, 16}, mono8{1, 22050, 8}, mono24{1, 22050, 24};
    // 2205 samples are 4410 bytes, exactly the window of mono 16-bit at 22050 Hz.
    const std::string square = Pcm16(Square(2205, 32767));
    const std::string half = Pcm16(Square(2205, 8191));
    const std::string sine = Pcm16(Sine(2200, 16383));
    // 0x80 is the midpoint of unsigned 8-bit audio, yet the expected level of 128/255 shows that
    // 8-bit bytes are scaled from zero, not from that midpoint.
    const std::string silence8(4410, '\x80');
    const std::string loud8(100, '\xFF');
    const std::string zero16(4410, '\0');
    const struct {
        const char* what;
        VLSoundBufferFormat format;
        const std::string* data;
        float level;
        float tolerance;
    } cases[] = {
        {"full-scale square, clamped", mono16, &square, 1.0f, 0.0f},
        {"quarter-scale square", mono16, &half, 8191.0f / 2 / 16383, 1e-5f},
        {"sine: mean magnitude 2A/pi over two bytes", mono16, &sine, float(1.0 / M_PI), 2e-3f},
        {"16-bit silence", mono16, &zero16, 0.0f, 0.0f},
        {"8-bit silence reads about half", mono8, &silence8, 128.0f / 255, 1e-6f},
        {"8-bit full", mono8, &loud8, 1.0f, 0.0f},
        {"24 bits are not read", mono24, &square, 0.0f, 0.0f},
    };
    // The expected 16-bit levels fit the mean sample magnitude over 32766, capped at 1. The
    // quarter square gives 8191/32766, and the sine gives 2*16383/pi/32766 = 1/pi.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const float level = KdSpeakingLevel::Level(c.format, reinterpret_cast<const u8*>(c.data->data()),
                                                   static_cast<u32>(c.data->size()));
        // A tolerance of 0 makes EXPECT_NEAR an exact match, used where the result is clamped or
        // exactly zero.
        EXPECT_NEAR(level, c.level, c.tolerance);
    }
    // Nothing read is silence, not a division by zero.
    EXPECT_EQ(KdSpeakingLevel::Level(mono16, reinterpret_cast<const u8*>(square.data()), 0), 0.0f);
}

class SpeakingParameterTest : public KeldrinFixture {
protected:
    // The value of the script expression, or the error text.
    std::string Eval(VLUnit* unit, const std::string& expression)
    {
        lua_State* L = ScriptFor(unit);
        // Loads the library before each evaluation so the Keldrin table exists in the unit's
        // script state.
        Run(L, "VLLua.LoadLibrary('Keldrin')");
        // Clears earlier reports so that Reported sees only those of this expression.
        reports.clear();
        const std::string error = Run(L, "result = " + expression);
        // A script error comes back as its text in place of a value, so a failed comparison shows
        // the error.
        if (!error.empty()) return error;
        lua_getglobal(L, "result");
        // Numbers come back through std::to_string with six decimals, so 1.0 reads "1.000000".
        // Anything else reads "nil".
        std::string text = lua_isnumber(L, -1) ? std::to_string(lua_tonumber(L, -1)) : "nil";
        lua_pop(L, 1);
        return text;
    }
};

TEST_F(SpeakingParameterTest, ReadsTheNext100MillisecondsOfThePlayingSound)
{
    // A whole second of full-scale square wave, much longer than one window.
    sound.format = {1, 22050, 16};
    sound.pcm = Pcm16(Square(22050, 32767));
    VLUnit* unit = Make<VLUnit>(ClassIndex("Sound"), "Voice");
    Set(unit, "Sound", "voice.wav");
    ASSERT_NE(sound.last, nullptr);
    EXPECT_EQ(Eval(unit, "Keldrin.GetSpeakingParameter(u)"), std::to_string(1.0));
    // 4410 bytes is 100 ms of mono 16-bit at 22050 Hz, the only amount asked for.
    EXPECT_EQ(sound.last->asked, 4410u);
    EXPECT_TRUE(sound.last->keepsCopy); // reading was allowed first

    sound.format = {1, 22050, 8};
    sound.pcm = std::string(22050, '\x80');
    VLUnit* silent = Make<VLUnit>(ClassIndex("Sound"), "Silent");
    Set(silent, "Sound", "silence.wav");
    // 128/255 is about 0.50196, so only the first five characters are compared.
    EXPECT_EQ(Eval(silent, "Keldrin.GetSpeakingParameter(u)").substr(0, 5), "0.501");
    // A failed read is silence.
    sound.last->failReads = true;
    // sound.last is the silent unit's sound, so the failed read turns its 0.502 into 0.
    EXPECT_EQ(Eval(silent, "Keldrin.GetSpeakingParameter(u)"), std::to_string(0.0));
}

// A sound's file can claim any rate: the window is the bytes the sound holds
// when they are fewer than 100 ms of the claimed format, and a sound whose
// length is not a number reads as silence without being read.
TEST_F(SpeakingParameterTest, AHeaderClaimingAHugeRateReadsOnlyWhatTheSoundHolds)
{
    const struct {
        const char* what;
        std::optional<float> duration;
        vlx::u32 asked;
        double level;
    } cases[] = {
        {"100 bytes at 4 GHz", std::nullopt, 100, 1.0},
        {"an endless sound", std::numeric_limits<float>::infinity(), 0, 0.0},
        {"a length that is not a number", std::numeric_limits<float>::quiet_NaN(), 0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A rate of 0xFFFFFFFF makes 100 ms of the claimed format far larger than the 100 bytes
        // that 50 samples hold.
        sound.format = {1, 0xFFFFFFFFu, 16};
        sound.pcm = Pcm16(Square(50, 32767));
        sound.duration = c.duration;
        VLUnit* unit = Make<VLUnit>(ClassIndex("Sound"), "Claims");
        Set(unit, "Sound", "claims.wav");
        ASSERT_NE(sound.last, nullptr);
        // All 50 samples lie in the square's first half, each at -32767, so reading them all gives
        // level 1.
        EXPECT_EQ(Eval(unit, "Keldrin.GetSpeakingParameter(u)"), std::to_string(c.level));
        EXPECT_EQ(sound.last->asked, c.asked);
    }
}

// The module closed and made again, as a project reload that lists it does:
// its functions come from the new module object, not from the one deleted.
TEST_F(SpeakingParameterTest, AModuleLoadedAgainServesItsLibraryFromTheNewObject)
{
    // Drops the references the fixture holds before closing, then creates and initialises a new
    // module as the fixture first did.
    module->Release(3);
    DllCloseModule();
    const VLModuleCreateInfo info{&core, nullptr};
    module = DllCreateModule(&info);
    ASSERT_NE(module, nullptr);
    // Stages run in order from 0 to 3, and each must return 0.
    for (int stage = 0; stage <= 3; ++stage) ASSERT_EQ(module->Init(stage), 0);
    std::vector<VLLuaLibrary*> served;
    for (const auto& entry : lua.GetLibraries())
        if (entry.name == "Keldrin") served.push_back(entry.library);
    // Exactly one Keldrin entry, and it is the current instance. A library left from the closed
    // module would show as a second entry.
    EXPECT_EQ(served, std::vector<VLLuaLibrary*>{KeldrinInterface::Instance()});
    VLUnit* plain = Make<VLUnit>(unitClass, "Plain");
    lua_State* L = ScriptFor(plain);
    EXPECT_EQ(Run(L, "VLLua.LoadLibrary('Keldrin') Keldrin.UpdateCursorState()"), "");
}

// The binding outlives the module: a closed module leaves no library behind
// whose functions are gone with it.
TEST_F(SpeakingParameterTest, AClosedModuleTakesItsLibraryOutOfTheBinding)
{
    module->Release(3);
    DllCloseModule();
    module = nullptr;
    lua_State* late = ScriptFor(Make<VLUnit>(ClassIndex("Sound"), "Late"));
    // require fails with Lua's not-found message, so no Keldrin library remains registered.
    EXPECT_NE(Run(late, "require('Keldrin')").find("module 'Keldrin' not found"), std::string::npos);
}

TEST_F(SpeakingParameterTest, ArgumentErrorsAreReportedAndGiveNothing)
{
    // A unit of the plain class, so u is a unit but not a sound unit.
    VLUnit* plain = Make<VLUnit>(unitClass, "Plain");
    lua_State* L = ScriptFor(plain);
    ASSERT_EQ(Run(L, "VLLua.LoadLibrary('Keldrin')"), "");
    const struct {
        const char* call;
        const char* report;
    } cases[] = {
        {"Keldrin.GetSpeakingParameter(u)", "First parameter is not a sound unit"},
        {"Keldrin.GetSpeakingParameter(true)", "First parameter is not an unit or is a closed unit"},
        {"Keldrin.GetSpeakingParameter(12)", "First parameter is not an unit or is a closed unit"},
        {"Keldrin.GetSpeakingParameter()", "Invalid number of arguments"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        reports.clear();
        // Bad arguments raise no Lua error: Run returns an empty string, the call yields nil, and
        // the problem goes to the reports.
        EXPECT_EQ(Run(L, std::string("result = ") + c.call), "");
        lua_getglobal(L, "result");
        EXPECT_TRUE(lua_isnil(L, -1));
        lua_pop(L, 1);
        // On failure, prints the first report made, or that none was made.
        EXPECT_TRUE(Reported(c.report)) << (reports.empty() ? "no report" : reports.front());
    }
}

} // namespace keldrintest
