// The sample projects as users get them: started the way the program starts,
// with every built module, run for frames, their scripts' events raised and
// the button and the click area reached through the window's event queue. Any
// script error fails: the script log, standard error and the program's log
// are read.
#include <gtest/gtest.h>
#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/StartupApplication.h"
#include "core/VLCore.h"
#include "resources/VLResources.h"
#include "support/EngineFrame.h"
#include "support/HeadlessDrivers.h"
#include "support/SampleStaging.h"
#include "support/ScriptArgs.h"
#include "support/TempDir.h"
#include "support/WindowInput.h"
#include "units/VLUnit.h"
#include "units/VLUnitFactory.h"
#include "core/HostCore.h"
#include "vlx/IVLGraphicDevice.h"
#include "vlx/IVLUnitSprite.h"
#include "vlx/SScriptArg.h"

namespace {

using vlxtest::IntegerArg;
using vlxtest::TextArg;

namespace fs = std::filesystem;

struct Event {
    const char* script; // the file name of the unit's script
    const char* name;
    std::vector<vlx::SScriptArg> args;
};

class SampleScriptsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vlxtest::UseHeadlessDrivers(dir_.Path());
    }

    void TearDown() override
    {
        if (started_) vlx::ShutdownApplication();
        if (capturing_) testing::internal::GetCapturedStderr();
        delete cwd_;
    }

    // The sample copied as run-demo.sh stages it, started by the program's own
    // start-up; generalKeys go to the [General] section that ends its config.ini.
    void Start(const std::string& sample, const std::string& generalKeys = "")
    {
        vlxtest::StageSampleProject(dir_.Path(), sample);
        // Script errors go to loglua.txt too.
        dir_.Write("config.ini", dir_.Read("config.ini") + "\r\n" + generalKeys + "\r\n[Script]\r\nLogOnDisk=1\r\n");
        cwd_ = new vlxtest::ScopedCurrentDirectory(dir_.Path());
        testing::internal::CaptureStderr();
        capturing_ = true;
        started_ = vlx::InitApplication();
        ASSERT_TRUE(started_) << vlx::GetStartupErrorCode();
        core_ = vlx::VLCore::Instance();
        ASSERT_NE(core_, nullptr);
        input_ = vlxtest::WindowInput();
        ASSERT_NE(input_.Window(), nullptr);
        SDL_SetWindowSize(input_.Window(), 800, 600);
    }

    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) vlxtest::EngineFrame(core_);
    }

    void Click(int x, int y, Uint32 time) { ASSERT_TRUE(input_.Click(SDL_BUTTON_LEFT, x, y, time)); }

    void Press(SDL_Scancode scancode) { ASSERT_TRUE(input_.Press(scancode)); }

    // The units of the project by the file name of their script.
    std::map<std::string, std::vector<vlx::VLUnit*>> UnitsByScript()
    {
        std::map<std::string, std::vector<vlx::VLUnit*>> out;
        vlx::VLUnitFactory* factory = vlx::VLUnitFactory::Instance();
        for (vlx::s32 i = 0; i < factory->Units().Size(); ++i) {
            vlx::VLUnit* unit = factory->Units().At(i);
            if (!unit || unit->ScriptPath().empty()) continue;
            std::string name = unit->ScriptPath();
            name = name.substr(name.find_last_of("\\/") + 1);
            out[name].push_back(unit);
        }
        return out;
    }

    vlx::VLUnit* Unit(const char* name)
    {
        vlx::IVLUnit* found = nullptr;
        vlx::VLUnitFactory::Instance()->FindUnit(name, nullptr, &found);
        return vlx::VLUnit::Of(found);
    }

    // Every script of the sample (in script/, or in packed/ for its pack)
    // runs: the startup script at the load, each other one in the units that
    // name it, then the events.
    void RunEveryScript(const std::string& sample, const std::vector<Event>& events)
    {
        Frames(30);
        const auto units = UnitsByScript();
        std::set<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(VELMORA_SOURCE_DIR) / "samples" / sample)) {
            if (entry.path().extension() == ".lua") files.insert(entry.path().filename().string());
        }
        ASSERT_FALSE(units.empty()) << "no unit of " << sample << " has a script";
        for (const std::string& name : files) {
            if (name == "startup.lua") continue;
            const auto found = units.find(name);
            ASSERT_NE(found, units.end()) << name << " is the script of no unit";
            for (vlx::VLUnit* unit : found->second) EXPECT_NE(unit->ScriptState(), nullptr) << name << " in " << *unit->GetName();
        }
        for (const auto& entry : units) EXPECT_EQ(files.count(entry.first), 1u) << entry.first << " is missing";
        for (const Event& event : events) {
            const auto found = units.find(event.script);
            ASSERT_NE(found, units.end()) << event.script;
            for (vlx::VLUnit* unit : found->second) {
                EXPECT_EQ(unit->CallScript(event.name, static_cast<int>(event.args.size()), event.args.data(), nullptr), 0)
                    << event.script << " " << event.name;
            }
        }
        Frames(5);
    }

    // No script error reached the script log, standard error or the log.
    void ExpectNoScriptErrors()
    {
        vlx::ShutdownApplication();
        started_ = false;
        const std::string err = testing::internal::GetCapturedStderr();
        capturing_ = false;
        EXPECT_EQ(err.find("Script error"), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(fs::path(dir_.Path()) / "loglua.txt")) << dir_.ReadIfAny("loglua.txt");
        EXPECT_EQ(Log().find("Unable to open"), std::string::npos) << Log();
    }

    // What a run of the project has loaded and made: the resources held by
    // the cache, and each unit with its class, its script state and, for a
    // sprite, whether it has its frames.
    struct RunState {
        std::set<std::string> resources;
        vlx::u32 unnamedResources = 0; // sounds, run-time textures
        std::vector<std::string> units;
    };
    RunState State()
    {
        RunState state;
        const vlx::VLResources* resources = vlx::VLResources::Instance();
        for (size_t i = 0; i < resources->Managed().SlotCount(); ++i) {
            const vlx::s32 slot = static_cast<vlx::s32>(i);
            if (resources->Managed().IsLive(slot) && resources->Managed().At(slot).resource)
                state.resources.insert(resources->Managed().At(slot).name);
        }
        state.unnamedResources = resources->Unmanaged().Count();
        vlx::VLUnitFactory* factory = vlx::VLUnitFactory::Instance();
        for (vlx::s32 i = 0; i < factory->Units().Size(); ++i) {
            vlx::VLUnit* unit = factory->Units().At(i);
            if (!unit) continue;
            std::string text = *unit->GetName() + " class " + std::to_string(unit->GetClassIndex());
            if (unit->ScriptState()) text += " scripted";
            if (auto* sprite = vlx::QueryInterfaceT<vlx::IVLUnitSprite>(static_cast<vlx::IVLUnit*>(unit)))
                text += sprite->HasFrames() ? " with frames" : " without frames";
            state.units.push_back(text);
        }
        return state;
    }

    // Runs the sample, reloads it through the core and runs it again: the
    // second run loads and makes what the first did, and its scripts log the
    // same lines (the log starts again at each load).
    void ExpectAReloadToRunAsTheFirstRun(const std::string& sample, const std::vector<Event>& events,
                                         const std::vector<std::string>& resources, const std::vector<std::string>& lines)
    {
        // Both runs take the same steps of game time, so that their timers
        // (the warp room's flickering lamp) show the same frames.
        Start(sample, "FIXED_DT=16");
        RunEveryScript(sample, events);
        const RunState first = State();
        for (std::string path : resources) {
            path = vlx::VLResources::ToLower(path);
            std::replace(path.begin(), path.end(), '/', '\\');
            const auto named = [&path](const std::string& name) {
                return name.size() >= path.size() && name.compare(name.size() - path.size(), path.size(), path) == 0;
            };
            EXPECT_TRUE(std::any_of(first.resources.begin(), first.resources.end(), named)) << path;
        }
        const std::string firstLog = Log();
        core_->RequestReload();
        Frames(1);
        // A reload leaves the game stopped until the window is activated again.
        core_->SetActivation(2);
        core_->SetActivation(1);
        RunEveryScript(sample, events);
        const RunState second = State();
        EXPECT_EQ(second.resources, first.resources);
        EXPECT_EQ(second.unnamedResources, first.unnamedResources);
        EXPECT_EQ(second.units, first.units);
        ExpectNoScriptErrors();
        const std::string secondLog = Log();
        for (const std::string& line : lines) {
            EXPECT_NE(firstLog.find(line), std::string::npos) << line << "\n" << firstLog;
            EXPECT_NE(secondLog.find(line), std::string::npos) << line << "\n" << secondLog;
        }
        for (const std::string& log : {firstLog, secondLog})
            EXPECT_EQ(log.find("Error loading"), std::string::npos) << log;
    }

    std::string Log() const { return fs::exists(fs::path(dir_.Path()) / "log.txt") ? dir_.Read("log.txt") : ""; }

    vlxtest::TempDir dir_;
    vlxtest::ScopedCurrentDirectory* cwd_ = nullptr;
    bool started_ = false;
    bool capturing_ = false;
    vlx::VLCore* core_ = nullptr;
    vlxtest::WindowInput input_;
};

