#pragma once
// The 2D unit classes in a unit factory on a fake core, with the real texture
// cache and graphic manager over a recording device whose screen capture
// returns a known pattern, the real Lua binding for the class methods, and
// images written into the test folder.
#include <lua.hpp>
#include <string>
#include <vector>
#include "resources/VLImageUtils.h"
#include "resources/VLResources.h"
#include "scene/VLGraphic.h"
#include "scripting/VLLua.h"
#include "scripting/VLLuaScriptEvents.h"
#include "tests/support/CountedTestObject.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/RecordingGraphicDevice.h"
#include "units/tests/UnitsFixture.h"
#include "units2d/RegisterUnits2D.h"
#include "units2d/VLUnitSprite.h"
#include "vlx/IVLPixelShader.h"

namespace vlxtest {

// A pixel shader that keeps the constants it was given, by register.
class RecordingPixelShader : public CountedTestObject<vlx::IVLPixelShader> {
public:
    explicit RecordingPixelShader(std::string path) : path(std::move(path)) {}
    std::string path;
    std::vector<std::pair<int, std::vector<float>>> constants;

    int SetConstantB(int, const void*) override { return 0; }
    int SetConstantI(int, const void*) override { return 0; }
    int SetConstantF(int reg, const void* value) override
    {
        const float* v = static_cast<const float*>(value);
        constants.push_back({reg, {v[0], v[1], v[2], v[3]}});
        return 0;
    }
};

// The recording device, with a back buffer whose pixel (x, y) is
// 0xFF000000 | y << 12 | x, and pixel shaders loaded from any path ending in ".vlps".
class CapturingDevice : public RecordingGraphicDevice {
public:
    std::vector<std::string> shaderLoads;
    RecordingPixelShader* lastShader = nullptr;

    static vlx::u32 ScreenPixel(int x, int y) { return 0xFF000000u | vlx::u32(y) << 12 | vlx::u32(x); }

    // The screen, as the device captures it whatever the render target.
    int CaptureScreen(void* dst, bool) override
    {
        const int w = mode.width;
        const int h = mode.height;
        vlx::u32* pixels = static_cast<vlx::u32*>(dst);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) pixels[std::size_t(y) * w + x] = ScreenPixel(x, y);
        return 0;
    }
    // A target's size is the buffer's until the screen is the target again.
    int SetRenderTarget(vlx::IVLTexture* texture) override
    {
        mode.bufferWidth = texture ? texture->GetSize()[0] : mode.width;
        mode.bufferHeight = texture ? texture->GetSize()[1] : mode.height;
        return RecordingGraphicDevice::SetRenderTarget(texture);
    }
    int LoadPixelShader(const std::string* path, vlx::IVLPixelShader** out) override
    {
        shaderLoads.push_back(*path);
        *out = nullptr;
        if (path->size() < 5 || path->compare(path->size() - 5, 5, ".vlps") != 0) return 0;
        lastShader = new RecordingPixelShader(*path);
        *out = lastShader;
        return 0;
    }
};

// An image of one colour.
inline TestImage Filled(int width, int height, vlx::u32 pixel)
{
    return TestImage{width, height, std::vector<vlx::u32>(std::size_t(width) * height, pixel)};
}

class Units2DFixture : public UnitsFixture {
public:
    static inline std::vector<std::string>* s_reports = nullptr;

protected:
    void SetUp() override
    {
        core.Add(&device);
        core.Add(&lua);
        core.Add(&imageUtils);
        core.Add(&resources);
        core.Add(&graphic);
        core.Add(&serialize);
        vlx::RegisterUnits2D();
        s_reports = &reports;
        lua.Init(0);
        lua.Init(1);
        lua.Init(2);
        lua.SetScriptHook([](const char* text) {
            if (s_reports) s_reports->push_back(text ? text : "");
        });
        UnitsFixture::SetUp();
        resources.Init(0);
        resources.Init(1);
        resources.Init(2);
        for (int stage = 0; stage < 3; ++stage) graphic.Init(stage);
        unit2DClass = ClassIndex("Unit2D");
        display2DClass = ClassIndex("Display2D");
        spriteClass = ClassIndex("Sprite");
    }
    void TearDown() override
    {
        for (lua_State* L : states_) lua.CloseState(L);
        states_.clear();
        UnitsFixture::TearDown();
        s_reports = nullptr;
        lua.Release(3);
        graphic.Release(3);
    }

    // An active unit of the class.
    template <class T = vlx::VLUnit2D>
    T* Make(int classIndex, const std::string& name = "U")
    {
        vlx::VLUnit* unit = MakeUnit(classIndex, name);
        if (unit && !unit->IsActive()) {
            unit->SetParentActive(true);
            unit->UpdateActive();
        }
        return dynamic_cast<T*>(unit);
    }
    vlx::VLUnitSprite* MakeSprite(const std::string& name = "S") { return Make<vlx::VLUnitSprite>(spriteClass, name); }

    // A TGA (top row first, 32 or 24 bits) of the pixels in the test folder; its engine path.
    std::string WriteImage(const std::string& name, const TestImage& image, int depth = 32)
    {
        TgaOptions options;
        options.depth = depth;
        options.topDown = true;
        dir.Write(name, MakeTga(image, options));
        return Engine(name);
    }
    void SetParent(vlx::VLUnit* child, vlx::VLUnit* parent)
    {
        Set(child, "Parent", parent ? std::to_string(parent->GetIndex()) : "-1");
    }

    // A script state with the global u standing for the unit.
    lua_State* ScriptFor(vlx::VLUnit* unit)
    {
        lua_State* L = lua.NewScriptState();
        states_.push_back(L);
        lua.PushUnit(L, unit->GetIndex());
        lua_setglobal(L, "u");
        return L;
    }
    std::string Run(lua_State* L, const std::string& code)
    {
        if (luaL_loadbuffer(L, code.data(), code.size(), "=test") != 0 || lua_pcall(L, 0, 0, 0) != 0) {
            std::string error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
            lua_pop(L, 1);
            return error;
        }
        return "";
    }
    // From here on unit events run the units' own Lua scripts, as in the
    // engine, with the binding's hold on the unit during each call.
    void RunScriptsInLua() { factory->SetScriptEvents(&luaEvents); }
    // Gives the unit the script file `name` holding the code.
    void GiveScript(vlx::VLUnit* unit, const std::string& name, const std::string& code)
    {
        dir.Write(name, code);
        Set(unit, "Script", Engine(name));
    }
    // A unit of the class made as a script makes one: it runs, and a script may close it.
    template <class T = vlx::VLUnit>
    T* MakeScripted(int classIndex, const std::string& name, const std::string& code)
    {
        vlx::VLUnit* unit = MakeRunTimeUnit(classIndex);
        if (!unit) return nullptr;
        Rename(unit, name);
        GiveScript(unit, name + ".lua", "VLLua.LoadLibrary('VLUnitFactory')\n" + code);
        return dynamic_cast<T*>(unit);
    }

    // Whether a report containing the text was made.
    bool Reported(const std::string& text) const
    {
        for (const std::string& r : reports)
            if (r.find(text) != std::string::npos) return true;
        return false;
    }

    CapturingDevice device;
    vlx::VLLua lua;
    vlx::VLImageUtils imageUtils;
    vlx::VLResources resources;
    vlx::VLGraphic graphic;
    std::vector<std::string> reports;
    vlx::VLLuaScriptEvents luaEvents;
    int unit2DClass = -1;
    int display2DClass = -1;
    int spriteClass = -1;

private:
    std::vector<lua_State*> states_;
};

} // namespace vlxtest
