// Every relation a unit holds to another (a mesh's or decal's TextureSprite,
// Layer, Cameras, a collision group's members, a parent and its children, a
// caster's shadow spot, a text's font, a blender's units, a sound's effects,
// a render target, a material, a mirror and what it reflects, a fog, a unit
// following a mesh node), and every step a script or the host takes on
// either end: close it, switch it off and on, move it to another parent,
// copy it, commit another of its attributes, set an attribute by name,
// unload its file, reload the project, declare a new attribute of its class.
// Then frames update, draw and pick, and what the scene shows (the frame's
// pixels, each end's relation, state and picks) must be what a fresh project
// built in the state the step left shows: the relation made at once without
// the end that closed, with the copy made as a unit of its own, with the end
// under the other parent, with the attribute declared first.
//
// Each row, and each fresh project, runs in a process of its own, a few at a
// time, on a project of the driver's unit alone (Pulse, whose script makes
// the row's units) and the images and meshes the rows show.
#include <gtest/gtest.h>
#include <fnmatch.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/StartupApplication.h"
#include "core/VLCore.h"
#include "platform/os/OsMessage.h"
#include "support/ChildProcessText.h"
#include "support/ScriptArgs.h"
#include "support/TempDir.h"
#include "units/tests/GeneratedProjects.h"
#include "units/VLUnit.h"
#include "units/VLUnitFactory.h"
#include "vlx/IVLGraphicDevice.h"
#include "vlx/SScriptArg.h"

