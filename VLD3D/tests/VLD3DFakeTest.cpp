// The device module on the recording backend: creation refusals and
// fallbacks, lost-device recovery, the render-state cache, video memory and
// the video-card cache, checked against the calls the device made.
#include <gtest/gtest.h>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include <atomic>
#include <functional>
#include <thread>
#include "TextureResourceStub.h"
#include "VLD3D.h"
#include "VLD3DVertexBuffer.h"
#include "VLD3DVertexDeclaration.h"
#include "core/VLThreadFactory.h"
#include "vlx/IVLCriticalSection.h"
#include "platform/d9/fake/FakeBuffer.h"
#include "platform/d9/fake/FakeFactory.h"
#include "platform/os/OsRegistry.h"
#include "support/FakeCore.h"
#include "support/TempDir.h"
#include "vlx/IVLLight.h"
#include "vlx/IVLLog.h"
#include "vlx/IVLTexture.h"
#include "vlx/IVLZStencilBuffer.h"
#include "vlx/IVLPixelShader.h"
#include "vlx/VLPropertyDesc.h"

namespace {

using namespace vlx;
using d9::FakeScript;

// Bytes in a megabyte, 2^20; the memory tests compare byte counts in these units.
constexpr u32 kMB = 1048576;

// Host services that write into the backend's call list, so that one list
// shows the order of device and host calls.
class RecordingHost : public VLD3DHost {
public:
    // Writes each host call into the same script the fake backend writes to. One call list then
    // shows, say, whether the host unloaded textures before the backend's Reset.
    RecordingHost(IVLUnknown* core, std::shared_ptr<FakeScript> script) : VLD3DHost(core), script_(std::move(script)) {}

    void UnloadTextureResources() override { script_->Log("host UnloadTextureResources"); }
    void FreeTextureResources() override { script_->Log("host FreeTextureResources"); }
    // Evicts by releasing the last texture in held and returns true. It returns false once held is
    // empty, telling the device nothing more can be freed. With claimsToFree set it returns true
    // without releasing anything.
    bool FreeLeastRecentlyUsedTexture() override
    {
        script_->Log("host FreeLeastRecentlyUsedTexture");
        if (claimsToFree) return true;
        if (held.empty()) return false;
        held.back()->Release();
        held.pop_back();
        return true;
    }
    void ClearTextureCache() override { script_->Log("host ClearTextureCache"); }
    void RefreshCameras() override { script_->Log("host RefreshCameras"); }
    // Answers only paths put into files, matched as exact strings, and copies the stored text into
    // out.
    bool ReadFile(const std::string& path, std::vector<char>* out) override
    {
        const auto found = files.find(path);
        if (found == files.end()) return false;
        out->assign(found->second.begin(), found->second.end());
        return true;
    }
    std::string StartDirectory() override { return "C:\\game\\"; }
    // Records each requested wait instead of sleeping. The tests can then check how many waits of
    // how many milliseconds the device asked for, with no time passing.
    void Sleep(unsigned milliseconds) override { sleeps.push_back(milliseconds); }

    std::map<std::string, std::string> files;
    std::vector<unsigned> sleeps;
    std::vector<IVLTexture*> held; // textures the resource manager may evict, oldest first
    bool claimsToFree = false;     // says a texture was freed without freeing one

private:
    std::shared_ptr<FakeScript> script_;
};

class RecordingLog : public IVLLog {
public:
    int QueryInterface(const u64* id, void** out) override
    {
        // Answers its own interface only; any other id clears out and returns VL_NOINTERFACE.
        if (AnswerInterface<IVLLog>(id, out, this)) return VL_OK;
        *out = nullptr;
        return VL_NOINTERFACE;
    }
    int Write(const char* text, int, int) override
    {
        lines.push_back(text);
        return 0;
    }
    // Errors are stored like any other line, at level 2.
    int Error(const char* text, int) override { return Write(text, 2, 0); }
    int SetCallback(VLLogCallback) override { return 0; }
    std::vector<std::string> lines;
};

class VLD3DFakeTest : public ::testing::Test {
protected:
    // Builds the device directly, without the module. A recording host replaces the default one,
    // and the factory maker hands out fake factories writing into script_. Each test can then
    // script the backend's answers and read back every call it received.
    void SetUp() override
    {
        setenv("XDG_CONFIG_HOME", config_.Path().c_str(), 1);
        // The log joins the core before the device exists, so errors from creation reach log_.
        core_.Add(&log_);
        script_ = std::make_shared<FakeScript>();
        device_ = new VLD3D(&core_);
        auto host = std::make_unique<RecordingHost>(&core_, script_);
        host_ = host.get();
        device_->SetHost(std::move(host));
        // The lambda copies the shared pointer so the script outlives every factory. Tests reset
        // the script by assigning into *script_, which keeps this same object.
        std::shared_ptr<FakeScript> script = script_;
        device_->SetFactoryMaker([script](void*) { return d9::CreateFakeFactory(script); });
        device_->GetSettings().fullscreen = false;
    }
    void TearDown() override
    {
        // Textures handed to the host are released before the device goes; afterwards the fake
        // must count no live backend object.
        for (IVLTexture* t : host_->held) t->Release();
        host_->held.clear();
        delete device_;
        EXPECT_EQ(script_->liveObjects, 0) << "the device leaked backend objects";
    }

