// The graphic manager over a recording device: 2D scaling of what reaches
// the device, the stage cache, textures made and loaded through it and their
// recovery after a device reset, the project scale, and the "VLGraphic"
// script library run in a real script state.
#include <gtest/gtest.h>
#include <lua.hpp>
#include <map>
#include <string>
#include <vector>
#include "resources/VLResourceTexture.h"
#include "resources/VLResources.h"
#include "scene/VLGraphic.h"
#include "scene/VLUnit2DPlacement.h"
#include "scripting/VLLua.h"
#include "tests/support/FakeCore.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/MemoryFileSystem.h"
#include "tests/support/RecordingGraphicDevice.h"
#include "tests/support/RecordingProperties.h"
#include "units/tests/UnitsFixture.h"
#include "vlx/IVLResourceNotifier.h"

namespace {

using namespace vlxtest;
using vlx::IVLResourceTexture;
using vlx::VLGraphic;

// Where CollectReport stores script reports; it points at the fixture's list only from SetUp to
// TearDown, so a report outside that window is dropped rather than written into a destroyed
// vector.
std::vector<std::string>* g_reports = nullptr;

// Installed as the script hook in SetUp. A null text is kept as an empty entry, so every report
// still counts toward the totals the argument checks compare.
void CollectReport(const char* text)
{
    if (g_reports) g_reports->push_back(text ? text : "");
}

// Hands a stored project value to each property as it is registered.
class StoringProperties : public RecordingProperties {
public:
    std::map<std::string, float> stored;

    // The description is recorded before the lookup, so registered lists every property whether or
    // not a value is stored. A stored value is written through the description's value pointer,
    // which must point at a float, and the updater, when set, is told at once, as a project load
    // would; both paths return 0.
    int RegisterProperty(const vlx::VLPropertyDesc* desc) override
    {
        RecordingProperties::RegisterProperty(desc);
        const auto found = stored.find(desc->key);
        if (found == stored.end()) return 0;
        *static_cast<float*>(desc->value) = found->second;
        if (desc->updater) desc->updater->OnPropertyChanged(desc);
        return 0;
    }
};

// Each test gets a fake core holding files, log, properties, an optional recording device, the
// script manager and the resource manager, with the graphic manager started on top of them.
class GraphicTest : public ::testing::Test {
protected:
    // Services must be in the core before any Init, and resources and scripts reach stage 2 before
    // the graphic manager starts. The hook and g_reports are set before any script runs, so no
    // report is lost.
    void SetUp() override
    {
        core.Add(&files);
        core.Add(&log);
        core.Add(&properties);
        if (WithDevice()) core.Add(&device);
        core.Add(&lua);
        core.Add(&resources);
        resources.Init(0);
        resources.Init(1);
        resources.Init(2);
        lua.Init(0);
        lua.Init(1);
        lua.Init(2);
        lua.SetScriptHook(CollectReport);
        g_reports = &reports;
        StartGraphic();
    }
    // Script states are closed before VLLua is released, and g_reports is cleared before the
    // releases so nothing reported from them can push into this fixture's vector.
    void TearDown() override
    {
        for (lua_State* L : states_) lua.CloseState(L);
        g_reports = nullptr;
        lua.Release(3);
        graphic.Release(3);
    }
    // GraphicBeforeDeviceTest overrides this to false, so the graphic manager starts with no
    // device in the core.
    virtual bool WithDevice() const { return true; }
    void StartGraphic()
    {
        // Stages 0 to 2 in order; a test may run a single stage again, as the project-scale test
        // does with stage 2 to pick up stored properties.
        for (int stage = 0; stage < 3; ++stage) graphic.Init(stage);
    }