namespace {

using vlxtest::TextArg;

namespace fs = std::filesystem;

// The relations, as the driver script names them.
const char* const kRelations[] = {"MeshTextureSprite", "DecalTextureSprite", "Layer",         "Cameras",
                                  "Collisioners",      "Collisionables",     "ParentChildren", "ShadowSpot",
                                  "TextFont",          "BlendedUnits",       "SoundEffects",   "RenderTarget",
                                  "MeshShader",        "MirrorReflects",     "Fog",            "FollowsMeshNode"};

const char* const kSteps[] = {"Close",         "SwitchOffAndOn", "MoveToAnotherParent", "Copy",
                              "CommitAnother", "SetByName",      "UnloadItsFile",       "ReloadTheProject",
                              "DeclareAnAttribute"};

// The driver, in the script of the project's unit Pulse. Each end is a unit
// of the end's class, saved with its file, under RowHome; for the rows that
// declare an attribute, of a script class of its own derived from it.
const char* const kDriverScript = R"(VLLua.LoadLibrary('base')
VLLua.LoadLibrary('string')
VLLua.LoadLibrary('table')
VLLua.LoadLibrary('VLUnitFactory')
VLLua.LoadLibrary('VLLog')
local function Try(what, f)
  local ok, message = pcall(f)
  if not ok then VLLog.Log('RELATION ' .. what .. ': ' .. tostring(message)) end
end
local function Named(name)
  if not VLUnitFactory.DoesUnitExist(name) then return nil end
  local u = VLUnitFactory.GetUnit(name)
  if u and not u.IsNull() then return u end
end
local function IsRow(name) return string.sub(name, 1, 3) == 'Row' end
local serial = 0
local scripted = false
local function ClassOf(base)
  if not scripted then return base end
  local name = 'Row' .. base
  if VLUnitFactory.GetClass(name) < 0 then
    serial = serial + 1
    VLUnitFactory.RegisterClass(name, base, string.format('7E1A0000%08X', serial))
  end
  return name
end
local function Mesh(u, x)
  u.Mesh = 'meshes\\cube.vlmesh'
  u.Textures = 'meshes\\checker.tga'
  u.AutoAnimation = false
  u.Position_X = x
end
local function Sprite(u, x, y)
  u.Image = 'images\\ball_red.tga'
  u.Position_X = x
  u.Position_Y = y
end
-- Each relation: its two ends (class and set-up), which end holds the
-- relation in which attribute, and how it is made.
local R = {}
R.MeshTextureSprite = {
  A = {'Mesh', function(u) Mesh(u, -1.5) end},
  B = {'Embeddable', function(u) Sprite(u, 40, 40) end},
  holder = 'A', attr = 'TextureSprite',
  join = function(a, b) a.TextureSprite = b end,
}
R.DecalTextureSprite = {
  A = {'Decal', function(u) u.Textures = 'images\\tile.tga'; u.Position_Y = 0.5 end},
  B = {'Embeddable', function(u) Sprite(u, 40, 40) end},
  holder = 'A', attr = 'TextureSprite',
  join = function(a, b) a.TextureSprite = b end,
}
R.Layer = {
  A = {'Sprite', function(u) Sprite(u, 100, 100) end},
  B = {'Layer', function(u) end},
  holder = 'A', attr = 'Layer',
  join = function(a, b) a.Layer = b end,
}
-- A camera made active switches the screen's camera off (it replaces it):
-- once it goes, the eye stays off.
R.Cameras = {
  A = {'Mesh', function(u) Mesh(u, 1.5) end},
  B = {'Camera', function(u) u.Position_Y = 3; u.Position_Z = -5; u.Active = true; u.Viewport_Right = 400; u.Viewport_Bottom = 300 end},
  holder = 'A', attr = 'Cameras', replacesEye = true,
  join = function(a, b) a.Cameras = {b} end,
}
R.Collisioners = {
  A = {'Sprite', function(u) Sprite(u, 100, 100) end},
  B = {'CollisionGroup', function(u) end},
  holder = 'B', attr = 'Collisioners',
  join = function(a, b) b.Collisioners = {a} end,
}
R.Collisionables = {
  A = {'Sprite', function(u) Sprite(u, 100, 100) end},
  B = {'CollisionGroup', function(u) end},
  holder = 'B', attr = 'Collisionables',
  join = function(a, b) b.Collisionables = {a} end,
}
R.ParentChildren = {
  A = {'Sprite', function(u) Sprite(u, 30, 20) end},
  B = {'Sprite', function(u) Sprite(u, 200, 150) end},
  holder = 'A', attr = 'Parent', parentLink = true,
  join = function(a, b) a.Parent = b end,
}
R.ShadowSpot = {
  A = {'Mesh', function(u) Mesh(u, 0); u.Position_Y = 1; u.ShadowType = 1 end},
  B = {'ShadowSpot', function(u) u.Texture = 'images\\glass.tga'; u.Dimension_Width = 3; u.Dimension_Height = 3 end},
  holder = 'A', attr = 'ShadowSpot',
  join = function(a, b) a.ShadowSpot = b end,
  -- A floor whose material receives the spots.
  scene = function(home)
    local shader = VLUnitFactory.CreatePermanentUnit('Shader', 0)
    shader.Name = 'RowFloorShader'
    shader.ShadowSpotReceiver = true
    local floor = VLUnitFactory.CreatePermanentUnit('Mesh', 0)
    floor.Name = 'RowFloor'
    Mesh(floor, 0)
    floor.Position_Y = -0.1
    floor.Scale_X = 6; floor.Scale_Y = 0.1; floor.Scale_Z = 6
    floor.Shader = shader
  end,
}
R.TextFont = {
  A = {'GUIText', function(u) u.Text = 'Relations'; u.Position_X = 60; u.Position_Y = 400 end},
  B = {'GUIFont', function(u) u.Image = 'images\\font.tga' end},
  holder = 'A', attr = 'Font',
  join = function(a, b) a.Font = b end,
}
R.BlendedUnits = {
  A = {'Sprite', function(u) Sprite(u, 100, 100) end},
  B = {'PSBlender', function(u) u.Position_X = 80; u.Position_Y = 80; u.Dimension_Width = 100; u.Dimension_Height = 100 end},
  holder = 'B', attr = 'BlendedUnits',
  join = function(a, b) b.BlendedUnits = {a} end,
}
R.SoundEffects = {
  A = {'Sound', function(u) end},
  B = {'SoundEffectEcho', function(u) end},
  holder = 'A', attr = 'Effects',
  join = function(a, b) a.Effects = {b} end,
}
-- The target keeps what was drawn into it, which no fresh project without
-- the sprite has: it lies beyond the frame, which shows the sprite only when
-- it draws on the screen.
R.RenderTarget = {
  A = {'Sprite', function(u) Sprite(u, 10, 10) end},
  B = {'RenderTarget', function(u) u.Position_X = 900; u.Position_Y = 300; u.Dimension_Width = 128; u.Dimension_Height = 128; u.Active = true; u.ClearAtCreation = true end},
  holder = 'A', attr = 'RenderTarget',
  join = function(a, b) a.RenderTarget = b end,
}
R.MeshShader = {
  A = {'Mesh', function(u) Mesh(u, 1) end},
  B = {'Shader', function(u) u.Ambient = 0xFF2040A0; u.Emissive = 0xFFFFFFFF end},
  holder = 'A', attr = 'Shader',
  join = function(a, b) a.Shader = b end,
}
-- The mesh's own flag: every mirror there is reflects it, and it keeps the
-- flag when the mirror goes.
R.MirrorReflects = {
  A = {'Mesh', function(u) Mesh(u, -1); u.MirrorReflectable = true end},
  B = {'Mirror', function(u) u.Position_Z = 3; u.Rotation_X = -90; u.Size_X = 6; u.Size_Y = 4 end},
  holder = 'A', attr = 'MirrorReflectable',
}
R.Fog = {
  A = {'Mesh', function(u) Mesh(u, 0); u.Position_Z = 20 end},
  B = {'Fog', function(u) u.FogColor = 0xFF8080FF; u.FogStart = 2; u.FogEnd = 30 end},
}
-- A follower whose mesh goes keeps the place the node last gave it, which
-- none of its attributes holds: its own place is the node's (0.5 above the
-- mesh's origin), so that a fresh project without the mesh shows it there too.
R.FollowsMeshNode = {
  A = {'Mesh', function(u) Mesh(u, 2); u.Position_Y = 0.5; u.Scale_X = 0.3; u.Scale_Y = 0.3; u.Scale_Z = 0.3 end},
  B = {'Mesh', function(u) Mesh(u, 2); u.Mesh = 'meshes\\shadowed.vlmesh' end},
  unsaved = true,
  join = function(a, b) a.AttachToMesh(b, 'Tip') end,
}
local function Make(r, e, file, parent, name)
  local u = VLUnitFactory.CreatePermanentUnit(ClassOf(r[e][1]), file)
  u.Name = name
  u.Parent = parent
  r[e][2](u)
  return u
end
local function Declare(r, e)
  local class = VLUnitFactory.GetClass(ClassOf(r[e][1]))
  VLUnitFactory.RegisterAttribute(class + 1, 'RowValue', 2, string.format('7E1B0000%08X', class))
end
-- The relation built in a variant: plain, without an end (noA), an end in
-- the second file (fileA), under the other parent (movedA), with a copy
-- made as a unit of its own (copyA), after its class declared an attribute
-- (declA), or as a reloaded project holds it (reload).
function Build(name, variant)
  local r = R[name]
  local at = string.find(variant, '+script', 1, true)
  scripted = at ~= nil
  if at then variant = string.sub(variant, 1, at - 1) end
  Try('build', function()
    for _, e in ipairs({'A', 'B'}) do ClassOf(r[e][1]) end
    local home = VLUnitFactory.CreatePermanentUnit('Unit', 0)
    home.Name = 'RowHome'
    local other = VLUnitFactory.CreatePermanentUnit('Unit', 0)
    other.Name = 'RowOther'
    local camera = VLUnitFactory.CreatePermanentUnit('Camera', 0)
    camera.Name = 'RowEye'
    camera.Position_Y = 4; camera.Position_Z = -8; camera.Target_Y = 0.5
    -- The eye a camera of the relation replaced stays off once that camera went.
    camera.Active = not (r.replacesEye and (variant == 'noB' or variant == 'closedB'))
    local light = VLUnitFactory.CreatePermanentUnit('Light', 0)
    light.Name = 'RowSun'
    light.Position_X = -4; light.Position_Y = 6; light.Position_Z = -3
    if r.scene then r.scene(home) end
    for _, e in ipairs({'A', 'B'}) do
      if variant == 'decl' .. e then Declare(r, e) end
    end
    -- A closed parent closes its child; a parent unloaded leaves a child of
    -- another file on top.
    if r.parentLink and variant == 'closedB' then return end
    if string.sub(variant, 1, 6) == 'closed' then variant = 'no' .. string.sub(variant, 7) end
    local ends = {}
    for _, e in ipairs({'A', 'B'}) do
      if variant ~= 'no' .. e then
        local file = variant == 'file' .. e and 'second.vlx' or 0
        local parent = variant == 'moved' .. e and other or home
        if r.parentLink and variant == 'noB' then parent = nil end
        ends[e] = Make(r, e, file, parent, 'Row' .. e)
      end
    end
    local joined = r.join and not (r.parentLink and variant == 'movedA') and not (r.unsaved and variant == 'reload')
    if joined and ends.A and ends.B then r.join(ends.A, ends.B) end
    for _, e in ipairs({'A', 'B'}) do
      if variant == 'copy' .. e then
        local copy = Make(r, e, 0, home, 'Row' .. e .. '2')
        if joined and r.holder == e and ends.A and ends.B then
          if e == 'A' then r.join(copy, ends.B) else r.join(ends.A, copy) end
        end
      end
    end
    -- What the project saves is each unit's initial state.
    local u, cursor = VLUnitFactory.GetFirstUnit()
    while not u.IsNull() do
      if IsRow(u.Name) then u.UpdateInitialState() end
      u = VLUnitFactory.GetNextUnit(cursor)
    end
  end)
end
-- The step on an end, as a script takes it.
function Step(name, step, e)
  local r = R[name]
  local u = Named('Row' .. e)
  if not u then VLLog.Log('RELATION no end ' .. e) return end
  Try(step, function()
    if step == 'Close' then
      u.Flags_CloseOnDisable = true
      u.Enabled = false
    elseif step == 'SwitchOffAndOn' then
      u.Enabled = false
      u.Enabled = true
    elseif step == 'MoveToAnotherParent' then
      u.Parent = Named('RowOther')
    elseif step == 'Copy' then
      u.UpdateInitialState()
      VLUnitFactory.CopyUnit(u).Name = 'Row' .. e .. '2'
    elseif step == 'CommitAnother' then
      -- A child that comes and goes commits the end's Children.
      local child = VLUnitFactory.CreateUnit('Unit')
      child.Parent = u
      child.Parent = nil
      VLUnitFactory.CloseUnit(child)
    elseif step == 'UnloadItsFile' then
      VLUnitFactory.UnloadVLX('second.vlx')
    elseif step == 'DeclareAnAttribute' then
      Declare(r, e)
    end
  end)
end
local function Value(v)
  if v == nil then return 'nil' end
  local isList, size = pcall(function() return v.Size end)
  if isList and type(size) == 'number' then
    local names = {}
    for i = 0, size - 1 do names[#names + 1] = v[i].IsNull() and '-' or v[i].Name end
    return '{' .. table.concat(names, ',') .. '}'
  end
  local isUnit, null = pcall(function() return v.IsNull() end)
  if isUnit then return null and '-' or v.Name end
  return tostring(v)
end
-- What each end shows: its state, the relation it holds, a declared
-- attribute, and where the mouse picks it.
function Observe(name)
  local r = R[name]
  local lines = {}
  for _, n in ipairs({'RowA', 'RowA2', 'RowB', 'RowB2'}) do
    local u = Named(n)
    local line = n
    if not u then
      line = line .. ' none'
    else
      Try('observe', function()
        line = line .. ' enabled=' .. tostring(u.Enabled) .. ' parentEnabled=' .. tostring(u.ParentEnabled)
        if r.attr and r.holder == string.sub(n, 4, 4) then line = line .. ' ' .. r.attr .. '=' .. Value(u[r.attr]) end
        local declared, value = pcall(function() return u.RowValue end)
        if declared and value ~= nil and type(value) ~= 'function' then line = line .. ' RowValue=' .. tostring(value) end
        local picked = {}
        for x = 50, 750, 100 do
          for y = 50, 550, 100 do
            if u.IsPointInside(x, y) then picked[#picked + 1] = x .. ',' .. y end
          end
        end
        line = line .. ' picked=' .. table.concat(picked, ';')
      end)
    end
    lines[#lines + 1] = line
  end
  return table.concat(lines, '\n')
end
)";

void PrepareEnvironment(const vlxtest::TempDir& dir)
{
    setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    setenv("VELMORA_NO_DIALOGS", "1", 1);
}

// The project's file: the driver, a unit of the base class running the
// script above (its name, children and script; the rest as a new unit has them).
std::string DriverProject()
{
    constexpr vlx::u64 kScriptUid = 0x00062A2EB2239439;
    const std::string classes = vlxtest::ClassRecord(
        vlxtest::kUnitClassUid, -1, "Unit",
        {{vlxtest::kNameUid, vlx::ATTRIBUTE_STRING}, {vlxtest::kChildrenUid, vlx::ATTRIBUTE_ARRAY_UNIT}, {kScriptUid, vlx::ATTRIBUTE_PATH}},
        0);
    const std::string table = vlxtest::Le32(1) + vlxtest::Le32(0) + vlxtest::Le32(1) + vlxtest::Le32(0) + classes + vlxtest::Le32(0);
    const std::string values = vlxtest::PackedText("Pulse") + vlxtest::PackedRefs({}) + vlxtest::PackedText("script\\pulse.lua");
    const std::string record = vlxtest::Le32(static_cast<vlx::u32>(values.size())) + values + vlxtest::Le32(0) + vlxtest::Le32(0);
    return vlxtest::LongHeader() + vlxtest::Chunk(0, 0x10001, vlxtest::Le32(0) + vlxtest::Le32(0)) +
           vlxtest::Chunk(3, 0x10000, vlxtest::Le32(0) + vlxtest::Le32(0)) + vlxtest::Chunk(1, 0x20002, table) +
           vlxtest::Chunk(2, 0x20001, record);
}

// A run's project holds only what the rows need: the driver, a second file
// to load (one plain unit), the images and meshes the ends show, the modules
// of the devices and of the 3D units, and the shaders. No frame-rate
// caption, frames of a tenth of a second.
void StageProject(const vlxtest::TempDir& dir)
{
    const fs::path sample = fs::path(VELMORA_SOURCE_DIR) / "samples" / "project";
    for (const char* asset : {"images/ball_red.tga", "images/tile.tga", "images/glass.tga", "images/font.tga",
                              "meshes/cube.vlmesh", "meshes/checker.tga", "meshes/shadowed.vlmesh"}) {
        const fs::path to = fs::path(dir.Path()) / asset;
        fs::create_directories(to.parent_path());
        fs::copy_file(sample / asset, to);
    }
    const fs::path modules = fs::path(dir.Path()) / "modules";
    fs::create_directories(modules);
    for (const char* module : {"VLD3D.so", "VL3D.so", "VLDSound.so", "VLDInput.so"})
        fs::create_symlink(fs::path(VELMORA_BIN_DIR) / "modules" / module, modules / module);
    fs::create_directory_symlink(fs::path(VELMORA_BIN_DIR) / "shaders", fs::path(dir.Path()) / "shaders");
    dir.Write("main.vlx", DriverProject());
    dir.Write("script/pulse.lua", kDriverScript);
    dir.Write("second.vlx", vlxtest::WholeProject({{"RowSecondFile", {}, 0}}));
    dir.Write("config.ini", "[STARTUP]\nVLX=main.vlx\nFPS_CAP=60\n[VIEWPORT]\nSHOWFPS=0\nFullscreen=0\nScreenWidth=800\n"
                            "ScreenHeight=600\n[General]\nLogOnDisk=1\nNeedSoundDevice=0\nFIXED_DT=100\n");
}

// The variant of the build that a step starts from, and the one a fresh
// project in the state it leaves is built as.
std::string StartVariant(const std::string& step, const std::string& end)
{
    if (step == "DeclareAnAttribute") return "plain+script";
    return step == "UnloadItsFile" ? "file" + end : "plain";
}

std::string FreshVariant(const std::string& step, const std::string& end)
{
    if (step == "Close") return "closed" + end;
    if (step == "UnloadItsFile") return "no" + end;
    if (step == "Copy") return "copy" + end;
    if (step == "MoveToAnotherParent") return "moved" + end;
    if (step == "DeclareAnAttribute") return "decl" + end + "+script";
    if (step == "ReloadTheProject") return "reload";
    return "plain";
}

// A run: the relation built in a variant, then the step on an end (none
// for a fresh project).
struct RunPlan {
    std::string variant;
    std::string step;
    std::string end;
    bool operator<(const RunPlan& other) const
    {
        return std::tie(variant, step, end) < std::tie(other.variant, other.step, other.end);
    }
};

// A run on a started engine: the relation built, two frames, the step, three
// frames, then what the ends show, the script errors it logged, and the last
// frame's pixels.
class RelationRun {
public:
    RelationRun(std::string relation, RunPlan run) : relation_(std::move(relation)), run_(std::move(run)) {}

    std::string Drive(const vlxtest::TempDir& dir)
    {
        core_ = vlx::VLCore::Instance();
        const std::uintmax_t logStart = SizeOf(dir.File("log.txt"));
        if (run_.variant.rfind("file", 0) == 0) {
            const int loaded = core_->LoadProject("second.vlx", 1);
            if (loaded != 0) return "the second file did not load: " + std::to_string(loaded) + "\n" + dir.Read("log.txt");
        }
        Call("Build", {TextArg(relation_), TextArg(run_.variant)});
        Frames(2);
        if (run_.step == "ReloadTheProject") {
            if (core_->SaveFile("main.vlx", 0, 1) != 0) return std::string("the project was not saved");
            core_->RequestReload();
            Frames(1);
            // A reload leaves the game stopped until the window is activated again.
            core_->SetActivation(2);
            core_->SetActivation(1);
        } else if (run_.step == "SetByName") {
            vlx::IVLUnit* unit = nullptr;
            vlx::VLUnitFactory::Instance()->FindUnit(("Row" + run_.end).c_str(), nullptr, &unit);
            const std::string attribute = "Name";
            if (unit) unit->SetAttributeByName(&attribute, ("Row" + run_.end).c_str());
        } else if (!run_.step.empty()) {
            Call("Step", {TextArg(relation_), TextArg(run_.step), TextArg(run_.end)});
        }
        Frames(3);
        vlx::SScriptArg shown;
        Call("Observe", {TextArg(relation_)}, &shown);
        std::string out = shown.type == vlx::SCRIPT_ARG_STRING ? shown.text : "no observation";
        out += "\n" + ErrorsLogged(dir, logStart) + "PIXELS\n";
        std::string pixels(std::size_t(kWidth) * kHeight * 4, '\0');
        vlx::IVLGraphicDevice* device = vlx::HostQuery<vlx::IVLGraphicDevice>();
        if (device) device->CaptureScreen(&pixels[0], true);
        return out + pixels;
    }

    static constexpr int kWidth = 800;
    static constexpr int kHeight = 600;

private:
    // The driver is looked up by name at each call: a reload makes it anew.
    void Call(const char* function, const std::vector<vlx::SScriptArg>& args, vlx::SScriptArg* result = nullptr)
    {
        vlx::IVLUnit* found = nullptr;
        vlx::VLUnitFactory::Instance()->FindUnit("Pulse", nullptr, &found);
        if (vlx::VLUnit* driver = vlx::VLUnit::Of(found))
            driver->CallScript(function, static_cast<int>(args.size()), args.data(), result);
    }

    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            vlos::OsMessage msg;
            while (vlos::PeekMessage(&msg)) {
                vlos::TranslateMessage(msg);
                vlos::DispatchMessage(msg);
            }
            bool keepRunning = true;
            core_->Update(&keepRunning);
            core_->Render();
        }
    }

    static std::uintmax_t SizeOf(const std::string& path)
    {
        std::error_code error;
        const std::uintmax_t size = fs::file_size(path, error);
        return error ? 0 : size;
    }

    // The driver's error lines the log took since `from`.
    static std::string ErrorsLogged(const vlxtest::TempDir& dir, std::uintmax_t from)
    {
        const std::string log = dir.ReadIfAny("log.txt");
        std::stringstream lines(from < log.size() ? log.substr(from) : std::string());
        std::string out;
        for (std::string line; std::getline(lines, line);) {
            const std::size_t at = line.find("RELATION ");
            if (at != std::string::npos) out += line.substr(at) + "\n";
        }
        return out;
    }

    std::string relation_;
    RunPlan run_;
    vlx::VLCore* core_ = nullptr;
};

// Runs a relation's runs, each in a process of its own started on the
// project, a few at a time.
class RelationRuns {
public:
    explicit RelationRuns(std::string relation) : relation_(std::move(relation)) {}