    // The value of the last SetRenderState of state sent since call index from; -1 when none.
    long long LastState(d9::RenderState state, std::size_t from = 0) const
    {
        // The trailing space stops state 7 from matching a call for state 70.
        const std::string prefix = "SetRenderState " + std::to_string(state) + " ";
        long long value = -1;
        for (std::size_t i = from; i < script_->calls.size(); ++i)
            if (script_->calls[i].compare(0, prefix.size(), prefix) == 0)
                value = std::stoll(script_->calls[i].substr(prefix.size()));
        return value;
    }
    bool Logged(const std::string& text) const
    {
        // Substring match, so a caller can give the start of a message whose end carries a varying
        // result code.
        for (const std::string& line : log_.lines)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    IVLTexture* MakeTexture(int width, int height, int format = VL_TEXTURE_ARGB)
    {
        VLTextureDesc desc;
        desc.width = width;
        desc.height = height;
        desc.format = format;
        IVLTexture* texture = nullptr;
        // The result code is ignored: a refusal shows as a null texture.
        device_->CreateTexture(&desc, &texture);
        return texture;
    }

    vlxtest::TempDir config_;
    vlxtest::FakeCore core_;
    RecordingLog log_;
    std::shared_ptr<FakeScript> script_;
    VLD3D* device_ = nullptr;
    RecordingHost* host_ = nullptr;
};

// Before creation there is nothing to ask, so the answer is 0. The fake card offers 8192 by 4096,
// yet the device announces the 2048 it actually makes.
TEST_F(VLD3DFakeTest, TellsTheTextureSideItMakesNotTheLargerOneOfTheAdapter)
{
    EXPECT_EQ(device_->GetMaxTextureSide(), 0); // no device yet
    script_->caps.maxTextureWidth = 8192;
    script_->caps.maxTextureHeight = 4096;
    ASSERT_EQ(device_->CreateDevice(), 0);
    EXPECT_EQ(device_->GetMaxTextureSide(), 2048);
}

// Each case breaks one thing in a fresh script. Creation must answer 1, log its own "D3D error : "
// message and leave no device and no live backend object. The settings are then restored for the
// next case.
TEST_F(VLD3DFakeTest, CreationRefusalsNameTheirCause)
{
    struct Case {
        const char* name;
        void (*setup)(FakeScript&, VLD3D::Settings&);
        const char* message;
    };
    // The first two cases fail the minimum requirements: textures of 1024, and power-of-two-only
    // textures. The rest fail in backend calls whose result codes the message names.
    const Case cases[] = {
        {"small textures", [](FakeScript& s, VLD3D::Settings&) { s.caps.maxTextureWidth = 1024; },
         "The installed video card doesn't meet minimum requirements"},
        {"power-of-two only", [](FakeScript& s, VLD3D::Settings&) { s.caps.textureCaps = d9::PTEXTURECAPS_POW2; },
         "The installed video card doesn't meet minimum requirements"},
        {"no 32-bit back buffer",
         [](FakeScript& s, VLD3D::Settings&) { s.argbBackBuffer = s.xrgbBackBuffer = false; },
         "Video card does not support 32 bits mode (HRESULT=D3DERR_NOTAVAILABLE)"},
        {"adapter past the last", [](FakeScript&, VLD3D::Settings& st) { st.adapter = 3; },
         "Failed to create DirectX device (HRESULT=D3DERR_INVALIDCALL)"},
        {"device refused twice",
         [](FakeScript& s, VLD3D::Settings&) { s.createDeviceResults = {d9::E_FAIL, d9::E_FAIL}; },
         "Failed to create DirectX device (HRESULT=E_FAIL)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        *script_ = FakeScript();
        log_.lines.clear();
        VLD3D::Settings saved = device_->GetSettings();
        c.setup(*script_, device_->GetSettings());
        EXPECT_EQ(device_->CreateDevice(), 1);
        // On failure the first logged line is printed, to show what was written instead.
        EXPECT_TRUE(Logged(std::string("D3D error : ") + c.message)) << (log_.lines.empty() ? "" : log_.lines[0]);
        EXPECT_EQ(device_->D3DDevice(), nullptr);
        EXPECT_EQ(script_->liveObjects, 0);
        device_->GetSettings() = saved;
    }
    // A refused device leaves nothing behind: the next creation starts from scratch.
    *script_ = FakeScript();
    // After five refusals in a row, a clean script still creates a device.
    EXPECT_EQ(device_->CreateDevice(), 0);
}

TEST_F(VLD3DFakeTest, FullScreenNeedsAListedModeWhileAWindowTakesAnySize)
{
    // The fake lists no 1280 by 1024 full-screen mode, so creation is refused with a log line.
    device_->GetSettings().fullscreen = true;
    VLScreenMode mode;
    mode.width = 1280;
    mode.height = 1024;
    device_->SetScreenMode(&mode);
    EXPECT_EQ(device_->CreateDevice(), 1);
    EXPECT_TRUE(Logged("Resolution not supported"));

    device_->GetSettings().fullscreen = false;
    // In a window the same size is accepted and becomes the back buffer's width.
    EXPECT_EQ(device_->CreateDevice(), 0);
    EXPECT_EQ(device_->PresentParameters().backBufferWidth, 1280u);
    EXPECT_TRUE(device_->PresentParameters().windowed);

    // Sizes no render target can have are refused, and the mode stays.
    for (int width : {0, -5, 100000}) {
        log_.lines.clear();
        VLScreenMode bad;
        bad.width = width;
        bad.height = 600;
        device_->SetScreenMode(&bad);
        EXPECT_TRUE(Logged("Resolution not supported")) << width;
        EXPECT_EQ(device_->GetScreenMode()->width, 1280);
    }
    // None of the refused sizes reached the backend as a Reset.
    EXPECT_EQ(script_->Count("Reset"), 0u);
}

TEST_F(VLD3DFakeTest, CreationWaitsOutALostDeviceAndFallsBackToSoftwareVertices)
{
    // Three lost-device answers: the device waits 500 ms after each through the host's Sleep. The
    // fourth attempt succeeds with hardware vertex processing still chosen.
    script_->createDeviceResults = {d9::D3DERR_DEVICELOST, d9::D3DERR_DEVICELOST, d9::D3DERR_DEVICELOST};
    ASSERT_EQ(device_->CreateDevice(), 0);
    EXPECT_EQ(host_->sleeps, (std::vector<unsigned>{500, 500, 500}));
    EXPECT_TRUE(device_->GetSettings().hardwareVertices);
    device_->ReleaseDevice();

    *script_ = FakeScript();
    host_->sleeps.clear();
    // After one plain failure the device retries at once with software vertex processing and
    // records that in the settings. A failure that is not a lost device waits for nothing.
    script_->createDeviceResults = {d9::E_FAIL};
    ASSERT_EQ(device_->CreateDevice(), 0);
    EXPECT_EQ(script_->createDeviceFlags,
              (std::vector<d9::DWORD>{d9::CREATE_HARDWARE_VERTEXPROCESSING, d9::CREATE_SOFTWARE_VERTEXPROCESSING}));
    EXPECT_FALSE(device_->GetSettings().hardwareVertices);
    EXPECT_TRUE(host_->sleeps.empty());
}

TEST_F(VLD3DFakeTest, AntialiasingIsLoweredToWhatTheCardOffers)
{
    struct Case {
        int asked;
        std::set<unsigned> offered;
        d9::DWORD device;
        int expected;
    };
    // Each request is lowered to the highest offered level not above it: 8 gives 4, 3 gives 2 and
    // 17 gives 16. 1 and -4 find no offered level and give 0. Device 0x0326, level 65 in the card
    // tables, is given 4 where it asked for 2, though only 2 is offered.
    const Case cases[] = {
        {1, {2, 4}, 0x0110, 0}, {8, {2, 4}, 0x0110, 4}, {3, {2, 4}, 0x0110, 2}, {17, {2, 4, 16}, 0x0110, 16},
        {-4, {2, 4}, 0x0110, 0}, {2, {2}, 0x0326, 4}, // the level-65 card is given 4 samples for 2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        // Each case needs its own creation, because the level is chosen when the device is made.
        device_->ReleaseDevice();
        *script_ = FakeScript();
        script_->multisampleLevels = c.offered;
        script_->identifier.vendorId = 0x10DE;
        script_->identifier.deviceId = c.device;
        device_->GetSettings().antialiasing = c.asked;
        ASSERT_EQ(device_->CreateDevice(), 0);
        // The chosen level appears both in the screen mode and in the present parameters sent to
        // the backend.
        EXPECT_EQ(device_->GetScreenMode()->antialiasing, c.expected);
        EXPECT_EQ(device_->PresentParameters().multiSampleType, d9::DWORD(c.expected));
    }
}

TEST_F(VLD3DFakeTest, LostDeviceSkipsFramesThenResetsEverythingInOrder)
{
    ASSERT_EQ(device_->CreateDevice(), 0);
    script_->calls.clear();
    // The fake answers the next two device checks with a lost device.
    script_->lostCalls = 2;
    // A lost device skips the frame. BeginScene answers 1, waits 100 ms through the host and never
    // reaches the backend's BeginScene.
    EXPECT_EQ(device_->BeginScene(0), 1);
    EXPECT_EQ(device_->BeginScene(0), 1);
    EXPECT_EQ(host_->sleeps, (std::vector<unsigned>{100, 100}));
    EXPECT_EQ(script_->Count("BeginScene"), 0u);
    // Present of a frame that never began also answers 1.
    EXPECT_EQ(device_->Present(), 1);

    // Back, but not reset: this frame resets and is skipped; the next one draws.
    EXPECT_EQ(device_->BeginScene(0), 1);
    // Order is checked through positions in the call list: texture resources are unloaded before
    // Reset and the cache is cleared after it. Find returns the list's size when the text is
    // absent, which the last check rules out.
    const std::size_t unload = script_->Find("host UnloadTextureResources");
    const std::size_t reset = script_->Find("Reset 800 600");
    const std::size_t clearCache = script_->Find("host ClearTextureCache");
    EXPECT_LT(unload, reset);
    EXPECT_LT(reset, clearCache);
    EXPECT_LT(clearCache, script_->calls.size());
    // Every cached state is sent again after the reset.
    EXPECT_EQ(LastState(d9::RS_CULLMODE, reset), d9::CULL_CCW);
    EXPECT_EQ(device_->BeginScene(0), 0);
    EXPECT_EQ(device_->EndScene(), 0);
    EXPECT_EQ(device_->Present(), 0);
}

TEST_F(VLD3DFakeTest, AFailingResetWaitsBoundedAndLeavesTheDeviceToTheNextFrame)
{
    ASSERT_EQ(device_->CreateDevice(), 0);
    // The device stays lost for longer than the test runs.
    script_->lostCalls = 1000;
    // Reset gives up after a bounded wait and still answers 0. The host was asked to sleep at
    // least once and at most 20 times, and the backend saw two Reset attempts.
    EXPECT_EQ(device_->Reset(), 0);
    EXPECT_LE(host_->sleeps.size(), 20u);
    EXPECT_FALSE(host_->sleeps.empty());
    EXPECT_EQ(script_->Count("Reset"), 2u);

    // Once the device is back the next frame resets it and the one after draws.
    script_->lostCalls = 0;
    host_->sleeps.clear();
    // With the device back, the next BeginScene performs the third Reset and skips its frame; the
    // frame after it draws.
    EXPECT_EQ(device_->BeginScene(0), 1);
    EXPECT_EQ(script_->Count("Reset"), 3u);
    EXPECT_EQ(device_->BeginScene(0), 0);
    device_->EndScene();
}

TEST_F(VLD3DFakeTest, RenderStateCacheSendsOnlyChanges)
{
    ASSERT_EQ(device_->CreateDevice(), 0);
    VLRenderStates states;
    device_->SetRenderStates(&states);
    // The first flush sends every state, and the second flush, with the same states, must send
    // none.
    ASSERT_EQ(device_->FlushRenderStates(false, true), 0);
    const std::size_t first = script_->calls.size();
    ASSERT_EQ(device_->FlushRenderStates(false, true), 0);
    std::size_t sent = 0;
    // Counts the render, material and sampler states sent by the second flush.
    for (std::size_t i = first; i < script_->calls.size(); ++i)
        if (script_->calls[i].compare(0, 15, "SetRenderState ") == 0 || script_->calls[i] == "SetMaterial" ||
            script_->calls[i].compare(0, 16, "SetSamplerState ") == 0)
            ++sent;
    EXPECT_EQ(sent, 0u) << "an identical second draw sends no state";
    const u64 hitsBefore = device_->StateCacheHits();
    // Over both flushes, more than half the checks were answered from the cache.
    EXPECT_GT(hitsBefore, device_->StateCacheSends() / 2);

    // 2D re-applies its table, and the next 3D flush the 3D one.
    VL2DStates flat;
    const std::size_t before2D = script_->calls.size();
    device_->Apply2DStates(&flat);
    EXPECT_EQ(LastState(d9::RS_CULLMODE, before2D), d9::CULL_NONE);
    EXPECT_EQ(LastState(d9::RS_ZENABLE, before2D), d9::ZB_FALSE);
    const std::size_t before3D = script_->calls.size();
    device_->FlushRenderStates(false, true);
    EXPECT_EQ(LastState(d9::RS_CULLMODE, before3D), d9::CULL_CCW);
    EXPECT_EQ(LastState(d9::RS_ZENABLE, before3D), d9::ZB_TRUE);
    EXPECT_EQ(device_->StateMode(), 2);

    // A changed field sends that state alone.
    states.wireframe = 1;
    device_->SetRenderStates(&states);
    const std::size_t beforeWire = script_->calls.size();
    device_->FlushRenderStates(false, true);
    EXPECT_EQ(LastState(d9::RS_FILLMODE, beforeWire), d9::FILL_WIREFRAME);
    EXPECT_EQ(script_->Count("SetRenderState") - [&] {
        std::size_t n = 0;
        for (std::size_t i = 0; i < beforeWire; ++i) n += script_->calls[i].compare(0, 15, "SetRenderState ") == 0;
        return n;
    }(), 1u);
}

TEST_F(VLD3DFakeTest, StencilModesProgramFunctionOperationsAndMasks)
{
    ASSERT_EQ(device_->CreateDevice(), 0);
    struct Case {
        int mode;
        bool receiver, depthWrite;
        int frameFlags;
        // -1 marks a state the case does not check. enable 0 means stenciling is off, and the
        // remaining columns are skipped.
        long long enable, func, pass, mask, writeMask, ref;
    };
    using namespace d9;
    const long long all = 0xFFFFFFFFll;
    // Marking writes only for shadow receivers (reference 128) or depth writers (reference 0), and
    // frame flag bit 0 turns it off. Write and equality tests use stencilRef 5. Increment and
    // decrement compare against 0x80 through mask 0x80 and write through mask 0x7F.
    const Case cases[] = {
        {VL_STENCIL_MARKING, false, false, 0, 0, -1, -1, -1, -1, -1},
        {VL_STENCIL_MARKING, true, false, 0, 1, CMP_ALWAYS, STENCILOP_REPLACE, -1, all, 128},
        {VL_STENCIL_MARKING, false, true, 0, 1, CMP_ALWAYS, STENCILOP_REPLACE, -1, all, 0},
        {VL_STENCIL_MARKING, true, true, 1, 0, -1, -1, -1, -1, -1}, // frame flag bit 0: marking off
        {VL_STENCIL_WRITE, false, true, 0, 1, CMP_ALWAYS, STENCILOP_REPLACE, all, all, 5},
        {VL_STENCIL_TEST_EQUAL, true, false, 0, 1, CMP_EQUAL, STENCILOP_KEEP, all, all, 5},
        {VL_STENCIL_INCREMENT, false, false, 0, 1, CMP_EQUAL, STENCILOP_INCR, 0x80, 0x7F, 0x80},
        {VL_STENCIL_DECREMENT, true, true, 0, 1, CMP_EQUAL, STENCILOP_DECR, 0x80, 0x7F, 0x80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " receiver " << c.receiver << " depth "
                                          << c.depthWrite);
        // An empty frame sets the frame flags that the flush below reads.
        device_->BeginScene(c.frameFlags);
        device_->EndScene();
        VLRenderStates states;
        states.stencilMode = c.mode;
        states.shadowReceiver = c.receiver;
        states.depthWrite = c.depthWrite;
        states.stencilRef = 5;
        device_->SetRenderStates(&states);
        device_->FlushRenderStates(false, true);
        // The values the device holds now: the last one sent of each state.
        EXPECT_EQ(LastState(RS_STENCILENABLE), c.enable);
        if (c.enable == 0) continue;
        EXPECT_EQ(LastState(RS_STENCILFUNC), c.func);
        EXPECT_EQ(LastState(RS_STENCILPASS), c.pass);
        EXPECT_EQ(LastState(RS_STENCILWRITEMASK), c.writeMask);
        EXPECT_EQ(LastState(RS_STENCILREF), c.ref);
        // The read mask is checked only where a case names one; otherwise it may keep a value an
        // earlier case sent.
        if (c.mask != -1) {
            EXPECT_EQ(LastState(RS_STENCILMASK), c.mask);
        }
    }
}

TEST_F(VLD3DFakeTest, FogAndFramePacing)
{
    device_->GetSettings().frameBuffering = false;
    ASSERT_EQ(device_->CreateDevice(), 0);
    // Equal start and end, 10 and 10, give a first constant of 0.
    device_->SetFog(0xFF808080u, 10, 10);
    EXPECT_EQ(device_->FogConstants()[0], 0.0f);
    // From 10 to 110 the constants are 1, the start 10, and the reciprocal of the range, 1 / (110
    // - 10) = 0.01.
    device_->SetFog(0xFF808080u, 10, 110);
    EXPECT_EQ(device_->FogConstants()[0], 1.0f);
    EXPECT_EQ(device_->FogConstants()[1], 10.0f);
    EXPECT_FLOAT_EQ(device_->FogConstants()[2], 0.01f);

    // Without frame buffering each frame waits for the previous one, 1 ms at a time.
    script_->queryPolls = 3;
    ASSERT_EQ(device_->BeginScene(0), 0);
    device_->EndScene();
    ASSERT_EQ(device_->BeginScene(0), 0);
    host_->sleeps.clear();
    device_->EndScene();
    EXPECT_EQ(host_->sleeps, (std::vector<unsigned>{1, 1, 1}));
    device_->ReleaseDevice();

    // With frame buffering on, no query is created or polled.
    device_->GetSettings().frameBuffering = true;
    *script_ = FakeScript();
    ASSERT_EQ(device_->CreateDevice(), 0);
    device_->BeginScene(0);
    device_->EndScene();
    EXPECT_EQ(script_->Count("GetData"), 0u);
    EXPECT_EQ(script_->Count("CreateQuery"), 0u);
}

TEST_F(VLD3DFakeTest, OutOfVideoMemoryFreesResourcesAndRetriesOnce)
{
    ASSERT_EQ(device_->CreateDevice(), 0);
    // The first texture creation fails for lack of video memory.
    script_->outOfMemoryTextures = 1;
    IVLTexture* texture = MakeTexture(64, 64);
    ASSERT_NE(texture, nullptr);
    // The host frees texture resources between the failed attempt and the retry, which succeeds.
    // The backend sees exactly two CreateTexture calls.
    const std::size_t freed = script_->Find("host FreeTextureResources");
    ASSERT_LT(freed, script_->calls.size());
    EXPECT_EQ(script_->Count("CreateTexture"), 2u);
    EXPECT_LT(script_->Find("CreateTexture"), freed);
    EXPECT_LT(freed, script_->Find("CreateTexture", freed));
    texture->Release();

    // Refused twice: one retry only, then "Can't create texture".
    script_->calls.clear();
    // With two failures the retry is not repeated: the texture is null and the refusal is logged.
    script_->outOfMemoryTextures = 2;
    EXPECT_EQ(MakeTexture(64, 64), nullptr);
    EXPECT_EQ(script_->Count("CreateTexture"), 2u);
    EXPECT_TRUE(Logged("Can't create texture"));

    // A render target's depth surface gets the same treatment.
    script_->calls.clear();
    // A render target's depth surface failing once is retried once, after one host free, like a
    // texture.
    script_->outOfMemoryDepthSurfaces = 1;
    VLTextureDesc desc;
    desc.width = desc.height = 32;
    desc.renderTarget = 1;
    IVLTexture* target = nullptr;
    ASSERT_EQ(device_->CreateTexture(&desc, &target), 0);
    EXPECT_EQ(script_->Count("CreateDepthStencilSurface"), 2u);
    EXPECT_EQ(script_->Count("host FreeTextureResources"), 1u);
    target->Release();
}

TEST_F(VLD3DFakeTest, EnsureVideoMemoryEvictsUntilThereIsRoom)
{
    script_->budget = 64 * kMB;
    ASSERT_EQ(device_->CreateDevice(), 0);
    // Six 8 MB textures the resource manager may evict: 16 MB left.
    for (int i = 0; i < 6; ++i) {
        // 2048 * 1024 * 4 bytes = 8 MB each, 48 MB in all, leaving 16 of the card's 64 MB free.
        IVLTexture* t = MakeTexture(2048, 1024);
        ASSERT_NE(t, nullptr);
        host_->held.push_back(t);
    }
    VLVideoMemory memory;
    ASSERT_EQ(device_->GetVideoMemory(&memory), 0);
    EXPECT_EQ(memory.localTotal, 64 * kMB);
    EXPECT_EQ(memory.localFree, 16 * kMB);

    // 8 MB more needs 8 MB of slack beyond it: one texture goes first.
    script_->calls.clear();
    // 16 MB free does not cover 8 MB plus 8 MB of slack, so one eviction, bringing the free memory
    // to 24 MB, comes first.
    EXPECT_EQ(device_->EnsureVideoMemory(8 * kMB), 0);
    EXPECT_EQ(script_->Count("host FreeLeastRecentlyUsedTexture"), 1u);
    EXPECT_EQ(host_->held.size(), 5u);

    // A limit below what is held evicts until the room is there or nothing is left.
    device_->GetSettings().memoryLimit = 16;
    script_->calls.clear();
    EXPECT_EQ(device_->EnsureVideoMemory(1 * kMB), 0);
    EXPECT_EQ(host_->held.size(), 0u);
    EXPECT_EQ(script_->Count("host FreeLeastRecentlyUsedTexture"), 5u);

    // A request as large as the card is refused outright.
    script_->calls.clear();
    // A request for the card's full 64 MB can never be met: it is refused with 1 and nothing is
    // evicted.
    EXPECT_EQ(device_->EnsureVideoMemory(64 * kMB), 1);
    EXPECT_EQ(script_->Count("host FreeLeastRecentlyUsedTexture"), 0u);

    // A limit past 2 GB stays in range.
    device_->GetSettings().memoryLimit = 4000;
    EXPECT_EQ(device_->EnsureVideoMemory(1 * kMB), 0);

    // A cache that says it freed a texture but frees nothing is asked a
    // bounded number of times.
    device_->GetSettings().memoryLimit = 1;
    host_->claimsToFree = true;
    script_->calls.clear();
    // The host claims each eviction succeeded but frees nothing. The device asks exactly 100000
    // times and then answers 0.
    EXPECT_EQ(device_->EnsureVideoMemory(1 * kMB), 0);
    EXPECT_EQ(script_->Count("host FreeLeastRecentlyUsedTexture"), 100000u);
}

TEST_F(VLD3DFakeTest, VideoMemoryFromTheAvailableTextureMemory)
{
    script_->reportMemory = true;
    // The fake reports 512 MB of local memory in all; the free amount is set per case.
    script_->reportedMemory = {512 * kMB, 0, 256 * kMB, 0};
    ASSERT_EQ(device_->CreateDevice(), 0);
    struct Case {
        u32 available;
        u32 localFree, nonLocalFree;
    };
    // 300 MB available gives 44 MB local free and nothing non-local. 100 MB available gives no
    // local free memory and all 100 MB non-local. The local total stays 512 MB in both cases.
    const Case cases[] = {{300 * kMB, 44 * kMB, 0}, {100 * kMB, 0, 100 * kMB}};
    for (const Case& c : cases) {
        script_->reportedMemory.localFree = c.available;
        script_->reportedMemory.nonLocalFree = 0;
        VLVideoMemory memory;
        ASSERT_EQ(device_->GetVideoMemory(&memory), 0);
        EXPECT_EQ(memory.localTotal, 512 * kMB);
        EXPECT_EQ(memory.localFree, c.localFree);
        EXPECT_EQ(memory.nonLocalFree, c.nonLocalFree);
    }
    device_->ReleaseDevice();
    VLVideoMemory none;
    // With no device the query answers 1.
    EXPECT_EQ(device_->GetVideoMemory(&none), 1);
}

TEST_F(VLD3DFakeTest, TextureMemoryIsCountedAsEstimated)
{
    ASSERT_EQ(device_->CreateDevice(), 0);
    struct Case {
        int width, height, format;
        u8 mipmaps, dynamic;
        u32 counted;
    };
    // DXT1 counts half a byte per pixel (32768) and DXT5 one byte (65536). A dynamic texture
    // counts 0. Mipmapped ARGB counts 4 bytes per pixel times 3/2: 200 * 128 gives 153600 and 256
    // * 128 gives 196608.
    const Case cases[] = {
        {256, 256, VL_TEXTURE_DXT1, 0, 0, 32768}, {256, 256, VL_TEXTURE_DXT5, 0, 0, 65536},
        {256, 256, VL_TEXTURE_ARGB, 0, 1, 0},     {200, 128, VL_TEXTURE_ARGB, 1, 0, 200 * 128 * 4 * 3 / 2},
        {256, 128, VL_TEXTURE_ARGB, 1, 0, 256 * 128 * 4 * 3 / 2},
    };
    for (const Case& c : cases) {
        VLTextureDesc desc;
        desc.width = c.width;
        desc.height = c.height;
        desc.format = c.format;
        desc.mipmaps = c.mipmaps;
        desc.dynamic = c.dynamic;
        IVLTexture* t = nullptr;
        script_->calls.clear();
        ASSERT_EQ(device_->CreateTexture(&desc, &t), 0);
        EXPECT_EQ(t->GetMemorySize(), c.counted);
        // Powers of two get the whole chain, made by the card; other sizes one level.
        const bool chain = c.mipmaps && c.width == 256;
        EXPECT_EQ(script_->Count("CreateTexture " + std::to_string(c.width) + " " + std::to_string(c.height) +
                                 (chain ? " 0 " : " 1 ")),
                  1u);
        t->Release();
    }
    // Over the limit: refused without a log line.
    log_.lines.clear();
    // 2049 wide is refused silently, unlike sizes of 0 or below, which are logged.
    EXPECT_EQ(MakeTexture(2049, 16), nullptr);
    EXPECT_TRUE(log_.lines.empty());
}

TEST_F(VLD3DFakeTest, VideoCardTablesAndTheRegistryCache)
{
    struct Case {
        d9::DWORD vendor, device;
        s32 family, level;
    };
    // Vendor and device pick the VLCardFamily value and the table model number. Two NVIDIA devices
    // get 65 and 23, the unknown 0x9999 gets 129, and vendor 0x1106 falls into VL_CARD_OTHER (6).
    const Case cases[] = {{0x10DE, 0x0326, 1, 65}, {0x10DE, 0x0110, 1, 23}, {0x10DE, 0x9999, 1, 129},
                          {0x1002, 0x5144, 0, 1},  {0x1106, 0x1234, 6, 129}, {0x8086, 0x0042, 2, 129}};
    for (const Case& c : cases) {
        // A fresh device for each case, so the card is looked up again.
        device_->ReleaseDevice();
        *script_ = FakeScript();
        script_->identifier.vendorId = c.vendor;
        script_->identifier.deviceId = c.device;
        ASSERT_EQ(device_->CreateDevice(), 0);
        EXPECT_EQ(device_->VideoCard().family, c.family) << std::hex << c.vendor << " " << c.device;
        EXPECT_EQ(device_->VideoCard().level, c.level) << std::hex << c.vendor << " " << c.device;
    }

    // The card last seen is cached with its memory size: no query for it next time.
    device_->ReleaseDevice();
    *script_ = FakeScript();
    script_->identifier.vendorId = 0x8086;
    script_->identifier.deviceId = 0x0042;
    // The previous case left this card cached with 256 MB. The display memory text is never asked
    // for, and its 999 MB is ignored.
    script_->displayMemoryText = "999 MB";
    ASSERT_EQ(device_->CreateDevice(), 0);
    EXPECT_EQ(script_->Count("GetDisplayMemoryText"), 0u);
    EXPECT_EQ(device_->VideoCard().memorySize, 256);

    // A cached size of 0 asks again and rewrites all five values; the text's leading number counts.
    const char* const key = "SOFTWARE\\Velmora\\";
    // A cached size of 0 counts as no size and forces the query.
    ASSERT_TRUE(vlos::RegSetDword(key, "MemorySize", 0));
    struct Text {
        const char* text;
        s32 megabytes;
    };
    // "256.0 MB" gives 256 from its leading number. "abc" has none and gives 0, which is written
    // back as the cached size.
    for (const Text& t : {Text{"256.0 MB", 256}, Text{"abc", 0}}) {
        device_->ReleaseDevice();
        script_->calls.clear();
        script_->displayMemoryText = t.text;
        ASSERT_TRUE(vlos::RegSetDword(key, "MemorySize", 0));
        ASSERT_EQ(device_->CreateDevice(), 0);
        EXPECT_EQ(script_->Count("GetDisplayMemoryText"), 1u);
        EXPECT_EQ(device_->VideoCard().memorySize, t.megabytes);
        // The starting values differ from the expected ones, so a read that leaves them untouched
        // fails.
        u32 vendor = 0, size = 1;
        EXPECT_TRUE(vlos::RegQueryDword(key, "Vendor", &vendor));
        EXPECT_EQ(vendor, 0x8086u);
        EXPECT_TRUE(vlos::RegQueryDword(key, "MemorySize", &size));
        EXPECT_EQ(size, u32(t.megabytes));
    }

    // Another card misses the cache.
    device_->ReleaseDevice();
    script_->calls.clear();
    // Another device id misses the cache, asks, and takes 128 from the text.
    script_->identifier.deviceId = 0x4321;
    script_->displayMemoryText = "128 MB";
    ASSERT_EQ(device_->CreateDevice(), 0);
    EXPECT_EQ(script_->Count("GetDisplayMemoryText"), 1u);
    EXPECT_EQ(device_->VideoCard().memorySize, 128);

    // A cache that cannot be written does not stop the device.
    device_->ReleaseDevice();
    // A path under /dev/null cannot be created, so the cache is unusable. The device is still
    // made, with the size read from the text.
    setenv("XDG_CONFIG_HOME", "/dev/null/cannot", 1);
    ASSERT_EQ(device_->CreateDevice(), 0);
    EXPECT_EQ(device_->VideoCard().memorySize, 128);
    setenv("XDG_CONFIG_HOME", config_.Path().c_str(), 1);
}

TEST_F(VLD3DFakeTest, SettingChangesResetOnceAndRefuseImpossibleSizes)
{
    ASSERT_EQ(device_->CreateDevice(), 0);
    VLPropertyDesc vsync;
    vsync.id = 0x0051659F4CF0F38Cull;
    device_->GetSettings().vsync = true;
    // Turning vsync on resets the device once at 800 by 600 and sends presentation interval one.
    device_->OnPropertyChanged(&vsync);
    EXPECT_EQ(script_->Count("Reset 800 600"), 1u);
    EXPECT_EQ(device_->PresentParameters().presentationInterval, d9::PRESENT_INTERVAL_ONE);

    VLPropertyDesc width;
    width.id = 0x004C2674C2C5F088ull;
    // The width is changed behind the device to an impossible value and then announced. The device
    // logs it, puts 800 back and sends no further Reset.
    const_cast<VLScreenMode*>(device_->GetScreenMode())->width = -1;
    device_->OnPropertyChanged(&width);
    EXPECT_TRUE(Logged("Resolution not supported"));
    EXPECT_EQ(device_->GetScreenMode()->width, 800);
    EXPECT_EQ(script_->Count("Reset"), 1u);
}

// A camera takes its aspect from the screen rectangle: the back buffer's,
// not the viewport a camera of its own set last, nor a render target's.
TEST_F(VLD3DFakeTest, TheScreenRectangleIsTheBackBufferWhateverTheViewportOrTarget)
{
    ASSERT_EQ(device_->CreateDevice(), 0);
    // Copies the four screen-rectangle values so they compare as a vector.
    const auto rect = [this] {
        const VLRect4& r = *device_->GetScreenRect();
        return std::vector<int>(r, r + 4);
    };
    EXPECT_EQ(rect(), (std::vector<int>{0, 0, 800, 600}));
    const VLRect4 corner = {100, 50, 300, 450};
    device_->SetViewport(&corner);
    // A camera's viewport leaves the screen rectangle alone, and so does a 64-by-64 render target
    // below. Only a new screen mode changes it.
    EXPECT_EQ(rect(), (std::vector<int>{0, 0, 800, 600}));
    IVLTexture* target = nullptr;
    VLTextureDesc desc;
    desc.width = desc.height = 64;
    desc.renderTarget = 1;
    ASSERT_EQ(device_->CreateTexture(&desc, &target), 0);
    device_->SetRenderTarget(target);
    EXPECT_EQ(rect(), (std::vector<int>{0, 0, 800, 600}));
    device_->SetRenderTarget(nullptr);
    target->Release();
    VLScreenMode mode;
    mode.width = 1024;
    mode.height = 768;
    device_->SetScreenMode(&mode);
    EXPECT_EQ(rect(), (std::vector<int>{0, 0, 1024, 768}));
}

// Sizes, stages, registers and bone counts the device has no room for are
// refused before they reach the driver or the device's own tables.
TEST_F(VLD3DFakeTest, WhatTheDeviceHasNoRoomForIsRefused)
{
    ASSERT_EQ(device_->CreateDevice(), 0);
    const struct {
        int width, height;
        bool logged;
    } sizes[] = {{2049, 16, false}, {16, 2049, false}, {0, 16, true}, {-4, 16, true}, {16, -1, true}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        log_.lines.clear();
        script_->calls.clear();
        VLTextureDesc desc;
        desc.width = size.width;
        desc.height = size.height;
        IVLTexture* texture = reinterpret_cast<IVLTexture*>(this);
        EXPECT_EQ(device_->CreateTexture(&desc, &texture), 1);
        EXPECT_EQ(texture, nullptr);
        EXPECT_EQ(Logged("D3D error : Can't create texture"), size.logged);
        EXPECT_EQ(script_->Count("CreateTexture"), 0u);
    }

    // Eight sampler stages.
    script_->calls.clear();
    // Stages 0 to 7 are accepted. 8 and -1 are refused before any SetTexture reaches the backend.
    EXPECT_EQ(device_->SetTexture(8, nullptr), 1);
    EXPECT_EQ(device_->SetTexture(-1, nullptr), 1);
    EXPECT_EQ(script_->Count("SetTexture"), 0u);
    EXPECT_EQ(device_->SetTexture(7, nullptr), 0);
    EXPECT_EQ(script_->Count("SetTexture 7 0"), 1u);

    // A shader keeps registers of its own file only: 224 float registers of a
    // pixel shader, 16 integer and boolean ones.
    host_->files["C:\\game\\p.vlps"] = "//!vlshader 1 ps\nvoid vl_main() { vl_OutColor = C(0); }\n";
    const std::string path = "C:\\game\\p.vlps";
    IVLPixelShader* shader = nullptr;
    ASSERT_EQ(device_->LoadPixelShader(&path, &shader), 0);
    ASSERT_NE(shader, nullptr);
    const float value[4] = {1, 2, 3, 4};
    // Float registers 0 to 223 are accepted, and 224 and -1 are refused. Integer register 16 is
    // refused, while boolean register 15 is still accepted.
    EXPECT_EQ(shader->SetConstantF(223, value), 0);
    EXPECT_EQ(shader->SetConstantF(224, value), 1);
    EXPECT_EQ(shader->SetConstantF(-1, value), 1);
    EXPECT_EQ(shader->SetConstantI(16, value), 1);
    EXPECT_EQ(shader->SetConstantB(15, value), 0);
    shader->Release();

    // 130 transforms.
    const VLFloat16 twice = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    // Transforms 0 to 129 exist: 130 and -1 are refused, and transform 2 keeps its earlier first
    // element of 1.
    EXPECT_EQ(device_->SetTransform(130, &twice), 1);
    EXPECT_EQ(device_->SetTransform(-1, &twice), 1);
    EXPECT_EQ((*device_->GetTransform(2))[0], 1.0f);
    EXPECT_EQ(device_->SetTransform(129, &twice), 0);

    // Eight texture coordinate sets a vertex.
    VLVertexFormat many;
    many.texCoordSets = 12;
    // Twelve sets are cut to eight, giving one position element and eight texture coordinate
    // elements.
    EXPECT_EQ(VLD3DVertexDeclaration::BuildElements(many, VL_CAPS_ALWAYS).size(), 1u + 8u);

    // Index buffers of 2^31 indices or more have no 32-bit size.
    VLIndexBuffer* huge = nullptr;
    // 0x80000001 two-byte indices would need more than 2^32 bytes.
    EXPECT_EQ(device_->CreateIndexBuffer(0, 0x80000001u, &huge), 1);
    EXPECT_EQ(huge, nullptr);

    // Bones run from register 100 to the end of the 256 registers: 52 of them.
    std::vector<VLFloat16> bones(53);
    script_->calls.clear();
    EXPECT_EQ(device_->SetBoneMatrices(bones.data(), 53), 1);
    EXPECT_EQ(script_->Count("SetVertexShaderConstantF"), 0u);
    EXPECT_EQ(device_->SetBoneMatrices(bones.data(), 52), 0);
    EXPECT_EQ(script_->Count("SetVertexShaderConstantF 100 156"), 1u);
}

// Operations handed no record or object where they need one refuse the call.
TEST_F(VLD3DFakeTest, MissingRecordsAndObjectsAreRefused)
{
    ASSERT_EQ(device_->CreateDevice(), 0);
    VLIndexBuffer* ib = nullptr;
    // A real index buffer, so the calls that also take one fail on their other null argument
    // alone.
    ASSERT_EQ(device_->CreateIndexBuffer(0, 3, &ib), 0);
    const u16 indices[3] = {0, 1, 2};
    const float vertices[9] = {};
    const struct {
        const char* name;
        std::function<int()> call;
    } calls[] = {
        {"SetRenderStates", [&] { return device_->SetRenderStates(nullptr); }},
        {"SetViewport", [&] { return device_->SetViewport(nullptr); }},
        {"CaptureScreen", [&] { return device_->CaptureScreen(nullptr, false); }},
        {"SetScreenMode", [&] { return device_->SetScreenMode(nullptr); }},
        {"GetAdapterDescription", [&] { return device_->GetAdapterDescription(nullptr); }},
        {"GetVideoMemory", [&] { return device_->GetVideoMemory(nullptr); }},
        {"CreateTexture", [&] { return device_->CreateTexture(nullptr, nullptr); }},
        {"Draw2D", [&] { return device_->Draw2D(nullptr); }},
        {"DrawLine2D", [&] { return device_->DrawLine2D(nullptr, nullptr, 0); }},
        {"DrawRect2D", [&] { return device_->DrawRect2D(nullptr, 0, nullptr); }},
        {"DrawTriangle2D", [&] { return device_->DrawTriangle2D(nullptr, 0); }},
        {"CreateLight", [&] { return device_->CreateLight(nullptr); }},
        {"SetTransform", [&] { return device_->SetTransform(0, nullptr); }},
        {"SetBoneMatrices", [&] { return device_->SetBoneMatrices(nullptr, 1); }},
        {"DrawLine3D", [&] { return device_->DrawLine3D(nullptr, 0, 0); }},
        {"DrawShadowVolume", [&] { return device_->DrawShadowVolume(nullptr, vertices, 3, 12); }},
        {"DrawShadowVolumeBuffer", [&] { return device_->DrawShadowVolumeBuffer(ib, nullptr); }},
        {"DrawIndexedUser", [&] { return device_->DrawIndexedUser(nullptr, 3, vertices, 3, 12); }},
        {"DrawIndexedTemp", [&] { return device_->DrawIndexedTemp(nullptr, vertices, 3, 12, nullptr); }},
        {"DrawIndexed", [&] { return device_->DrawIndexed(ib, nullptr, nullptr); }},
        {"GetZStencilBuffer", [&] { return device_->GetZStencilBuffer(nullptr); }},
        {"CreateVertexBuffer", [&] { return device_->CreateVertexBuffer(0, 3, 12, nullptr, nullptr); }},
        {"ReleaseVertexBuffer", [&] { return device_->ReleaseVertexBuffer(nullptr); }},
        {"CreateIndexBuffer", [&] { return device_->CreateIndexBuffer(0, 3, nullptr); }},
        {"ReleaseIndexBuffer", [&] { return device_->ReleaseIndexBuffer(nullptr); }},
        {"FillIndexBuffer", [&] { return device_->FillIndexBuffer(indices, 3, nullptr); }},
        {"FillVertexBuffer", [&] { return device_->FillVertexBuffer(vertices, 3, 12, nullptr); }},
        {"CreateVertexDeclaration", [&] { return device_->CreateVertexDeclaration(nullptr, nullptr); }},
        {"SelectLights", [&] { return device_->SelectLights(nullptr); }},
    };
    // Every call answers 1 instead of reading through the null.
    for (const auto& c : calls) EXPECT_EQ(c.call(), 1) << c.name;
    EXPECT_EQ(device_->ReleaseIndexBuffer(ib), 0);
}

// A light scaled to 0 and then to 2 keeps a matrix of numbers: the second
// scale is not taken as a ratio to 0.
TEST_F(VLD3DFakeTest, ALightScaledFromZeroKeepsAFiniteMatrix)
{
    ASSERT_EQ(device_->CreateDevice(), 0);
    IVLLight* light = nullptr;
    ASSERT_EQ(device_->CreateLight(&light), 0);
    IVLObject3D* object = light;
    const VLFloat3 zero = {0, 0, 0}, two = {2, 2, 2};
    // Scaling to 0 and then to 2 must leave every matrix element finite.
    object->SetScale(&zero);
    object->SetScale(&two);
    for (float value : *object->GetMatrix()) EXPECT_TRUE(std::isfinite(value));
    light->Release();
}

// A 2D draw with no texture on stage 0 has nothing to take its size from:
// nothing is drawn.
TEST_F(VLD3DFakeTest, TwoDimensionalDrawsWithoutATextureDrawNothing)
{
    ASSERT_EQ(device_->CreateDevice(), 0);
    VLDraw2DParams p;
    p.destinations.push_back(VLPoint2D{10, 10});
    p.colour = 0xFFFFFFFFu;
    script_->calls.clear();
    // The draw answers 0 although nothing is drawn, and no batch is left for EndScene.
    EXPECT_EQ(device_->Draw2D(&p), 0);
    EXPECT_EQ(device_->EndScene(), 0);
    EXPECT_EQ(script_->Count("DrawIndexedPrimitive"), 0u);
}

// A z-stencil buffer released while bound leaves the default surface bound
// and nothing that points at it.
TEST_F(VLD3DFakeTest, ReleasingTheBoundZStencilBufferBindsTheDefaultSurface)
{
    ASSERT_EQ(device_->CreateDevice(), 0);
    IVLZStencilBuffer* buffer = nullptr;
    ASSERT_EQ(device_->GetZStencilBuffer(&buffer), 0);
    ASSERT_EQ(device_->SetZStencilBuffer(buffer), 0);
    script_->calls.clear();
    // Releasing the bound buffer puts the default surface back on the device within the same call.
    buffer->Release();
    EXPECT_EQ(script_->Count("SetDepthStencilSurface 1"), 1u);
    // Clearing the default buffer brings back what is bound: the default surface.
    script_->calls.clear();
    // With the default surface already bound, clearing it sends no surface change.
    EXPECT_EQ(device_->ClearZStencil(nullptr, true, true), 0);
    EXPECT_EQ(script_->Count("SetDepthStencilSurface"), 0u);
    IVLZStencilBuffer* next = nullptr;
    ASSERT_EQ(device_->GetZStencilBuffer(&next), 0);
    // Binding a fresh buffer sends one SetDepthStencilSurface. Unbinding it with null before the
    // release leaves the default surface bound.
    EXPECT_EQ(device_->SetZStencilBuffer(next), 0);
    EXPECT_EQ(script_->Count("SetDepthStencilSurface 1"), 1u);
    EXPECT_EQ(device_->SetZStencilBuffer(nullptr), 0);
    next->Release();
}

// Rectangles a script set at the ends of the int range: a viewport reaches
// Direct3D as the 32-bit width and height of the rectangle, as any other
// does, and a 2D source that wide is drawn (off the screen).
TEST_F(VLD3DFakeTest, RectanglesAcrossTheWholeIntRangeKeepTheirSize)
{
    ASSERT_EQ(device_->CreateDevice(), 0);
    script_->calls.clear();
    const VLRect4 huge = {INT_MIN, -600, INT_MAX, 0};
    ASSERT_EQ(device_->SetViewport(&huge), 0);
    // x and y reach the backend as unsigned 32-bit values, and width and height as differences.
    // INT_MIN gives 2147483648 and -600 gives 4294966696. INT_MAX - INT_MIN gives 4294967295, and
    // 0 - (-600) gives 600.
    EXPECT_EQ(script_->Count("SetViewport 2147483648 4294966696 4294967295 600"), 1u);

    IVLTexture* texture = MakeTexture(16, 16);
    ASSERT_NE(texture, nullptr);
    vlxtest::TextureResourceStub resource(texture);
    ASSERT_EQ(device_->SetTexture(0, &resource), 0);
    VLDraw2DParams p;
    p.destinations.push_back(VLPoint2D{0, 0});
    // A source spanning the whole int range both ways still yields one indexed draw at EndScene.
    p.sources.push_back(VLRect2D{INT_MIN, INT_MIN, INT_MAX, INT_MAX});
    p.colour = 0xFFFFFFFFu;
    script_->calls.clear();
    EXPECT_EQ(device_->Draw2D(&p), 0);
    EXPECT_EQ(device_->EndScene(), 0);
    EXPECT_EQ(script_->Count("DrawIndexedPrimitive"), 1u);
    device_->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(VLD3DFakeTest, RenderTargetSwitchInsideASceneRestartsItAndRefreshesCameras)
{
    ASSERT_EQ(device_->CreateDevice(), 0);
    VLTextureDesc desc;
    desc.width = 128;
    desc.height = 64;
    desc.renderTarget = 1;
    IVLTexture* target = nullptr;
    ASSERT_EQ(device_->CreateTexture(&desc, &target), 0);
    // A half-screen viewport set before the scene, expected back when the target is unset.
    const VLRect4 half = {0, 0, 400, 300};
    device_->SetViewport(&half);
    ASSERT_EQ(device_->BeginScene(0), 0);
    script_->calls.clear();
    ASSERT_EQ(device_->SetRenderTarget(target), 0);
    // The switch ends the running scene, binds the 128-by-64 target and begins a new scene, in
    // that order.
    const std::size_t end = script_->Find("EndScene");
    const std::size_t set = script_->Find("SetRenderTarget 0 128 64");
    const std::size_t begin = script_->Find("BeginScene");
    EXPECT_LT(end, set);
    EXPECT_LT(set, begin);
    EXPECT_LT(begin, script_->calls.size());
    // The viewport covers the whole target, the host refreshes its cameras once, and the buffer
    // width follows the target.
    EXPECT_EQ(script_->Count("SetViewport 0 0 128 64"), 1u);
    EXPECT_EQ(script_->Count("host RefreshCameras"), 1u);
    EXPECT_EQ(device_->GetScreenMode()->bufferWidth, 128);

    script_->calls.clear();
    ASSERT_EQ(device_->SetRenderTarget(nullptr), 0);
    // Back on the back buffer, the earlier 400-by-300 viewport returns and the buffer width is 800
    // again.
    EXPECT_EQ(script_->Count("SetViewport 0 0 400 300"), 1u);
    EXPECT_EQ(device_->GetScreenMode()->bufferWidth, 800);
    device_->EndScene();
    target->Release();
}


TEST_F(VLD3DFakeTest, StaticTexturesLockThroughAFreshStagingTextureEachTime)
{
    ASSERT_EQ(device_->CreateDevice(), 0);
    IVLTexture* texture = MakeTexture(64, 32);
    ASSERT_NE(texture, nullptr);
    // Live backend objects before locking, so the staging texture can be counted.
    const int live = script_->liveObjects;
    for (int round = 0; round < 2; ++round) {
        script_->calls.clear();
        void* bits = nullptr;
        int pitch = 0;
        const VLRect rect = {8, 4, 24, 12};
        // Each lock makes a new staging texture, which the second round checks.
        ASSERT_EQ(texture->Lock(&rect, &bits, &pitch), 0);
        EXPECT_NE(bits, nullptr);
        // The pitch is the whole 64-wide row, 64 * 4 = 256 bytes, even for a rectangle starting at
        // x 8.
        EXPECT_EQ(pitch, 64 * 4);
        // A system-memory copy of one level is locked in place of the card's texture.
        EXPECT_EQ(script_->Count("CreateTexture 64 32 1 0 " + std::to_string(d9::FMT_A8R8G8B8) + " " +
                                 std::to_string(d9::POOL_SYSTEMMEM)),
                  1u);
        EXPECT_EQ(script_->liveObjects, live + 1);
        ASSERT_EQ(texture->Unlock(), 0);
        const std::size_t unlock = script_->Find("UnlockRect");
        // The staging texture is unlocked before its contents are copied into the card's texture.
        EXPECT_LT(unlock, script_->Find("UpdateTexture", unlock));
        EXPECT_NE(script_->Find("UpdateTexture"), script_->calls.size());
        EXPECT_EQ(script_->liveObjects, live) << "the staging texture is freed at the unlock";
    }
    texture->Release();
}

TEST_F(VLD3DFakeTest, DynamicTexturesLockInPlaceAndFailedLocksAreLogged)
{
    ASSERT_EQ(device_->CreateDevice(), 0);
    VLTextureDesc desc;
    desc.width = 16;
    desc.height = 16;
    desc.dynamic = 1;
    IVLTexture* texture = nullptr;
    ASSERT_EQ(device_->CreateTexture(&desc, &texture), 0);
    script_->calls.clear();
    void* bits = nullptr;
    int pitch = 0;
    ASSERT_EQ(texture->Lock(nullptr, &bits, &pitch), 0);
    // A dynamic texture is locked directly, with no staging texture and one LockRect.
    EXPECT_EQ(script_->Count("CreateTexture"), 0u);
    EXPECT_EQ(script_->Count("LockRect"), 1u);
    // Locked twice: the backend refuses, the device logs it and answers 1.
    log_.lines.clear();
    // A second lock without an unlock is refused by the backend. The device logs it with the
    // result code and answers 1.
    EXPECT_EQ(texture->Lock(nullptr, &bits, &pitch), 1);
    EXPECT_TRUE(Logged("D3D error : Can't lock texture (HRESULT="));
    EXPECT_EQ(texture->Unlock(), 0);
    EXPECT_EQ(script_->Count("UpdateTexture"), 0u);
    // The earlier unlock released the only lock, so this one fails.
    EXPECT_EQ(texture->Unlock(), 1) << "nothing left to unlock";
    // A null bits or pitch pointer is refused.
    EXPECT_EQ(texture->Lock(nullptr, nullptr, &pitch), 1);
    EXPECT_EQ(texture->Lock(nullptr, &bits, nullptr), 1);
    texture->Release();
}

TEST_F(VLD3DFakeTest, TextureLockWaitsForTheDeviceLockHeldByAnotherThread)
{
    // The factory must be in the core before the device is made, or the device has no lock.
    VLThreadFactory threads;
    core_.Add(&threads);
    ASSERT_EQ(device_->CreateDevice(), 0);
    ASSERT_NE(device_->DeviceLock(), nullptr);
    IVLTexture* texture = MakeTexture(8, 8);
    std::atomic<bool> locked{false};
    // The main thread takes the device lock, so the filler's Lock must wait inside the device.
    device_->DeviceLock()->Enter();
    std::thread filler([&] {
        void* bits = nullptr;
        int pitch = 0;
        EXPECT_EQ(texture->Lock(nullptr, &bits, &pitch), 0);
        locked = true;
        std::memset(bits, 0x5A, std::size_t(pitch) * 8);
        EXPECT_EQ(texture->Unlock(), 0);
    });
    // Whatever the scheduling, the filler cannot have locked while this thread holds the device.
    std::this_thread::yield();
    // locked cannot be true while the lock is held, whether or not the filler has started.
    EXPECT_FALSE(locked);
    device_->DeviceLock()->Leave();
    filler.join();
    EXPECT_TRUE(locked);
    // The static texture's unlock copies from staging once, after the filler got through.
    EXPECT_EQ(script_->Count("UpdateTexture"), 1u);
    texture->Release();
    // The device lets go of the lock before the factory declared above is destroyed.
    device_->ReleaseDevice();
}

// The device lock as the thread factory makes it, counting the times a thread
// asks for it, so that a test sees a thread wait for it without a clock.
class CountedLock : public IVLCriticalSection {
public:
    explicit CountedLock(IVLCriticalSection* lock) : lock_(lock) {}
    int QueryInterface(const u64* id, void** out) override { return lock_->QueryInterface(id, out); }
    int AddRef() override { return lock_->AddRef(); }
    int Release() override { return lock_->Release(); }
    int Enter() override
    {
        // The count rises before the wrapped Enter, so a thread counts as soon as it starts to
        // wait.
        ++asks;
        return lock_->Enter();
    }
    int Leave() override { return lock_->Leave(); }

    std::atomic<int> asks{0};

private:
    IVLCriticalSection* lock_;
};

// Wraps each lock it makes in a counting wrapper and keeps the last one.
class CountedLockFactory : public VLThreadFactory {
public:
    IVLCriticalSection* CreateCriticalSection() override
    {
        lock = std::make_unique<CountedLock>(VLThreadFactory::CreateCriticalSection());
        return lock.get();
    }
    std::unique_ptr<CountedLock> lock;
};

// A transform, bone matrices or another depth buffer draw the queued 2D
// quads first: they wait for the device lock that another thread holds (as a
// texture fill does), and draw only once it is left.
TEST_F(VLD3DFakeTest, CallsThatDrawQueuedQuadsWaitForTheDeviceLock)
{
    CountedLockFactory threads;
    core_.Add(&threads);
    ASSERT_EQ(device_->CreateDevice(), 0);
    // The device lets the lock go before the factory that made it goes.
    struct Release {
        VLD3D* device;
        ~Release() { device->ReleaseDevice(); }
    } release{device_};
    ASSERT_NE(threads.lock, nullptr);
    // The device uses the counted wrapper, so each of its requests is counted.
    ASSERT_EQ(device_->DeviceLock(), threads.lock.get());
    IVLZStencilBuffer* buffer = nullptr;
    ASSERT_EQ(device_->GetZStencilBuffer(&buffer), 0);
    IVLTexture* texture = MakeTexture(16, 16);
    ASSERT_NE(texture, nullptr);
    vlxtest::TextureResourceStub resource(texture);
    const VLFloat16 identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    struct Case {
        const char* what;
        std::function<void()> action;
    };
    const Case cases[] = {
        {"a transform", [&] { device_->SetTransform(2, &identity); }},
        {"bone matrices", [&] { device_->SetBoneMatrices(&identity, 1); }},
        {"a depth buffer", [&] { device_->SetZStencilBuffer(buffer); }},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(device_->BeginScene(0), 0);
        device_->SetTexture(0, &resource);
        VLDraw2DParams p;
        p.destinations.push_back(VLPoint2D{0, 0});
        ASSERT_EQ(device_->Draw2D(&p), 0);
        // One quad waits in the batch before the action.
        ASSERT_EQ(device_->PendingQuads(), 1u) << c.what;
        std::atomic<bool> held{false}, finished{false};
        std::size_t pendingWhileHeld = 0;
        bool finishedWhileHeld = true;
        // The holder takes the lock, then waits until the main thread asks for it or finishes
        // without it. It records the queue and the finished flag at that moment.
        std::thread holder([&] {
            device_->DeviceLock()->Enter();
            const int asked = threads.lock->asks;
            held = true;
            // Until the drawing thread asks for the lock, or is done without it.
            while (threads.lock->asks == asked && !finished) std::this_thread::yield();
            pendingWhileHeld = device_->PendingQuads();
            finishedWhileHeld = finished;
            device_->DeviceLock()->Leave();
        });
        while (!held) std::this_thread::yield();
        c.action();
        finished = true;
        holder.join();
        // The action asked for the lock, and the quad was still queued while the other thread held
        // it. It was drawn only after the holder left.
        EXPECT_FALSE(finishedWhileHeld) << c.what;
        EXPECT_EQ(pendingWhileHeld, 1u) << c.what << ": drawn while another thread held the device";
        EXPECT_EQ(device_->PendingQuads(), 0u) << c.what;
        device_->SetTexture(0, nullptr);
        device_->EndScene();
    }
    EXPECT_EQ(device_->SetZStencilBuffer(nullptr), 0);
    buffer->Release();
    texture->Release();
}

TEST_F(VLD3DFakeTest, BufferFillsStayWithinTheBuffer)
{
    ASSERT_EQ(device_->CreateDevice(), 0);
    VLIndexBuffer* ib = nullptr;
    // An index buffer of 0 indices is refused, and the pointer stays null.
    EXPECT_EQ(device_->CreateIndexBuffer(0, 0, &ib), 1);
    EXPECT_EQ(ib, nullptr);
    ASSERT_EQ(device_->CreateIndexBuffer(0, 6, &ib), 0);
    // Six indices make 12 bytes; Bytes exposes the fake's storage.
    const auto& indexBytes = static_cast<d9::FakeIndexBuffer*>(ib->deviceBuffer)->Bytes();
    const u16 indices[7] = {1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(device_->FillIndexBuffer(indices, 0, ib), 1);
    EXPECT_EQ(device_->FillIndexBuffer(indices, 7, ib), 1);
    EXPECT_EQ(device_->FillIndexBuffer(nullptr, 6, ib), 1);
    // Fills of 0 indices, 7 indices or a null source are refused and leave all 12 bytes zero.
    EXPECT_EQ(indexBytes, std::vector<unsigned char>(12, 0)) << "a refused fill copies nothing";
    EXPECT_EQ(device_->FillIndexBuffer(indices, 6, ib), 0);
    EXPECT_EQ(std::memcmp(indexBytes.data(), indices, 12), 0);

    IVLVertexBuffer* vb = nullptr;
    EXPECT_EQ(device_->CreateVertexBuffer(0, 0, 12, nullptr, &vb), 1);
    // 0x10000 * 0x10000 = 2^32 bytes, which wraps to 0 in 32 bits. Both this size and the larger
    // one are refused.
    EXPECT_EQ(device_->CreateVertexBuffer(0, 0x10000, 0x10000, nullptr, &vb), 1) << "4 GiB does not fit";
    EXPECT_EQ(device_->CreateVertexBuffer(0, 0x10001, 0x10000, nullptr, &vb), 1) << "nor does a size past it";
    // 4 vertices of 12 bytes: 48 bytes.
    ASSERT_EQ(device_->CreateVertexBuffer(0, 4, 12, nullptr, &vb), 0);
    const auto& vertexBytes = static_cast<d9::FakeVertexBuffer*>(static_cast<VLD3DVertexBuffer*>(vb)->buffer)->Bytes();
    std::vector<unsigned char> source(64, 0xAB);
    struct Case {
        unsigned count, stride;
        int result;
    };
    // 5 * 12 = 60 and 4 * 16 = 64 exceed 48, 2^32 wraps, and count 0 is refused. 2 * 24 = 48 fits
    // exactly and 1 * 8 = 8 fits.
    const Case cases[] = {{5, 12, 1}, {4, 16, 1}, {0x10000, 0x10000, 1}, {0, 12, 1}, {2, 24, 0}, {1, 8, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(device_->FillVertexBuffer(source.data(), c.count, c.stride, vb), c.result)
            << c.count << " x " << c.stride;
    // The accepted fills wrote 0xAB into all 48 bytes and nothing past them.
    EXPECT_EQ(vertexBytes, std::vector<unsigned char>(48, 0xAB));
    EXPECT_EQ(device_->ReleaseVertexBuffer(vb), 0);
    EXPECT_EQ(device_->ReleaseIndexBuffer(ib), 0);
}

TEST_F(VLD3DFakeTest, DrawsFromProcessorMemoryShareOneKeptBuffer)
{
    ASSERT_EQ(device_->CreateDevice(), 0);
    VLIndexBuffer* ib = nullptr;
    ASSERT_EQ(device_->CreateIndexBuffer(0, 3, &ib), 0);
    const u16 indices[3] = {0, 1, 2};
    ASSERT_EQ(device_->FillIndexBuffer(indices, 3, ib), 0);
    std::vector<float> small(3 * 6, 1.0f), large(2000 * 6, 2.0f);
    const std::size_t before = script_->Count("CreateVertexBuffer");
    ASSERT_EQ(device_->BeginScene(0), 0);
    for (int frame = 0; frame < 10; ++frame) {
        // Twenty small draws of both kinds, 3 vertices of 24 bytes, share one vertex buffer.
        EXPECT_EQ(device_->DrawIndexedTemp(ib, small.data(), 3, 24, nullptr), 0);
        EXPECT_EQ(device_->DrawShadowVolume(ib, small.data(), 3, 24), 0);
    }
    EXPECT_EQ(script_->Count("CreateVertexBuffer"), before + 1) << "one buffer serves every draw";
    // 2000 vertices outgrow the kept buffer, which is made again once, larger. The small draw
    // after it reuses that buffer.
    EXPECT_EQ(device_->DrawIndexedTemp(ib, large.data(), 2000, 24, nullptr), 0);
    EXPECT_EQ(device_->DrawIndexedTemp(ib, small.data(), 3, 24, nullptr), 0);
    EXPECT_EQ(script_->Count("CreateVertexBuffer"), before + 2) << "a larger draw grows it once";
    // Each draw reaches only its own vertices, whatever the buffer's size.
    EXPECT_EQ(script_->calls.back(), "DrawIndexedPrimitive 4 0 3 0 1");
    device_->EndScene();
    // After the scene, a null vertex pointer is refused.
    EXPECT_EQ(device_->DrawIndexedTemp(ib, nullptr, 3, 24, nullptr), 1);
    EXPECT_EQ(device_->ReleaseIndexBuffer(ib), 0);
}

TEST_F(VLD3DFakeTest, DeclarationElementsFollowTheFormat)
{
    VLVertexFormat twoSets;
    twoSets.texCoordSets = 2;
    twoSets.normal = 1;
    // Position and normal take 12 bytes each. Texture coordinate set 0 starts at 24, and set 1, 8
    // bytes later, at 32.
    std::vector<d9::VertexElement> e = VLD3DVertexDeclaration::BuildElements(twoSets, VL_CAPS_ALWAYS);
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[2].usage, d9::DECLUSAGE_TEXCOORD);
    EXPECT_EQ(e[2].usageIndex, 0);
    EXPECT_EQ(e[2].offset, 24);
    EXPECT_EQ(e[3].usageIndex, 1);
    EXPECT_EQ(e[3].offset, 32);

    // Without hardware skinning the weights and indices are left out but keep their room.
    VLVertexFormat skinned;
    skinned.texCoordSets = 1;
    skinned.blendWeights = 2;
    skinned.blendIndices = 1;
    skinned.tangent = 1;
    e = VLD3DVertexDeclaration::BuildElements(skinned, VL_CAPS_NORMAL_MAPS);
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[2].usage, d9::DECLUSAGE_TANGENT);
    // Without hardware skinning only position, texture coordinates and tangent are declared. The
    // tangent still sits at 12 + 8 + 8 + 4 = 32, past the 8 bytes of weights and 4 of indices left
    // out.
    EXPECT_EQ(e[2].offset, 12 + 8 + 8 + 4);
    e = VLD3DVertexDeclaration::BuildElements(skinned, VL_CAPS_NORMAL_MAPS | VL_CAPS_HW_SKINNING);
    // With hardware skinning, the two weights appear as a float pair and the indices as four
    // bytes. The tangent keeps offset 32.
    ASSERT_EQ(e.size(), 5u);
    EXPECT_EQ(e[2].type, d9::DECLTYPE_FLOAT2);
    EXPECT_EQ(e[3].type, d9::DECLTYPE_UBYTE4);
    EXPECT_EQ(e[4].offset, 32);
}

TEST_F(VLD3DFakeTest, LinesThroughWallsNeitherTestNorWriteDepth)
{
    ASSERT_EQ(device_->CreateDevice(), 0);
    ASSERT_EQ(device_->BeginScene(0), 0);
    const VLFloat6 line = {0, 0, 1, 1, 1, 2};
    // Flag 1 draws through walls, with z test and z write off; flag 0 draws with both on.
    for (int flags : {1, 0}) {
        const std::size_t from = script_->calls.size();
        ASSERT_EQ(device_->DrawLine3D(&line, 0xFFFFFFFFu, flags), 0);
        // States not sent again keep the value before: read them from the start.
        EXPECT_EQ(LastState(d9::RS_ZENABLE), flags ? 0 : 1) << "flags " << flags;
        EXPECT_EQ(LastState(d9::RS_ZWRITEENABLE), flags ? 0 : 1) << "flags " << flags;
        EXPECT_NE(script_->Find("DrawPrimitiveUP", from), script_->calls.size());
    }
    device_->EndScene();
}

// Draw2D calls wait in the batch; whatever else reaches the device draws
// the batch first, so the frame keeps its order. A tint of the same alpha
// class or the same texture bound again lets the batch's run go on.
TEST_F(VLD3DFakeTest, Draw2DJoinsCallsUntilAnythingElseReachesTheDevice)
{
    ASSERT_EQ(device_->CreateDevice(), 0);
    IVLTexture* textures[2] = {MakeTexture(16, 16), MakeTexture(16, 16)};
    ASSERT_TRUE(textures[0] && textures[1]);
    vlxtest::TextureResourceStub first(textures[0]), second(textures[1]);
    auto draw = [&](u32 colour, int x) {
        VLDraw2DParams p;
        p.destinations.push_back(VLPoint2D{x, 0});
        p.colour = colour;
        ASSERT_EQ(device_->Draw2D(&p), 0);
    };
    const int rect[4] = {0, 0, 4, 4}, from[2] = {0, 0}, to[2] = {5, 5}, triangle[6] = {0, 0, 4, 0, 0, 4};
    const u16 indices[3] = {0, 1, 2};
    const float vertices[3 * 9] = {};
    const VLFloat16 identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const VLRect4 viewport = {0, 0, 32, 32};
    struct Case {
        const char* what;
        std::function<void()> action;
        const char* ownCall; // the action's own first device call
    };
    const Case cases[] = {
        {"end of the scene", [&] { device_->EndScene(); }, "EndScene"},
        {"present", [&] { device_->Present(); }, "Present"},
        {"clear", [&] { device_->Clear(); }, "Clear"},
        {"a line", [&] { device_->DrawLine2D(&from, &to, 0xFFFFFFFFu); }, "DrawPrimitiveUP"},
        {"a rectangle", [&] { device_->DrawRect2D(&rect, 0xFFFFFFFFu, nullptr); }, "DrawIndexedPrimitive "},
        {"a triangle", [&] { device_->DrawTriangle2D(&triangle, 0xFFFFFFFFu); }, "DrawIndexedPrimitiveUP"},
        {"a 3D draw", [&] { device_->DrawIndexedUser(indices, 3, vertices, 3, 36); }, "DrawIndexedPrimitiveUP"},
        {"a transform", [&] { device_->SetTransform(2, &identity); }, "SetVertexShaderConstantF"},
        {"a viewport", [&] { device_->SetViewport(&viewport); }, "SetViewport"},
        {"the back buffer as target", [&] { device_->SetRenderTarget(nullptr); }, "SetRenderTarget"},
        {"a texture lock", [&] {
             void* bits = nullptr;
             int pitch = 0;
             ASSERT_EQ(textures[0]->Lock(nullptr, &bits, &pitch), 0);
             textures[0]->Unlock();
         }, "CreateTexture"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(device_->BeginScene(0), 0);
        device_->SetTexture(0, &first);
        const std::size_t from = script_->calls.size();
        // The second call rebinds the same texture and uses another opaque tint, so both calls
        // join one run.
        draw(0xFFFFFFFFu, 0);
        device_->SetTexture(0, &first);
        draw(0xFF8040C0u, 20);
        // No draw yet: both quads wait.
        EXPECT_EQ(script_->Find("DrawIndexedPrimitive", from), script_->calls.size()) << c.what;
        EXPECT_EQ(device_->PendingQuads(), 2u) << c.what;
        // The two quads go behind the last batch in the 2D vertex ring.
        const std::string twoQuads = "DrawIndexedPrimitive " + std::to_string(d9::PT_TRIANGLELIST) + " " +
                                     std::to_string(device_->QuadRingUsed()) + " 8 0 4";
        const std::size_t before = script_->calls.size();
        c.action();
        // The batch must be the first indexed draw once the action starts.
        const std::size_t batch = script_->Find("DrawIndexedPrimitive ", before);
        ASSERT_LT(batch, script_->calls.size()) << c.what << ": the batch was not drawn";
        EXPECT_EQ(script_->calls[batch], twoQuads) << c.what;
        // The action's own call must come at or after the batch. For the rectangle, whose own call
        // is also an indexed draw, the first match is the batch itself.
        EXPECT_GE(script_->Find(c.ownCall, before), batch) << c.what << ": the batch came after " << c.ownCall;
        // The action's own call also appears after the batch, so the action still reached the
        // device.
        EXPECT_LT(script_->Find(c.ownCall, batch + 1), script_->calls.size()) << c.what;
        // Anything the action left queued is drawn before the texture is unbound.
        device_->FlushPendingQuads();
        device_->SetTexture(0, nullptr);
        device_->EndScene();
    }
    device_->SetTexture(0, nullptr);
    for (IVLTexture* t : textures) t->Release();
}

// Calls that change texture or states between them keep waiting: the batch
// is drawn from one upload, a range a run, in the calls' order, each range
// after its own texture and states; the texture bound last is bound again
// after the batch.
TEST_F(VLD3DFakeTest, Draw2DRunsOfOtherTexturesOrStatesDrawRangesOfOneUpload)
{
    ASSERT_EQ(device_->CreateDevice(), 0);
    IVLTexture* textures[2] = {MakeTexture(16, 16), MakeTexture(16, 16)};
    ASSERT_TRUE(textures[0] && textures[1]);
    vlxtest::TextureResourceStub first(textures[0]), second(textures[1]);
    vlxtest::TextureResourceStub* resources[2] = {&first, &second};
    ASSERT_EQ(device_->BeginScene(0), 0);
    const std::size_t from = script_->calls.size();
    // first, second, first (two quads), first translucent.
    const struct {
        int texture, quads;
        u32 colour;
    } calls[] = {{0, 1, 0xFFFFFFFFu}, {1, 1, 0xFFFFFFFFu}, {0, 2, 0xFFFFFFFFu}, {0, 1, 0x80FFFFFFu}};
    for (const auto& call : calls) {
        device_->SetTexture(0, resources[call.texture]);
        VLDraw2DParams p;
        for (int q = 0; q < call.quads; ++q) p.destinations.push_back(VLPoint2D{q * 16, 0});
        p.colour = call.colour;
        ASSERT_EQ(device_->Draw2D(&p), 0);
    }
    EXPECT_EQ(script_->Find("DrawIndexedPrimitive", from), script_->calls.size());
    // Neither the texture changes nor the alpha change drew the batch: all five quads wait.
    EXPECT_EQ(device_->PendingQuads(), 5u);
    // Texture 0 is now stage 0's: the runs' textures are held while they wait.
    device_->SetTexture(0, nullptr);
    const std::size_t before = script_->calls.size();
    device_->EndScene();
    const std::string prefix = "DrawIndexedPrimitive " + std::to_string(d9::PT_TRIANGLELIST);
    // Ranges in call order within one buffer: 4 vertices from 0, 4 from 4, 8 from 8 (two quads,
    // four triangles), and 4 from 16.
    const char* ranges[] = {" 0 4 0 2", " 4 4 0 2", " 8 8 0 4", " 16 4 0 2"};
    std::size_t at = before;
    std::vector<std::size_t> draws;
    for (const char* range : ranges) {
        at = script_->Find(prefix, at);
        ASSERT_LT(at, script_->calls.size()) << range;
        EXPECT_EQ(script_->calls[at], prefix + range);
        draws.push_back(at++);
    }
    // Exactly four draws, with none after the fourth.
    EXPECT_EQ(script_->Find(prefix, at), script_->calls.size());
    const std::size_t created = script_->Find("CreateVertexBuffer", before);
    EXPECT_LT(created, draws[0]);
    // The vertices were uploaded once, through one buffer made before the first draw.
    EXPECT_EQ(script_->Find("CreateVertexBuffer", created + 1), script_->calls.size());
    // A texture change between the first three ranges, none before the fourth;
    // the translucent one sends its blend states.
    for (int r = 1; r < 3; ++r) {
        const std::size_t bind = script_->Find("SetTexture 0", draws[r - 1]);
        EXPECT_LT(bind, draws[r]) << "range " << r;
    }
    // The fourth range keeps the third's texture, so no bind comes before it, but its alpha sends
    // blend states.
    EXPECT_GT(script_->Find("SetTexture 0", draws[2]), draws[3]);
    EXPECT_LT(script_->Find("SetRenderState", draws[2]), draws[3]);
    // After the batch, stage 0 is bound again, restoring what the scene bound last.
    EXPECT_LT(script_->Find("SetTexture 0", draws[3]), script_->calls.size()) << "stage 0 is not back to none";
    EXPECT_EQ(device_->PendingQuads(), 0u);
    for (IVLTexture* t : textures) t->Release();
}

// One call of more quads than the video memory could stage at once (a huge
// text) is drawn in batches of the index list's reach: the vertex ring stays
// a few batches long, and neither that call nor the calls queued before it
// are lost.
TEST_F(VLD3DFakeTest, Draw2DOfMoreQuadsThanTheVideoMemoryHoldsDrawsThemAllInBoundedBatches)
{
    // A 16 MB card.
    script_->budget = 16ull << 20;
    ASSERT_EQ(device_->CreateDevice(), 0);
    IVLTexture* textures[2] = {MakeTexture(16, 16), MakeTexture(16, 16)};
    ASSERT_TRUE(textures[0] && textures[1]);
    vlxtest::TextureResourceStub first(textures[0]), second(textures[1]);
    ASSERT_EQ(device_->BeginScene(0), 0);
    const std::size_t from = script_->calls.size();
    device_->SetTexture(0, &first);
    VLDraw2DParams small;
    small.destinations.push_back(VLPoint2D{0, 0});
    small.colour = 0xFFFFFFFFu;
    ASSERT_EQ(device_->Draw2D(&small), 0);
    device_->SetTexture(0, &second);
    constexpr std::size_t kQuads = 200000;
    VLDraw2DParams huge;
    huge.destinations.assign(kQuads, VLPoint2D{0, 0});
    huge.colour = 0xFFFFFFFFu;
    ASSERT_EQ(device_->Draw2D(&huge), 0);
    // The big call draws as it goes, leaving no more than 16384 quads waiting.
    EXPECT_LE(device_->PendingQuads(), 16384u);
    device_->SetTexture(0, nullptr);
    device_->EndScene();

    const std::string prefix = "DrawIndexedPrimitive " + std::to_string(d9::PT_TRIANGLELIST) + " ";
    std::size_t triangles = 0, draws = 0;
    std::size_t largestRing = 0, rings = 0;
    for (std::size_t i = from; i < script_->calls.size(); ++i) {
        const std::string& call = script_->calls[i];
        if (call.compare(0, prefix.size(), prefix) == 0) {
            // The last number of an indexed draw is its triangle count.
            triangles += std::stoull(call.substr(call.rfind(' ') + 1));
            ++draws;
        } else if (call.compare(0, 19, "CreateVertexBuffer ") == 0) {
            // The first number of CreateVertexBuffer is the ring's size in bytes.
            largestRing = std::max<std::size_t>(largestRing, std::stoull(call.substr(19)));
            ++rings;
        }
    }
    // Two triangles for each of the 200000 quads and the one quad before them.
    EXPECT_EQ(triangles, 2 * (kQuads + 1));
    // (200000 + 16383) / 16384 = 13 batches for the big call, plus one for the small quad: 14
    // draws.
    EXPECT_EQ(draws, (kQuads + 16383) / 16384 + 1);
    // One ring serves every batch. It is at most four batches of 16384 quads of 4 vertices long.
    EXPECT_EQ(rings, 1u);
    EXPECT_LE(largestRing, 4 * 16384 * 4 * sizeof(VL2DVertex));
    EXPECT_FALSE(Logged("Draw2D error"));
    for (IVLTexture* t : textures) t->Release();
}

// A card of the NVIDIA family keeps its draw pattern: each call draws before
// it returns, its first item alone.
TEST_F(VLD3DFakeTest, NvidiaCardsDrawEachCallAtOnceFirstItemAlone)
{
    // The card tables put this vendor in family 1.
    script_->identifier.vendorId = 0x10DE;
    ASSERT_EQ(device_->CreateDevice(), 0);
    IVLTexture* texture = MakeTexture(16, 16);
    ASSERT_NE(texture, nullptr);
    vlxtest::TextureResourceStub resource(texture);
    device_->SetTexture(0, &resource);
    VLDraw2DParams p;
    for (int i = 0; i < 5; ++i) p.destinations.push_back(VLPoint2D{i * 16, 0});
    p.colour = 0xFFFFFFFFu;
    const std::size_t from = script_->calls.size();
    ASSERT_EQ(device_->Draw2D(&p), 0);
    const std::string prefix = "DrawIndexedPrimitive " + std::to_string(d9::PT_TRIANGLELIST);
    const std::size_t one = script_->Find(prefix, from);
    ASSERT_LT(one, script_->calls.size());
    // The first quad alone: 4 vertices from 0, 2 triangles.
    EXPECT_EQ(script_->calls[one], prefix + " 0 4 0 2");
    const std::size_t four = script_->Find(prefix, one + 1);
    ASSERT_LT(four, script_->calls.size());
    // The other four together: 16 vertices from 4, 8 triangles.
    EXPECT_EQ(script_->calls[four], prefix + " 4 16 0 8") << "the second batch follows the first in the ring";
    // Nothing waits after the call returns.
    EXPECT_EQ(device_->PendingQuads(), 0u);
    device_->SetTexture(0, nullptr);
    texture->Release();
}

} // namespace