    // Each state is remembered for TearDown. A library that fails to load fails the test through
    // EXPECT_EQ, but the state is still returned so the test can go on.
    lua_State* Script()
    {
        lua_State* L = lua.NewScriptState();
        states_.push_back(L);
        EXPECT_EQ(Run(L, "VLLua.LoadLibrary('base') VLLua.LoadLibrary('table') VLLua.LoadLibrary('VLGraphic')"), "");
        return L;
    }
    // Empty on success, otherwise the error message, which is popped so the stack stays balanced
    // across calls; an error value with no text form gives '?'.
    std::string Run(lua_State* L, const std::string& code)
    {
        if (luaL_loadbuffer(L, code.data(), code.size(), "=test") != 0 || lua_pcall(L, 0, 0, 0) != 0) {
            std::string error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
            lua_pop(L, 1);
            return error;
        }
        return "";
    }
    // The values of an expression list, each through tostring, joined with spaces.
    std::string Eval(lua_State* L, const std::string& expressions)
    {
        // pack keeps trailing nils through n, and only the last expression expands to all of its
        // values: for 'f(), g()' where both return nothing, f() still gives one nil and g() none,
        // so n is 1 and the result is 'nil'. The joined text is left in the global result.
        const std::string code = "local function pack(...) return {n = select('#', ...), ...} end "
                                 "local t = pack(" + expressions + ") "
                                 "for i = 1, t.n do t[i] = tostring(t[i]) end "
                                 "result = table.concat(t, ' ', 1, t.n)";
        const std::string error = Run(L, code);
        if (!error.empty()) return "error: " + error;
        lua_getglobal(L, "result");
        std::string value = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return value;
    }
    // Hands back the device calls since the last clear and clears them, so each expectation sees
    // only what the steps after the previous check sent.
    std::vector<std::string> TakeCalls()
    {
        std::vector<std::string> calls = device.calls;
        device.calls.clear();
        return calls;
    }

    FakeCore core;
    MemoryFileSystem files;
    RecordingLog log;
    StoringProperties properties;
    RecordingGraphicDevice device;
    vlx::VLLua lua;
    vlx::VLResources resources;
    VLGraphic graphic;
    std::vector<std::string> reports;

private:
    // States opened by Script, closed in TearDown.
    std::vector<lua_State*> states_;
};

TEST_F(GraphicTest, TwoDimensionalDrawingIsScaledOnItsWayToTheDevice)
{
    // The same line, rectangle and triangle go through each scale; the expected strings are what
    // the device receives.
    const int from[2] = {10, 10}, to[2] = {20, 20};
    const int rect[4] = {10, 10, 20, 21};
    const int triangle[6] = {-7, 3, 10, 10, 20, 20};
    struct Case {
        float x, y;
        bool scaled;
        const char* line;
        const char* rectangle;
        const char* triangle;
    } cases[] = {
        {1.0f, 1.0f, false, "DrawLine2D 10,10 20,20", "DrawRect2D 10,10,20,21", "DrawTriangle2D -7,3,10,10,20,20"},
        {2.0f, 0.5f, true, "DrawLine2D 20,5 40,10", "DrawRect2D 20,5,40,11", "DrawTriangle2D -14,2,20,5,40,10"},
        // Halves round up, negatives round down: -0.7 gives -1.
        {0.1f, 0.25f, true, "DrawLine2D 1,3 2,5", "DrawRect2D 1,3,2,5", "DrawTriangle2D -1,1,1,3,2,5"},
    };
    // With 0.1 x 0.25: 20 x 0.1 is 2; 10 x 0.25 is 2.5, which becomes 3; 21 x 0.25 is 5.25, giving
    // 5; 3 x 0.25 is 0.75, giving 1. The scale of 1 x 1 reports IsScaled false and passes the
    // values untouched.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " x " << c.y);
        const float scale[2] = {c.x, c.y};
        graphic.SetScale2D(scale);
        EXPECT_EQ(graphic.IsScaled(), c.scaled);
        // Cleared after SetScale2D so only the three draws are compared.
        device.calls.clear();
        graphic.DrawLine2D(&from, &to, 0xFFFFFFFFu);
        graphic.DrawRect2D(&rect, 0xFFFFFFFFu, nullptr);
        graphic.DrawTriangle2D(&triangle, 0xFFFFFFFFu);
        EXPECT_EQ(TakeCalls(), (std::vector<std::string>{c.line, c.rectangle, c.triangle}));
    }