    std::map<RunPlan, std::string> Observe(const std::set<RunPlan>& plans)
    {
        // Each run is mostly the engine's start, on one core: a few run side by side.
        constexpr std::size_t kAtOnce = 4;
        const std::vector<RunPlan> ordered(plans.begin(), plans.end());
        std::vector<std::function<std::string()>> works;
        for (const RunPlan& plan : ordered) works.push_back([this, plan] { return Started(plan); });
        const std::vector<std::string> texts = vlxtest::ChildProcessTexts(works, kAtOnce);
        std::map<RunPlan, std::string> out;
        for (std::size_t i = 0; i < ordered.size(); ++i) out[ordered[i]] = texts[i];
        return out;
    }

private:
    std::string Started(const RunPlan& plan) const
    {
        vlxtest::TempDir dir;
        PrepareEnvironment(dir);
        StageProject(dir);
        vlxtest::ScopedCurrentDirectory cwd(dir.Path());
        if (!vlx::InitApplication()) return std::string("the engine did not start");
        const std::string text = RelationRun(relation_, plan).Drive(dir);
        vlx::ShutdownApplication();
        return text;
    }

    std::string relation_;
};

struct Observation {
    std::string text;
    std::string pixels;
};

Observation Split(const std::string& run)
{
    const std::string marker = "PIXELS\n";
    const std::size_t at = run.find(marker);
    if (at == std::string::npos) return {run.empty() ? "the run stopped" : run, {}};
    return {run.substr(0, at), run.substr(at + marker.size())};
}

// What differs between a row and its fresh project, "" for nothing.
std::string Difference(const Observation& row, const Observation& fresh)
{
    std::string out;
    if (row.text != fresh.text) out += "after the step:\n" + row.text + "a fresh project:\n" + fresh.text;
    if (row.pixels.size() != fresh.pixels.size() || row.pixels.empty()) return out + "no frame captured\n";
    std::size_t differing = 0;
    for (std::size_t p = 0; p + 3 < row.pixels.size(); p += 4)
        for (std::size_t c = 0; c < 3; ++c)
            if (row.pixels[p + c] != fresh.pixels[p + c]) {
                ++differing;
                break;
            }
    if (differing) out += std::to_string(differing) + " pixels differ from a fresh project's frame\n";
    if (differing && std::getenv("VELMORA_RELATION_FRAMES")) {
        static int written = 0;
        for (const std::string* pixels : {&row.pixels, &fresh.pixels}) {
            const std::string path = std::string(std::getenv("VELMORA_RELATION_FRAMES")) + "/" + std::to_string(written++) + ".ppm";
            if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
                std::fprintf(file, "P6 %d %d 255\n", RelationRun::kWidth, RelationRun::kHeight);
                for (std::size_t p = 0; p + 3 < pixels->size(); p += 4) std::fprintf(file, "%c%c%c", (*pixels)[p + 2], (*pixels)[p + 1], (*pixels)[p]);
                std::fclose(file);
            }
            out += "frame written to " + path + "\n";
        }
    }
    return out;
}

