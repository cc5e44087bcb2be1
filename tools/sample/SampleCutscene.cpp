// The sample's cutscene: at start a comet crosses the window along a path, a
// caption appears while it flies, the bending cube of the 3D scene plays its
// animation twice, and a script event writes a line to the log when the
// comet lands. The Timeline is the cutscene module's class, so the
// generator's core loads that module (only it) from beside the program.
#include <string>
#include "SampleKit.h"
#include "SampleParts.h"
#include "VLCutscene/IVLCutscene.h"
#include "VLCutscene/IVLCutsceneEvent.h"
#include "units/VLUnitFactory.h"

namespace fs = std::filesystem;

namespace vlsample {

namespace {

// Event class indices of the cutscene module's built-in kinds.
constexpr int kMove2D = 0;
constexpr int kEnableDisable = 4;
constexpr int kSetAnimation = 6;
constexpr int kLuaEvent = 7;
// Indices of the base parameters every event has.
constexpr int kStartParam = 0;
constexpr int kDurationParam = 1;
constexpr int kTargetParam = 4;
constexpr int kFirstOwnParam = 5;

struct PathStep {
    int x, y;
    float start, duration;
};

void SetNumber(vlx::IVLCutsceneEvent* event, int index, float value)
{
    vlx::VLCutsceneParamValue v;
    v.type = vlx::CUTSCENE_PARAM_TIME;
    v.number = value;
    v.expression = "";
    event->SetParam(index, &v);
}

void SetInteger(vlx::IVLCutsceneEvent* event, int index, int value)
{
    vlx::VLCutsceneParamValue v;
    v.integer = value;
    event->SetParam(index, &v);
}

void SetText(vlx::IVLCutsceneEvent* event, int index, const char* text)
{
    vlx::VLCutsceneParamValue v;
    v.type = vlx::CUTSCENE_PARAM_STRING;
    v.text = text;
    event->SetParam(index, &v);
}

vlx::IVLCutsceneEvent* AddEvent(vlx::IVLCutscene* cutscene, int track, int kind, float start, float duration,
                                vlx::VLUnit* target)
{
    vlx::IVLCutsceneEvent* event = cutscene->GetEvent(track, cutscene->AddEvent(track, kind));
    SetNumber(event, kStartParam, start);
    SetNumber(event, kDurationParam, duration);
    SetInteger(event, kTargetParam, target->GetIndex());
    return event;
}

} // namespace

bool LinkCutsceneModule(const fs::path& work) { return LinkModule(work, "VLCutscene.so"); }

bool AddSampleCutscene()
{
    vlx::VLUnit* comet = MakeStoredUnit("Sprite", "Comet", 0x002C0A5686841C01ull);
    vlx::VLUnit* caption = MakeStoredUnit("GUIText", "CutsceneCaption", 0x002C0A5686841C02ull);
    vlx::VLUnit* intro = MakeStoredUnit("Timeline", "Intro", 0x002C0A5686841C03ull);
    vlx::VLUnit* font = Find("Font");
    vlx::VLUnit* bender = Find("Bender");
    vlx::IVLCutscene* cutscene = vlx::QueryInterfaceT<vlx::IVLCutscene>(intro);
    if (!comet || !caption || !intro || !font || !bender || !cutscene) return false;

    Set(comet, "Image", 0, "images\\star_gold.tga");
    Set(comet, "Position~X~Y", 0, "720");
    Set(comet, "Position~X~Y", 1, "520");
    Set(caption, "Font", 0, std::to_string(font->GetIndex()));
    Set(caption, "Text", 0, "A comet crosses the sky");
    Set(caption, "Position~X~Y", 0, "280");
    Set(caption, "Position~X~Y", 1, "100");
    Set(caption, "AutoDimension", 0, "true");
    Set(caption, "Enabled", 0, "false");
    const std::string script = "Script";
    intro->SetAttributeByName(&script, "script\\cutscene.lua");

    for (int track = 0; track < 4; ++track) cutscene->AddTrack();
    const PathStep path[] = {{560, 140, 0.5f, 1.5f}, {240, 120, 2.0f, 1.5f}, {120, 420, 3.5f, 1.5f}};
    for (const PathStep& step : path) {
        vlx::IVLCutsceneEvent* move = AddEvent(cutscene, 0, kMove2D, step.start, step.duration, comet);
        SetInteger(move, kFirstOwnParam, step.x);
        SetInteger(move, kFirstOwnParam + 1, step.y);
    }
    AddEvent(cutscene, 1, kEnableDisable, 1.0f, 3.5f, caption);
    SetText(AddEvent(cutscene, 2, kLuaEvent, 5.0f, 0.0f, intro), kFirstOwnParam, "Announce(3)");
    vlx::IVLCutsceneEvent* bend = AddEvent(cutscene, 3, kSetAnimation, 2.5f, 1.0f, bender);
    SetText(bend, kFirstOwnParam, "bend");
    vlx::VLCutsceneParamValue loops;
    loops.unsignedValue = 2;
    loops.expression = "";
    bend->SetParam(kFirstOwnParam + 1, &loops);
    return true;
}

} // namespace vlsample