    // Draw2D under 2 x 0.5: destinations and the sprite scale are multiplied, so {10,10} becomes
    // {20,5}, {3,-3} becomes {6,-1} and scale {1.5,-1} becomes {3,-0.5}; sources, colour and angle
    // reach the device as given. Every expected value in this test agrees with rounding by floor(v
    // + 0.5).
    const float scale[2] = {2.0f, 0.5f};
    graphic.SetScale2D(scale);
    vlx::VLDraw2DParams params;
    params.destinations = {{10, 10}, {3, -3}};
    params.sources = {{0, 0, 8, 8}};
    params.scale[0] = 1.5f;
    params.scale[1] = -1.0f;
    params.colour = 0x80FFFFFFu;
    params.angle = 0.5f;
    graphic.Draw2D(&params, 0);
    // With VL_DRAW2D_UNSCALED the same params reach the device unchanged, as the second recorded
    // draw shows.
    graphic.Draw2D(&params, vlx::VL_DRAW2D_UNSCALED);
    ASSERT_EQ(device.draws.size(), 2u);
    const vlx::VLDraw2DParams& scaled = device.draws[0];
    ASSERT_EQ(scaled.destinations.size(), 2u);
    EXPECT_EQ(scaled.destinations[0].x, 20);
    EXPECT_EQ(scaled.destinations[0].y, 5);
    EXPECT_EQ(scaled.destinations[1].x, 6);
    EXPECT_EQ(scaled.destinations[1].y, -1); // -1.5 rounds to -1
    EXPECT_FLOAT_EQ(scaled.scale[0], 3.0f);
    EXPECT_FLOAT_EQ(scaled.scale[1], -0.5f);
    EXPECT_EQ(scaled.sources.size(), 1u);
    EXPECT_EQ(scaled.colour, 0x80FFFFFFu);
    EXPECT_FLOAT_EQ(scaled.angle, 0.5f);
    const vlx::VLDraw2DParams& unscaled = device.draws[1];
    EXPECT_EQ(unscaled.destinations[1].y, -3);
    EXPECT_FLOAT_EQ(unscaled.scale[0], 1.5f);
}

TEST_F(GraphicTest, TheStageCacheSendsOnlyChanges)
{
    IVLResourceTexture* a = nullptr;
    IVLResourceTexture* b = nullptr;
    const int size[2] = {4, 4};
    ASSERT_EQ(graphic.CreateTexture(size, false, false, &a), 0);
    ASSERT_EQ(graphic.CreateTexture(size, false, false, &b), 0);
    // Two 4x4 textures are made first; their creation calls are cleared so only binding calls are
    // compared.
    device.calls.clear();

    // The repeated set of a on stage 0 sends nothing because the stage already holds a.
    graphic.SetTexture(0, a);
    graphic.SetTexture(0, a);
    graphic.SetTexture(1, b);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"SetTexture 0 set", "SetTexture 1 set"}));
    // ClearTextureCache forgets what each stage holds, so setting a on stage 0 again reaches the
    // device.
    graphic.ClearTextureCache();
    graphic.SetTexture(0, a);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"SetTexture 0 set"}));

    // A reset only clears the marks of the stages set since the last one; the
    // next reset unbinds those not set again.
    graphic.ResetTextures();
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{});
    graphic.SetTexture(1, b);
    graphic.ResetTextures();
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"SetTexture 1 set", "SetTexture 0 null"}));
    graphic.ResetTextures();
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"SetTexture 1 null"}));
    // Stage 8 is refused with 1.
    EXPECT_EQ(graphic.SetTexture(8, a), 1);

    // A texture that goes away leaves no stage pointing at it, here or in the device.
    graphic.SetTexture(2, a);
    device.calls.clear();
    // Releasing a while stage 2 holds it unbinds stage 2 on the device.
    a->Release();
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"SetTexture 2 null"}));
    // Stage 2 already holds null in the cache, so setting null again sends nothing.
    graphic.SetTexture(2, nullptr);
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{});
    b->Release();
}

TEST_F(GraphicTest, WithoutA3DDeviceTexturesAreNotBound)
{
    class Device2DOnly : public RecordingGraphicDevice {
    public:
        // Answers 2 with a null out for the 3D interface; every other interface goes to the
        // recording device.
        int QueryInterface(const vlx::u64* id, void** out) override
        {
            if (*id == vlx::IVLGraphicDevice3D::IID) {
                *out = nullptr;
                return 2;
            }
            return RecordingGraphicDevice::QueryInterface(id, out);
        }
    } only2D;
    FakeCore plainCore;
    plainCore.Add(&only2D);
    // only2D is held by a core of its own; after stage 2 runs again the test expects SetTexture to
    // refuse with 1 and only2D to record no call.
    graphic.Init(2);
    IVLResourceTexture* texture = nullptr;
    const int size[2] = {2, 2};
    ASSERT_EQ(graphic.CreateTexture(size, false, false, &texture), 0);
    only2D.calls.clear();
    EXPECT_EQ(graphic.SetTexture(0, texture), 1);
    EXPECT_TRUE(only2D.calls.empty());
    texture->Release();
}