class RelationsTableTest : public ::testing::TestWithParam<std::string> {};

TEST_P(RelationsTableTest, EachStepOnEitherEndLeavesWhatAFreshProjectShows)
{
    const std::string relation = GetParam();
    // VELMORA_RELATION_ROWS (a pattern of row names) runs only those rows.
    const char* only = std::getenv("VELMORA_RELATION_ROWS");
    std::vector<std::string> names;
    std::vector<std::pair<RunPlan, RunPlan>> rows; // each row's run and its fresh project's
    std::set<RunPlan> runs = {{"plain", "", ""}};
    for (const char* step : kSteps) {
        for (const char* end : {"A", "B"}) {
            const std::string name = relation + "." + step + "." + end;
            if (only && fnmatch(only, name.c_str(), 0) != 0) continue;
            names.push_back(name);
            rows.push_back({{StartVariant(step, end), step, end}, {FreshVariant(step, end), "", ""}});
            runs.insert(rows.back().first);
            runs.insert(rows.back().second);
        }
    }
    std::map<RunPlan, Observation> observed;
    for (const auto& [run, text] : RelationRuns(relation).Observe(runs)) observed[run] = Split(text);
    // The relation holds before any step: its plain build has both ends.
    const Observation& plain = observed[{"plain", "", ""}];
    ASSERT_NE(plain.text.find("RowA enabled="), std::string::npos) << plain.text;
    ASSERT_NE(plain.text.find("RowB enabled="), std::string::npos) << plain.text;
    ASSERT_EQ(plain.text.find("RELATION"), std::string::npos) << plain.text;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string difference = Difference(observed[rows[i].first], observed[rows[i].second]);
        if (!difference.empty()) ADD_FAILURE() << names[i] << "\n" << difference;
    }
}

std::string RelationName(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

INSTANTIATE_TEST_SUITE_P(EveryRelation, RelationsTableTest,
                         ::testing::ValuesIn(std::vector<std::string>(std::begin(kRelations), std::end(kRelations))),
                         RelationName);

} // namespace
