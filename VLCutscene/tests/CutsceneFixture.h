#pragma once
// The cutscene module made through its exports beside the host's 2D and 3D
// classes (a real unit factory, the real Lua binding and serialiser), with
// unit scripts that record their calls and answer as a test tells them.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>
#include "IVLCutsceneEvent.h"
#include "VLCutscene.h"
#include "VLCutsceneEvent.h"
#include "VLCutsceneEventManager.h"
#include "VLCutsceneInterface.h"
#include "units3d/tests/Units3DFixture.h"
#include "vlx/IVLModuleExt.h"
#include "vlx/VLModuleCreateInfo.h"

extern "C" vlx::IVLModuleExt* DllCreateModule(const vlx::VLModuleCreateInfo* info);
extern "C" int DllCloseModule();

namespace cutscenetest {

// Event class indices of the built-in kinds.
enum Kind { MOVE2D, MOVE3D, ENABLE, DISABLE, ENABLE_DISABLE, SET_FRAME, SET_ANIMATION, LUA_EVENT, ROTATION2D,
            ROTATION3D, WAIT };

// Unit scripts: every call is kept as "<unit>:<function>(<args>)"; a function
// listed in `answers` returns the boolean true that many times, then false;
// one listed in `numeric` returns the number 1.
class AnsweringScripts : public vlxtest::RecordingScripts {
public:
    std::map<std::string, int> answers;
    std::set<std::string> numeric;

    int CallUnitFunction(vlx::VLUnit* unit, const char* name, int count, const vlx::SScriptArg* args,
                         vlx::SScriptArg* result) override
    {
        std::string call = *unit->GetName() + ":" + name + "(";
        for (int i = 0; i < count; ++i) {
            if (i) call += ",";
            call += args[i].type == vlx::SCRIPT_ARG_STRING ? "'" + std::string(args[i].text) + "'"
                                                           : Number(args[i].number);
        }
        calls.push_back(call + ")");
        if (onCall) onCall(unit, name);
        if (result && numeric.count(name)) {
            result->type = vlx::SCRIPT_ARG_FLOAT;
            result->number = 1;
        }
        auto it = answers.find(name);
        if (result && it != answers.end()) {
            result->type = vlx::SCRIPT_ARG_BOOLEAN;
            result->boolean = it->second > 0;
            if (it->second > 0) --it->second;
        }
        return 0;
    }

private:
    static std::string Number(float value)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%g", value);
        return text;
    }
};

class CutsceneFixture : public vlxtest::Units3DFixture {
protected:
    void SetUp() override
    {
        Units3DFixture::SetUp();
        core.Add(factory);
        factory->SetScriptEvents(&answering);
        device3D.mode.width = 640;
        device3D.mode.height = 480;
        const vlx::VLModuleCreateInfo info{&core, nullptr};
        module = DllCreateModule(&info);
        ASSERT_NE(module, nullptr);
        for (int stage = 0; stage <= 3; ++stage) ASSERT_EQ(module->Init(stage), 0);
        timelineClass = ClassIndex("Timeline");
        ASSERT_GE(timelineClass, 0);
    }
    void TearDown() override
    {
        answering.onCall = nullptr;
        Units3DFixture::TearDown();
        DllCloseModule();
    }

    // A Timeline unit and its module object.
    vlx::VLCutscene* MakeTimeline(const std::string& name = "T")
    {
        vlx::VLUnit* unit = Make<vlx::VLUnit>(timelineClass, name);
        return unit ? Of(unit) : nullptr;
    }
    static vlx::VLCutscene* Of(vlx::IVLUnit* unit) { return dynamic_cast<vlx::VLCutscene*>(unit->GetExternal()); }
    // A unit whose script answers calls.
    template <class T>
    T* Scripted(T* unit)
    {
        answering.states.insert(unit);
        return unit;
    }

    // An event of the class on the track (made when missing), placed in time.
    vlx::IVLCutsceneEvent* Add(vlx::VLCutscene* timeline, int track, int classIndex, float start, float duration,
                               vlx::IVLUnit* target = nullptr)
    {
        while (timeline->GetTrackCount() <= track) timeline->AddTrack();
        vlx::IVLCutsceneEvent* event = timeline->GetEvent(track, timeline->AddEvent(track, classIndex));
        SetNumber(event, "Start", start);
        SetNumber(event, "Delay", duration);
        if (target) SetInt(event, 4, target->GetIndex());
        return event;
    }
    static int ParamIndex(vlx::IVLCutsceneEvent* event, const std::string& name)
    {
        for (int i = 0; i < event->GetParamCount(); ++i)
            if (event->GetParamInfo(i)->name == name) return i;
        return -1;
    }
    static void SetNumber(vlx::IVLCutsceneEvent* event, const std::string& name, float value)
    {
        vlx::VLCutsceneParamValue v;
        v.type = vlx::CUTSCENE_PARAM_FLOAT;
        v.number = value;
        event->SetParam(ParamIndex(event, name), &v);
    }
    static void SetInt(vlx::IVLCutsceneEvent* event, int index, int value)
    {
        vlx::VLCutsceneParamValue v;
        v.integer = value;
        event->SetParam(index, &v);
    }
    static void SetInt(vlx::IVLCutsceneEvent* event, const std::string& name, int value)
    {
        SetInt(event, ParamIndex(event, name), value);
    }
    static void SetText(vlx::IVLCutsceneEvent* event, const std::string& name, const std::string& text)
    {
        vlx::VLCutsceneParamValue v;
        v.type = vlx::CUTSCENE_PARAM_STRING;
        v.text = text.c_str();
        event->SetParam(ParamIndex(event, name), &v);
    }
    static vlx::VLCutsceneParamValue Get(vlx::IVLCutsceneEvent* event, const std::string& name)
    {
        vlx::VLCutsceneParamValue v;
        event->GetParam(ParamIndex(event, name), &v);
        return v;
    }
    // Enabling, as the host does it: rewinds and measures the length.
    static void Start(vlx::VLCutscene* timeline) { timeline->OnEnabledChanged(true); }
    static void Frames(vlx::VLCutscene* timeline, int count, float dt)
    {
        for (int i = 0; i < count; ++i) timeline->PostUpdate(dt);
    }
    static std::vector<int> Position(vlx::IVLUnit* unit)
    {
        const vlx::s32* p = dynamic_cast<vlx::IVLUnit2D*>(unit)->GetPosition();
        return {p[0], p[1]};
    }
    static void Place(vlx::IVLUnit* unit, int x, int y)
    {
        const vlx::s32 p[2] = {x, y};
        dynamic_cast<vlx::IVLUnit2D*>(unit)->SetPosition(p);
    }
    // A script state of the unit (global u) with the base library and "VLCutscene".
    lua_State* ScriptOf(vlx::VLUnit* unit)
    {
        lua_State* L = ScriptFor(unit);
        EXPECT_EQ(Run(L, "VLLua.LoadLibrary('base') VLLua.LoadLibrary('VLCutscene')"), "");
        return L;
    }
    std::vector<std::pair<std::string, int>>& LogLines() { return log.lines; }

    AnsweringScripts answering;
    vlx::IVLModuleExt* module = nullptr;
    int timelineClass = -1;
};

} // namespace cutscenetest