TEST_F(GraphicTest, TexturesAreLoadedSharedAndMadeAsAsked)
{
    files.files["gfx\\a.tga"] = MakeTga(PatternImage(4, 2, true), TgaOptions{32});
    IVLResourceTexture* first = nullptr;
    IVLResourceTexture* second = nullptr;
    // The name differs from the stored key in case only, and both loads are expected to yield the
    // same object.
    ASSERT_EQ(graphic.LoadTexture("Gfx\\A.tga", nullptr, &first, false), 0);
    ASSERT_EQ(graphic.LoadTextureSized("gfx\\a.tga", nullptr, &second, vlx::VL_HIT_DATA_ALPHA, 5, true, false), 0);
    EXPECT_EQ(first, second);
    // Two loads plus this AddRef give 3; the Release undoes the AddRef, and the two load
    // references are returned at the end.
    EXPECT_EQ(first->AddRef(), 3);
    first->Release();
    // The first load decides how the texture is made; it keeps the most of
    // its pixels any load asked for.
    EXPECT_EQ(first->GetDesc()->mipmaps, 1);
    EXPECT_EQ(first->GetDesc()->dynamic, 0);
    EXPECT_EQ(first->GetHitDataMode(), vlx::VL_HIT_DATA_ALPHA);

    IVLResourceTexture* sized = nullptr;
    files.files["gfx\\b.tga"] = files.files["gfx\\a.tga"];
    // b.tga is a new name, so this load makes its own texture at the image's 4x2 size instead of
    // sharing the one loaded from a.tga.
    ASSERT_EQ(graphic.LoadTextureSized("gfx\\b.tga", nullptr, &sized, vlx::VL_HIT_DATA_ALPHA, 5, true, true), 0);
    EXPECT_EQ(device.calls.back(), "CreateTexture 4x2 f0 d1 r1 m0");
    EXPECT_EQ(sized->GetHitDataMode(), vlx::VL_HIT_DATA_ALPHA);

    // A failed load leaves LoadTexture's out alone and nulls LoadTextureSized's.
    IVLResourceTexture* untouched = first;
    EXPECT_NE(graphic.LoadTexture("missing.tga", nullptr, &untouched, false), 0);
    EXPECT_EQ(untouched, first);
    EXPECT_NE(graphic.LoadTextureSized("missing.png", nullptr, &untouched, 0, 0, false, false), 0);
    EXPECT_EQ(untouched, nullptr);

    IVLResourceTexture* made = nullptr;
    const int size[2] = {16, 8};
    // A made texture is not managed, and the device receives the same creation string as for the
    // sized load above.
    ASSERT_EQ(graphic.CreateTexture(size, true, true, &made), 0);
    EXPECT_EQ(device.calls.back(), "CreateTexture 16x8 f0 d1 r1 m0");
    EXPECT_FALSE(made->IsManaged());
    const int tooLarge[2] = {4096, 8};
    IVLResourceTexture* refused = made;
    // The 4096-wide size is refused with 1, and the out pointer is nulled even though it held
    // made.
    EXPECT_EQ(graphic.CreateTexture(tooLarge, false, false, &refused), 1);
    EXPECT_EQ(refused, nullptr);

    first->Release();
    first->Release();
    sized->Release();
    made->Release();
    // Every reference taken above is returned, so the device holds no texture.
    EXPECT_EQ(device.liveTextures, 0);
}