TEST_F(SampleScriptsTest, TheMainSampleRunsEveryScriptWithoutAnError)
{
    Start("project");
    RunEveryScript("project", {
                                  {"timer.lua", "OnTimeOut", {}},
                                  {"moviepacked.lua", "OnTimeOut", {}},
                                  {"cutscene.lua", "Announce", {IntegerArg(3)}},
                              });
    vlx::VLUnit* red1 = Unit("BallRed1");
    vlx::VLUnit* red3 = Unit("BallRed3");
    ASSERT_TRUE(red1 && red3);
    vlx::SScriptArg balls[2];
    balls[0].type = balls[1].type = vlx::SCRIPT_ARG_UNIT;
    balls[0].unitIndex = red1->GetIndex();
    balls[1].unitIndex = red3->GetIndex();
    EXPECT_EQ(UnitsByScript().at("collisions.lua").front()->CallScript("OnCollision", 2, balls, nullptr), 0);
    Frames(1);
    ExpectNoScriptErrors();
    const std::string log = Log();
    for (const char* line : {"Sample project: startup script ran", "Pulse: script started for unit Pulse",
                             "Cutscene: the comet landed after 3 moves", "Collision 1: BallRed1 and BallRed3"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

// The program opens its window at the configured screen size: on a video
// driver that keeps a window's first framebuffer, the frame is still shown
// whole, pixel for pixel as the device drew it.
TEST_F(SampleScriptsTest, TheWindowShowsTheWholeFrame)
{
    Start("project");
    Frames(3);
    vlx::IVLGraphicDevice* device = vlx::HostQuery<vlx::IVLGraphicDevice>();
    ASSERT_NE(device, nullptr);
    constexpr int kWidth = 800, kHeight = 600;
    std::vector<unsigned char> frame(std::size_t(kWidth) * kHeight * 4);
    ASSERT_EQ(device->CaptureScreen(frame.data(), true), 0);
    std::vector<unsigned char> window(frame.size());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_BGRA, GL_UNSIGNED_BYTE, window.data());
    std::size_t differing = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            for (int c = 0; c < 3; ++c)
                differing += frame[(std::size_t(y) * kWidth + std::size_t(x)) * 4 + std::size_t(c)] !=
                             window[(std::size_t(kHeight - 1 - y) * kWidth + std::size_t(x)) * 4 + std::size_t(c)];
    EXPECT_EQ(differing, 0u);
}

// The button answers a click on it and the space bar; the area a click inside it.
TEST_F(SampleScriptsTest, TheButtonAndTheAreaAnswerTheMouseAndTheKeyboard)
{
    Start("project");
    Frames(5);
    Click(100, 540, 1000);
    Frames(2);
    Press(SDL_SCANCODE_SPACE);
    Frames(2);
    Click(40, 40, 5000);
    Frames(2);
    vlx::VLUnit* count = Unit("ClickCount");
    ASSERT_NE(count, nullptr);
    vlx::VLUnitFactory* factory = vlx::VLUnitFactory::Instance();
    std::string text;
    factory->GetAttributeText(count->GetIndex(), factory->FindAttribute(count->GetClassIndex(), "Text"), 0, &text);
    ExpectNoScriptErrors();
    const std::string log = Log();
    for (const char* line : {"Button: clicked 1", "Button: space bar 2", "Area: clicked at 40, 40"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_NE(text.find("Pressed"), std::string::npos) << text;
}

TEST_F(SampleScriptsTest, TheMainSampleRunsAgainAfterAReload)
{
    ExpectAReloadToRunAsTheFirstRun(
        "project", {{"cutscene.lua", "Announce", {IntegerArg(3)}}, {"button.lua", "OnMouseLDown", {IntegerArg(1), IntegerArg(1)}}},
        {"movie/bar0.tga", "images/star_gold.tga", "images/font.tga", "meshes/cube.vlmesh",
         "meshes/bend.vlanim", "StartupFont.bmp"},
        {"Sample project: startup script ran", "Pulse: script started for unit Pulse",
         "Cutscene: the comet landed after 3 moves", "Button: clicked 1"});
}

TEST_F(SampleScriptsTest, TheWarpRoomRunsAgainAfterAReload)
{
    ExpectAReloadToRunAsTheFirstRun("keldrin",
                                    {{"flicker.lua", "OnTimeOut", {}},
                                     {"hotspots.lua", "OnMouseLDown", {TextArg("lamp"), TextArg("hotspot")}}},
                                    {"lamp/bright.tga", "room/face0.tga"}, {"Warp area: clicked lamp"});
}

// config.ini is read again at each load: a screen width of 0 written while
// the game runs makes the graphic device fail at the reload, and its module is
// closed. The game runs on without a device, as it would without the module.
TEST_F(SampleScriptsTest, AReloadWhoseGraphicDeviceFailsRunsOnWithoutIt)
{
    Start("project");
    Frames(5);
    std::string config = dir_.Read("config.ini");
    const size_t width = config.find("ScreenWidth=800");
    ASSERT_NE(width, std::string::npos);
    dir_.Write("config.ini", config.replace(width, 15, "ScreenWidth=0"));
    core_->RequestReload();
    Frames(1);
    core_->SetActivation(2);
    core_->SetActivation(1);
    Frames(5);
    Click(100, 540, 1000);
    Frames(2);
    EXPECT_EQ(vlx::HostQuery<vlx::IVLGraphicDevice>(), nullptr);
}

TEST_F(SampleScriptsTest, TheWarpRoomRunsEveryScriptWithoutAnError)
{
    Start("keldrin");
    RunEveryScript("keldrin", {
                                  {"flicker.lua", "OnTimeOut", {}},
                                  {"hotspots.lua", "OnMouseOn", {TextArg("lamp"), TextArg("hotspot")}},
                                  {"hotspots.lua", "OnMouseLDown", {TextArg("lamp"), TextArg("hotspot")}},
                                  {"hotspots.lua", "OnMouseLDown", {TextArg("screen"), TextArg("hotspot")}},
                                  {"hotspots.lua", "OnMouseLUp", {TextArg("screen"), TextArg("hotspot")}},
                                  {"hotspots.lua", "OnMouseOff", {TextArg("screen"), TextArg("hotspot")}},
                              });
    ExpectNoScriptErrors();
    const std::string log = Log();
    for (const char* line : {"Warp area: over lamp (hotspot)", "Warp area: clicked lamp", "Warp area: clicked screen",
                             "Warp area: left screen"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

} // namespace