TEST_F(GraphicTest, ALoadStartedByANotifierDoesNotChangeTheLoadAroundIt)
{
    files.files["outer.tga"] = MakeTga(PatternImage(2, 2, true), TgaOptions{32});
    files.files["inner.tga"] = files.files["outer.tga"];
    class LoadingNotifier : public vlx::IVLResourceNotifier {
    public:
        explicit LoadingNotifier(VLGraphic* graphic) : graphic_(graphic) {}
        // Runs inside the outer load, before it finishes, and asks with LoadTexture's defaults.
        void BeginLoad() override { graphic_->LoadTexture("inner.tga", nullptr, &inner, false); }
        void EndLoad() override {}
        IVLResourceTexture* inner = nullptr;

    private:
        VLGraphic* graphic_;
    } notifier(&graphic);
    IVLResourceTexture* outer = nullptr;
    // The inner load ends with no hit data and one mip level while the outer keeps alpha hit data
    // and zero, so the settings of the load in progress are not overwritten by the nested one.
    ASSERT_EQ(graphic.LoadTextureSized("outer.tga", &notifier, &outer, vlx::VL_HIT_DATA_ALPHA, 1, false, false), 0);
    ASSERT_NE(notifier.inner, nullptr);
    EXPECT_EQ(notifier.inner->GetHitDataMode(), vlx::VL_HIT_DATA_NONE);
    EXPECT_EQ(notifier.inner->GetDesc()->mipmaps, 1);
    EXPECT_EQ(outer->GetHitDataMode(), vlx::VL_HIT_DATA_ALPHA);
    EXPECT_EQ(outer->GetDesc()->mipmaps, 0);
    outer->Release();
    notifier.inner->Release();
}

TEST_F(GraphicTest, ADeviceResetRestoresEveryTexture)
{
    const TestImage image = PatternImage(3, 3, true);
    files.files["r.tga"] = MakeTga(image, TgaOptions{32});
    IVLResourceTexture* loaded = nullptr;
    IVLResourceTexture* made = nullptr;
    const int size[2] = {8, 8};
    ASSERT_EQ(graphic.LoadTexture("r.tga", nullptr, &loaded, true), 0);
    ASSERT_EQ(graphic.CreateTexture(size, true, false, &made), 0);

    // What the device asks of the resource manager when it was reset.
    resources.UnloadResourcesOfType(vlx::VL_RESOURCE_VIDEO);
    // Right after the unload the device holds no textures; the checks below expect both back, and
    // two live again at the end.
    EXPECT_EQ(device.liveTextures, 0);

    // The made texture comes back with its size and dynamic flag, and its restored flag reads true
    // once and then false, so its owner sees the restore exactly once.
    RecordingTexture* restored = RecordingGraphicDevice::Of(made);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->desc.width, 8);
    EXPECT_EQ(restored->desc.dynamic, 1);
    EXPECT_TRUE(made->TakeRestoredFlag());
    EXPECT_FALSE(made->TakeRestoredFlag());

    RecordingTexture* reloaded = RecordingGraphicDevice::Of(loaded);
    ASSERT_NE(reloaded, nullptr);
    // The loaded texture is read back from its file, pixel for pixel.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(reloaded->Pixel(x, y), image.At(x, y));
    EXPECT_FALSE(loaded->TakeRestoredFlag()) << "a texture from a file is loaded again, not left to its owner";
    EXPECT_EQ(device.liveTextures, 2);
    loaded->Release();
    made->Release();
}

TEST_F(GraphicTest, RenderTargetChangesReachTheDeviceOnce)
{
    IVLResourceTexture* target = nullptr;
    const int size[2] = {8, 8};
    ASSERT_EQ(graphic.CreateTexture(size, false, true, &target), 0);
    device.calls.clear();
    // Setting the same target twice reaches the device once.
    graphic.SetRenderTarget(target);
    graphic.SetRenderTarget(target);
    graphic.SetRenderTarget(nullptr);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"SetRenderTarget texture", "SetRenderTarget null"}));
    graphic.SetRenderTarget(target);
    device.calls.clear();
    // Releasing the bound target unbinds it on the device, and the manager answers null
    // afterwards.
    target->Release();
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"SetRenderTarget null"}));
    EXPECT_EQ(graphic.GetRenderTarget(), nullptr);
}

TEST_F(GraphicTest, TheProjectScaleBecomesThe2DScale)
{
    // Only the Viewport category is taken from everything registered so far.
    std::vector<vlx::VLPropertyDesc> viewport;
    for (const vlx::VLPropertyDesc& desc : properties.registered)
        if (desc.category == "Viewport") viewport.push_back(desc);
    ASSERT_EQ(viewport.size(), 2u);
    EXPECT_EQ(viewport[0].key, "Scale2DX");
    EXPECT_EQ(viewport[0].label, "Scale2DX");
    EXPECT_EQ(viewport[0].id, VLGraphic::kScale2DXPropertyId);
    EXPECT_EQ(viewport[1].key, "Scale2DY");
    EXPECT_EQ(viewport[1].id, VLGraphic::kScale2DYPropertyId);
    EXPECT_EQ(viewport[1].type, vlx::VL_PROP_FLOAT);
    // The graphic manager itself is the updater, so a stored value reaches its 2D scale as soon as
    // the property is registered.
    EXPECT_EQ(viewport[1].updater, static_cast<vlx::IVLPropertyUpdater*>(&graphic));

    // Stage 2 runs again and registers the properties anew; StoringProperties writes 2 into
    // Scale2DX and tells the manager, while Scale2DY, not stored, stays 1.
    properties.stored["Scale2DX"] = 2.0f;
    graphic.Init(2);
    EXPECT_FLOAT_EQ(graphic.GetScale2D()[0], 2.0f);
    EXPECT_FLOAT_EQ(graphic.GetScale2D()[1], 1.0f);
    EXPECT_TRUE(graphic.IsScaled());
}

TEST_F(GraphicTest, StoppingPlayPutsBackTheScreenModeOnlyWhenItChanged)
{
    // With no screen-mode change, leaving play sends nothing to the device.
    graphic.Release(1);
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{});
    lua_State* L = Script();
    ASSERT_EQ(Run(L, "VLGraphic.SetDefaultViewport(1, 2, 3, 4) VLGraphic.SetScreenMode({width = 640, height = 480})"),
              "");
    device.calls.clear();
    // After the script set 640x480 and a custom viewport, leaving play puts back 800x600 and the
    // viewport follows the screen again.
    graphic.Release(1);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"SetScreenMode 800x600"}));
    EXPECT_EQ(Eval(L, "VLGraphic.GetDefaultViewport()"), "0 0 800 600");
}

TEST_F(GraphicTest, ScriptsSetTheScreenModeAndTheDefaultViewport)
{
    // Set before the script to see which fields SetScreenMode keeps: fullscreen stays 1, while
    // bufferWidth is reset to 0 and vsync true becomes 1.
    device.mode.fullscreen = 1;
    device.mode.bufferWidth = 1600;
    lua_State* L = Script();
    EXPECT_EQ(Eval(L, "VLGraphic.GetDefaultViewport()"), "0 0 800 600");
    EXPECT_EQ(Run(L, "VLGraphic.SetScreenMode({width = 1024, height = 768, vsync = true, antialiasing = 4})"), "");
    EXPECT_EQ(device.mode.width, 1024);
    EXPECT_EQ(device.mode.fullscreen, 1);
    EXPECT_EQ(device.mode.bufferWidth, 0);
    EXPECT_EQ(device.mode.vsync, 1);
    // The default viewport follows the screen, so it becomes the whole new mode.
    EXPECT_EQ(Eval(L, "VLGraphic.GetDefaultViewport()"), "0 0 1024 768");
    EXPECT_EQ(Run(L, "m = VLGraphic.GetScreenMode()"), "");
    EXPECT_EQ(Eval(L, "m.width, m.height, m.antialiasing, m.vsync"), "1024 768 4 true");

    // A custom viewport stays through mode changes until it is reset.
    EXPECT_EQ(Run(L, "VLGraphic.SetDefaultViewport(10, 20, 300, 200)"), "");
    EXPECT_EQ(Run(L, "VLGraphic.SetScreenMode({width = 640, height = 480})"), "");
    EXPECT_EQ(Eval(L, "VLGraphic.GetDefaultViewport()"), "10 20 300 200");
    EXPECT_FALSE(graphic.ViewportFollowsScreen());
    EXPECT_EQ(Run(L, "VLGraphic.ResetViewport()"), "");
    EXPECT_EQ(Eval(L, "VLGraphic.GetDefaultViewport()"), "0 0 640 480");
    EXPECT_EQ(Run(L, "VLGraphic.SetScreenMode({width = 320, height = 240})"), "");
    EXPECT_EQ(Eval(L, "VLGraphic.GetDefaultViewport()"), "0 0 320 240");

    // Wrong argument counts change nothing.
    reports.clear();
    EXPECT_EQ(Run(L, "VLGraphic.SetDefaultViewport(1, 2, 3)"), "");
    EXPECT_EQ(Run(L, "VLGraphic.SetScreenMode({width = 100}, 2)"), "");
    // Each refused call reports once and raises no script error.
    EXPECT_EQ(reports.size(), 2u);
    EXPECT_EQ(Eval(L, "VLGraphic.GetDefaultViewport()"), "0 0 320 240");
    EXPECT_EQ(device.mode.width, 320);
}

TEST_F(GraphicTest, ScriptsReadTheDeviceAndThe2DState)
{
    vlx::VLScreenMode a, b;
    a.width = 1024;
    a.height = 768;
    b.width = 640;
    b.height = 480;
    device.displaySizes = {a, b};
    // Memory is reported in whole megabytes, rounded down: 100 MiB plus 123 bytes gives 100, and
    // one byte under 1 MiB gives 0.
    device.memory.localTotal = 256u << 20;
    device.memory.localFree = (100u << 20) + 123;
    device.memory.nonLocalTotal = 64u << 20;
    device.memory.nonLocalFree = (1u << 20) - 1;
    lua_State* L = Script();
    EXPECT_EQ(Run(L, "modes = VLGraphic.GetAvailableScreenModes()"), "");
    // Modes come back in the device's order as width x height strings.
    EXPECT_EQ(Eval(L, "#modes, modes[1], modes[2]"), "2 1024x768 640x480");
    EXPECT_EQ(Run(L, "mem = VLGraphic.GetVideoMemoryStatistics()"), "");
    EXPECT_EQ(Eval(L, "mem.total, mem.available, mem.agp_total, mem.agp_available"), "256 100 64 0");

    const int offset[2] = {5, -3};
    // The script sees the offset with both signs turned: {5,-3} reads as -5, 3.
    graphic.SetOffset2D(offset);
    EXPECT_EQ(Run(L, "o = VLGraphic.GetOffset2D()"), "");
    EXPECT_EQ(Eval(L, "o.x, o.y"), "-5 3");

    // A script scale reaches the manager as set.
    EXPECT_EQ(Run(L, "VLGraphic.SetScale2D(2, 0.5)"), "");
    EXPECT_FLOAT_EQ(graphic.GetScale2D()[0], 2.0f);
    EXPECT_FLOAT_EQ(graphic.GetScale2D()[1], 0.5f);
}

TEST_F(GraphicTest, ScriptsAskForDeviceFeaturesByName)
{
    lua_State* L = Script();
    struct Case {
        int caps;
        const char* answers; // VolumetricShadow Mirror NormalMap PixelShader VertexShader
    } cases[] = {
        {0, "false false false false false"},
        {0x1 | 0x20, "true false false true false"},
        {0x8, "false true false false false"},
        {0x10 | 0x40 | 0x80 | 0x2 | 0x4, "false false true false true"},
    };
    for (const Case& c : cases) {
        // Each row sets the device caps and expects the five answers in the order of the call list
        // below.
        device.caps = c.caps;
        EXPECT_EQ(Eval(L, "VLGraphic.IsFeatureAvailable('VolumetricShadow'), VLGraphic.IsFeatureAvailable('Mirror'), "
                          "VLGraphic.IsFeatureAvailable('NormalMap'), VLGraphic.IsFeatureAvailable('PixelShader'), "
                          "VLGraphic.IsFeatureAvailable('VertexShader')"),
                  c.answers)
            << "caps " << c.caps;
    }
    // A name that is none of the five, or no text, and any other count of
    // arguments than one, give no answer and say why.
    device.caps = 0x8;
    // Names are matched exactly, so 'mirror' is unknown, and a number is not a name either. Each
    // refused call returns no value, so Eval yields an empty string, and makes exactly one report.
    const struct {
        const char* call;
        const char* report;
    } refused[] = {
        {"VLGraphic.IsFeatureAvailable('mirror')", "Unknown asked feature"},
        {"VLGraphic.IsFeatureAvailable(8)", "Unknown asked feature"},
        {"VLGraphic.IsFeatureAvailable('Mirror', 1)", "Invalid number of arguments"},
        {"VLGraphic.IsFeatureAvailable()", "Invalid number of arguments"},
    };
    for (const auto& row : refused) {
        SCOPED_TRACE(row.call);
        reports.clear();
        EXPECT_EQ(Eval(L, row.call), "");
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_NE(reports[0].find(row.report), std::string::npos) << reports[0];
    }
}

class GraphicBeforeDeviceTest : public GraphicTest {
protected:
    // With no device in the core, the manager starts without one.
    bool WithDevice() const override { return false; }
};

TEST_F(GraphicBeforeDeviceTest, ScriptsGetNothingAndNothingBreaks)
{
    lua_State* L = Script();
    // The first two calls give one nil each and the last returns nothing, hence two words.
    EXPECT_EQ(Eval(L, "VLGraphic.GetScreenMode(), VLGraphic.GetAvailableScreenModes(), "
                      "VLGraphic.GetVideoMemoryStatistics()"),
              "nil nil");
    // Setting a mode and resetting the viewport without a device raise no script error; the
    // viewport stays at zero size and the 2D draw returns 1.
    EXPECT_EQ(Run(L, "VLGraphic.SetScreenMode({width = 10, height = 10}) VLGraphic.ResetViewport()"), "");
    EXPECT_EQ(Eval(L, "VLGraphic.IsFeatureAvailable('Mirror')"), "false");
    EXPECT_EQ(Eval(L, "VLGraphic.GetDefaultViewport()"), "0 0 0 0");
    const int from[2] = {0, 0};
    EXPECT_EQ(graphic.DrawLine2D(&from, &from, 0), 1);
}

// A unit that records when the manager asks it to place itself again.
class PlacedUnit : public vlx::VLUnit, public vlx::VLUnit2DPlacement {
public:
    // Set by GraphicUnitsTest to its own list and cleared in its TearDown.
    static inline std::vector<std::string>* s_calls = nullptr;
    static vlx::VLUnit* Create() { return new PlacedUnit(); }
    int OnDisplaySizeChanged() override { return Note("size"); }
    int RefreshPosition() override { return Note("position"); }

private:
    int Note(const char* what)
    {
        // Logs the unit's name and which request came, e.g. 'first size'.
        if (s_calls) s_calls->push_back(*GetName() + " " + what);
        return 0;
    }
};

class GraphicUnitsTest : public UnitsFixture {
protected:
    void SetUp() override
    {
        UnitsFixture::SetUp();
        // The device joins the core after UnitsFixture is set up and before the graphic manager
        // starts.
        core.Add(&device);
        for (int stage = 0; stage < 3; ++stage) graphic.Init(stage);
        PlacedUnit::s_calls = &calls;
    }
    void TearDown() override
    {
        PlacedUnit::s_calls = nullptr;
        graphic.Release(3);
        UnitsFixture::TearDown();
    }

    RecordingGraphicDevice device;
    VLGraphic graphic;
    std::vector<std::string> calls;
};

TEST_F(GraphicUnitsTest, ScaleAndOffsetChangesPlaceEveryActive2DUnitAgain)
{
    vlx::SUnitClassInfos infos;
    infos.name = "Placed";
    infos.uid = 0x0070000000000001ull;
    infos.parentIndex = unitClass;
    infos.createUnit = &PlacedUnit::Create;
    int placedClass = -1;
    ASSERT_EQ(factory->RegisterClass(&infos, &placedClass), 0);
    // plain is of the base class and has no placement interface; off is disabled below so it is
    // not active.
    vlx::VLUnit* first = MakeRunTimeUnit(placedClass);
    vlx::VLUnit* plain = MakeRunTimeUnit();
    vlx::VLUnit* second = MakeRunTimeUnit(placedClass);
    vlx::VLUnit* off = MakeRunTimeUnit(placedClass);
    ASSERT_TRUE(first && plain && second && off);
    Rename(first, "first");
    Rename(second, "second");
    Rename(off, "off");
    off->SetEnabled(false);
    ASSERT_TRUE(first->IsActive());
    ASSERT_FALSE(off->IsActive());

    const float scale[2] = {2.0f, 2.0f};
    graphic.SetScale2D(scale);
    const int offset[2] = {4, 5};
    graphic.SetOffset2D(offset);
    // All size calls come before the position calls, in creation order; the scale change calls
    // only OnDisplaySizeChanged, the offset change only RefreshPosition, and plain and off get
    // neither.
    EXPECT_EQ(calls, (std::vector<std::string>{"first size", "second size", "first position", "second position"}));
}

} // namespace
