// Warp units in a scene: descriptions read from item packs mounted only
// around the reads, quads drawn and picked through the camera, areas raising
// their events, movie quads played by hidden "Bink" units.
#include <gtest/gtest.h>
#include "KeldrinFixture.h"
#include "vlx/IVLSerialize.h"
#include "units3d/VLUnitShader.h"
#include "vlx/IVLUnitCamera.h"
#include "vlx/VLProjectedPoint.h"

namespace keldrintest {

using namespace vlx;

class WarpUnitTest : public KeldrinFixture {
protected:
    void AddPack(const std::string& name, const std::string& info, std::map<std::string, std::string> more = {})
    {
        more["info.xml"] = info;
        files.packs[name] = std::move(more);
    }
    // The engine path a unit's relative path names.
    std::string Absolute(const std::string& path)
    {
        std::string out;
        serialize.GetAbsolutePath(-1, path, &out);
        return out;
    }
    // The screen point at which the world point is seen.
    std::vector<int> Screen(VLUnitCamera* camera, VLVector3 point)
    {
        VLProjectedPoint p;
        camera->ProjectToScreen(&point, &p);
        return {p.x, p.y};
    }
    unsigned Input(unsigned bits, const std::vector<int>& at)
    {
        for (auto& l : input.listeners) l.second->OnInput(&bits, at[0], at[1]);
        return bits;
    }
    std::vector<std::string> Events()
    {
        std::vector<std::string> out;
        for (const std::string& e : events.events)
            if (e.find(":OnMouse") != std::string::npos) out.push_back(e);
        events.events.clear();
        return out;
    }
};

TEST_F(WarpUnitTest, AnItemPackIsMountedOnlyAroundItsReads)
{
    AddPack("sprite.zsq",
            R"(<Item><Global SizeFactor="0.8" layer="2"/>
               <ImageList faceindex="4"><Frame Path="f0.tga" nbframe="0"/><Frame Path="f2.tga" nbframe="2"/></ImageList>
               <Image faceindex="0" Path="missing.tga"/></Item>)",
            {{"f0.tga", Picture(0xFFFF0000)}, {"f2.tga", Picture(0xFF00FF00)}});
    VLUnit3D* unit = MakeWarp("WarpSprite", "Sprite", "sprite.zsq");
    KdWarpItem* warp = Warp(unit);
    ASSERT_EQ(warp->Records().size(), 2u);
    EXPECT_FLOAT_EQ(warp->sizeFactor_, 0.8f);
    EXPECT_EQ(warp->layer_, 2);
    // The description, then each picture load mounts the pack again: the
    // first load ends the mount of the description's read.
    EXPECT_EQ(files.log, (std::vector<std::string>{"+sprite.zsq", "-sprite.zsq", "+sprite.zsq", "-sprite.zsq"}));
    EXPECT_TRUE(files.Balanced());
    EXPECT_NE(warp->Records()[0].textures[0], nullptr);
    EXPECT_EQ(warp->Records()[0].textures[1], nullptr); // frame 2 comes when it is shown
    EXPECT_EQ(warp->Records()[1].textures[0], nullptr); // not in the pack: stays empty
    EXPECT_FALSE(files.Has("info.xml"));                // nothing of the pack is left outside

    files.log.clear();
    Set(unit, "Frame", "2");
    EXPECT_NE(warp->Records()[0].textures[1], nullptr);
    EXPECT_EQ(files.log, (std::vector<std::string>{"+sprite.zsq", "-sprite.zsq"}));
    EXPECT_EQ(warp->MountCount(), 0);
}

TEST_F(WarpUnitTest, MountsStayBalancedWhenAReadFails)
{
    AddPack("empty.zbp", "");
    files.packs["noinfo.zbp"] = {};
    AddPack("broken.zbp", "<Item><Image faceindex=\"1\" Path=\"a.tga\"");
    AddPack("nopicture.zbp", "<Item><Image faceindex=\"1\" Path=\"a.tga\"/><Image faceindex=\"2\" Path=\"b.tga\"/></Item>");
    const struct {
        const char* pak;
        std::size_t records;
    } cases[] = {{"empty.zbp", 0}, {"noinfo.zbp", 0}, {"broken.zbp", 0}, {"nopicture.zbp", 2}, {"absent.zbp", 0}};
    int made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pak);
        files.log.clear();
        VLUnit3D* unit = MakeWarp("WarpBackground", "B" + std::to_string(made++), c.pak);
        EXPECT_EQ(Warp(unit)->Records().size(), c.records);
        EXPECT_TRUE(files.Balanced());
        EXPECT_EQ(Warp(unit)->MountCount(), 0);
        EXPECT_FALSE(files.log.empty());
    }
    // A pack that does not mount is never unmounted.
    EXPECT_EQ(files.log.size(), 1u);
    EXPECT_EQ(files.log[0].rfind("refused ", 0), 0u);
}

TEST_F(WarpUnitTest, QuadsAreDrawnOnTheirFacesInTheUnitColour)
{
    AddPack("bg.zbp", R"(<Item><Global SizeFactor="2"/><Image faceindex="0" Path="a.tga"/>
                          <SimpleArea faceindex="4"/></Item>)",
            {{"a.tga", Picture(0xFF0000FF)}});
    VLUnit3D* unit = MakeWarp("WarpBackground", "Background", "bg.zbp");
    Set(unit, "Color", "80FF8040");
    warpDevice.quads.clear();
    warpDevice.calls.clear();
    EXPECT_EQ(Warp(unit)->Render(), 0);
    ASSERT_EQ(warpDevice.quads.size(), 2u);
    ASSERT_EQ(warpDevice.states.size(), 1u);
    EXPECT_EQ(warpDevice.states[0].depthTest, 1);
    EXPECT_EQ(warpDevice.states[0].alphaBlend, 1);
    EXPECT_EQ(warpDevice.states[0].lighting, 0);
    EXPECT_EQ(warpDevice.calls, (std::vector<std::string>{"SetTexture 0 set", "SetTexture 0 null"}));
    for (const auto& quad : warpDevice.quads)
        for (const VLVertex& v : quad.vertices) EXPECT_EQ(v.colour, 0x80FF8040u);
    // The area quad spans the 400 units of SizeFactor 2 at z = 200.
    VLVector3 corner;
    const VLVertex& first = warpDevice.quads[1].vertices[0];
    TransformPoint(warpDevice.quads[1].world, {first.x, first.y, first.z}, corner);
    EXPECT_NEAR(corner.x, -200, 1e-3f);
    EXPECT_NEAR(corner.y, -200, 1e-3f);
    EXPECT_NEAR(corner.z, 200, 1e-3f);
}

TEST_F(WarpUnitTest, AFrameWithoutPictureIsNeitherDrawnNorHit)
{
    AddPack("s.zsq", R"(<Item><ImageList faceindex="4"><Frame Path="f0.tga" nbframe="0"/>
                          <Frame Path="f2.tga" nbframe="2"/><Frame Path="gone.tga" nbframe="3"/></ImageList></Item>)",
            {{"f0.tga", Picture(0xFFFFFFFF)}, {"f2.tga", Picture(0xFFFFFFFF)}});
    VLUnitCamera* camera = MakeCamera("Eye", {0, 0, 0}, {0, 0, 1});
    VLUnit3D* unit = MakeWarp("WarpSprite", "Sprite", "s.zsq");
    const std::vector<int> centre = Screen(camera, {0, 0, 100});
    // Frame 3's picture is not in the pack: it is not drawn, but its quad is
    // still hit, as a picture without a hit mask is.
    const struct {
        const char* frame;
        std::size_t drawn;
        bool hit;
    } frames[] = {{"0", 1, true}, {"1", 0, false}, {"2", 1, true}, {"3", 0, true}, {"4", 0, false}};
    for (const auto& f : frames) {
        SCOPED_TRACE(f.frame);
        Set(unit, "Frame", f.frame);
        warpDevice.quads.clear();
        Warp(unit)->Render();
        EXPECT_EQ(warpDevice.quads.size(), f.drawn);
        EXPECT_EQ(Warp(unit)->HitTest(centre.data(), nullptr, nullptr), f.hit);
    }
}

TEST_F(WarpUnitTest, TransparentPixelsOfAnImageListAreNotHit)
{
    // Left half opaque, right half clear.
    vlxtest::TestImage image = vlxtest::Filled(8, 8, 0xFFFFFFFF);
    for (int y = 0; y < 8; ++y)
        for (int x = 4; x < 8; ++x) image.pixels[std::size_t(y * 8 + x)] = 0x00FFFFFF;
    vlxtest::TgaOptions options;
    options.depth = 32;
    options.topDown = true;
    AddPack("m.zsq", R"(<Item><ImageList faceindex="4"><Frame Path="m.tga" nbframe="0"/></ImageList></Item>)",
            {{"m.tga", vlxtest::MakeTga(image, options)}});
    VLUnitCamera* camera = MakeCamera("Eye", {0, 0, 0}, {0, 0, 1});
    VLUnit3D* unit = MakeWarp("WarpSprite", "Masked", "m.zsq");
    EXPECT_TRUE(Warp(unit)->HitTest(Screen(camera, {-50, 0, 100}).data(), nullptr, nullptr));
    EXPECT_FALSE(Warp(unit)->HitTest(Screen(camera, {50, 0, 100}).data(), nullptr, nullptr));
}

TEST_F(WarpUnitTest, AreasRaiseTheirEventsFromTheMouse)
{
    files.files[Absolute("doors.zwa")] = R"(<Areas>
        <SimpleArea faceindex="4"><Coord x="0" y="0" width="512" height="256"/><Desc name="A" type="door"/></SimpleArea>
        <SimpleArea faceindex="4"><Coord x="512" y="0" width="512" height="256"/><Desc name="B" type="exit"/></SimpleArea>
        <SimpleArea faceindex="4"><Coord x="0" y="0" width="1024" height="512"/><Desc name="Top" type="all"/></SimpleArea>
        </Areas>)";
    VLUnitCamera* camera = MakeCamera("Eye", {0, 0, 0}, {0, 0, 1});
    VLUnit3D* unit = MakeWarp("WarpArea", "Areas", "doors.zwa");
    ASSERT_EQ(Warp(unit)->Records().size(), 3u);
    // Not drawn, not offered to picking; its own listener hears the mouse.
    EXPECT_EQ(unit->GetFlags() & UNIT_VISIBLE, 0u);
    ASSERT_EQ(input.listeners.size(), 1u);
    EXPECT_EQ(input.listeners[0].first, 0x209u);
    const std::vector<int> a = Screen(camera, {-50, 75, 100}), b = Screen(camera, {50, 75, 100}),
                           outside = Screen(camera, {0, -75, 100});

    // Before any move, the cursor refresh has nothing to go by.
    lua_State* L = ScriptFor(unit);
    ASSERT_EQ(Run(L, "VLLua.LoadLibrary('Keldrin')"), "");
    EXPECT_EQ(Run(L, "Keldrin.UpdateCursorState()"), "");
    EXPECT_TRUE(Events().empty());

    Input(EVENT_MOUSE_MOVE, a);
    EXPECT_EQ(Events(), (std::vector<std::string>{"Areas:OnMouseOn(A,door)", "Areas:OnMouseOn(Top,all)"}));
    Input(EVENT_MOUSE_MOVE, b);
    EXPECT_EQ(Events(), (std::vector<std::string>{"Areas:OnMouseOff(A,door)", "Areas:OnMouseOn(B,exit)"}));
    EXPECT_EQ(Run(L, "Keldrin.UpdateCursorState(1, 2)"), "");
    EXPECT_EQ(Events(), (std::vector<std::string>{"Areas:OnMouseOn(B,exit)", "Areas:OnMouseOn(Top,all)"}));

    // Overlapping areas each hear the press; the last one pressed hears the release, wherever it is.
    EXPECT_EQ(Input(EVENT_MOUSE_LDOWN, b), unsigned(EVENT_MOUSE_LDOWN));
    EXPECT_EQ(Events(), (std::vector<std::string>{"Areas:OnMouseLDown(B,exit)", "Areas:OnMouseLDown(Top,all)"}));
    Input(EVENT_MOUSE_LUP, outside);
    EXPECT_EQ(Events(), (std::vector<std::string>{"Areas:OnMouseLUp(Top,all)"}));

    // A true answer consumes the event and ends the walk.
    events.consuming = {"OnMouseLDown", "OnMouseLUp"};
    EXPECT_EQ(Input(EVENT_MOUSE_LDOWN | EVENT_MOUSE_RDOWN, a), unsigned(EVENT_MOUSE_RDOWN));
    EXPECT_EQ(Events(), (std::vector<std::string>{"Areas:OnMouseLDown(A,door)"}));
    EXPECT_EQ(Input(EVENT_MOUSE_LUP, a), 0u);
    EXPECT_EQ(Events(), (std::vector<std::string>{"Areas:OnMouseLUp(A,door)"}));

    // Disabled while held: the press is forgotten.
    Input(EVENT_MOUSE_LDOWN, a);
    Events();
    Warp(unit)->OnEnabledChanged(false);
    Input(EVENT_MOUSE_LUP, a);
    EXPECT_TRUE(Events().empty());

    // The hover follows a moving camera every tenth of a second.
    Warp(unit)->OnEnabledChanged(false);
    Warp(unit)->PostUpdate(0.05f);
    EXPECT_TRUE(Events().empty());
    Warp(unit)->PostUpdate(0.05f);
    EXPECT_EQ(Events(), (std::vector<std::string>{"Areas:OnMouseOn(B,exit)", "Areas:OnMouseOn(Top,all)"}));

    // Reloaded with fewer areas while the button is held: the area pressed is
    // gone, and the release tells no one.
    files.files[Absolute("one.zwa")] =
        R"(<Areas><SimpleArea faceindex="4"><Desc name="Only" type="x"/></SimpleArea></Areas>)";
    Input(EVENT_MOUSE_LDOWN, b);
    EXPECT_EQ(Events(), (std::vector<std::string>{"Areas:OnMouseLDown(B,exit)"}));
    Set(unit, PakAttribute("WarpArea"), "one.zwa");
    ASSERT_EQ(Warp(unit)->Records().size(), 1u);
    Input(EVENT_MOUSE_LUP, b);
    EXPECT_TRUE(Events().empty());

    // The hover events carry what the reference's event catalog gives them.
    for (const char* event : {"OnMouseOn", "OnMouseOff"})
        EXPECT_EQ(events.types[event], vlxtest::CatalogArgumentTypes(event)) << event;
}

// A script that closes its warp area from one of the area's own events ends
// the area's walk there: the other area under the mouse hears nothing.
TEST_F(WarpUnitTest, AnAreaClosedByItsOwnEventEndsItsWalk)
{
    files.files[Absolute("two.zwa")] = R"(<Areas>
        <SimpleArea faceindex="4"><Desc name="A" type="x"/></SimpleArea>
        <SimpleArea faceindex="4"><Desc name="B" type="y"/></SimpleArea></Areas>)";
    VLUnitCamera* camera = MakeCamera("Eye", {0, 0, 0}, {0, 0, 1});
    const std::vector<int> centre = Screen(camera, {0, 0, 100});
    int made = 0;
    for (unsigned bits : {unsigned(EVENT_MOUSE_MOVE), unsigned(EVENT_MOUSE_LDOWN)}) {
        SCOPED_TRACE(bits);
        input.listeners.clear();
        VLUnit3D* unit = MakeWarp("WarpArea", "Areas" + std::to_string(made++), "two.zwa");
        ASSERT_EQ(Warp(unit)->Records().size(), 2u);
        Events();
        events.onCall = [this, unit](VLUnit* called, const std::string& name) {
            if (called != unit || name.rfind("OnMouse", 0) != 0) return;
            factory->SetClosedByScript(unit->GetIndex(), true);
            unit->ReleaseTableReference();
        };
        Input(bits, centre);
        events.onCall = nullptr;
        EXPECT_EQ(Events().size(), 1u);
    }
    input.listeners.clear();
}

TEST_F(WarpUnitTest, MovieQuadsPlayThroughHiddenBinkUnits)
{
    AddPack("tv.zvp", R"(<Item><Bink faceindex="4" Path="movie.mkv"><Desc name="tv"/></Bink>
                          <Bink faceindex="0"><Desc name="no path"/></Bink></Item>)");
    VLUnit3D* unit = MakeWarp("WarpBink", "Screen", "tv.zvp");
    ASSERT_EQ(Warp(unit)->Records().size(), 1u);
    ASSERT_EQ(binks.size(), 1u);
    EXPECT_EQ(binks[0]->file, "movie.mkv");
    EXPECT_FALSE(binks[0]->alpha); // a WarpBink starts without alpha
    EXPECT_TRUE(binks[0]->autoplay);
    EXPECT_NE(Warp(unit)->Records()[0].binkSprite, nullptr);

    Set(unit, "Loop", "false");
    EXPECT_FALSE(binks[0]->loop);
    Set(unit, "Autoplay", "False");
    EXPECT_FALSE(binks[0]->autoplay);

    lua_State* L = ScriptFor(unit);
    EXPECT_EQ(Run(L, "u.Play() u.Pause() u.Stop()"), "");
    EXPECT_EQ(binks[0]->calls, (std::vector<std::string>{"Play", "Pause", "Stop"}));
    VLUnit* listener = Make<VLUnit>(unitClass, "Listener");
    Set(unit, "UnitNotify", std::to_string(listener->GetIndex()));
    EXPECT_EQ(binks[0]->calls.back(), "Notify " + std::to_string(listener->GetIndex()));

    // The quad draws the movie's texture (none yet: the stand-in makes none).
    warpDevice.quads.clear();
    Warp(unit)->Render();
    EXPECT_EQ(warpDevice.quads.size(), 1u);
}

TEST_F(WarpUnitTest, AlphaInAnyLetterCaseReachesTheMovies)
{
    AddPack("tv.zvp", R"(<Item><Bink faceindex="4" Path="movie.mkv"/></Item>)");
    VLUnit3D* unit = MakeWarp("WarpBink", "Screen", "tv.zvp");
    const struct {
        const char* text;
        bool alpha;
    } cases[] = {{"true", true}, {"False", false}, {"TRUE", true}, {"false", false}, {"True", true}, {"FALSE", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Set(unit, "Alpha", c.text);
        EXPECT_EQ(Warp(unit)->alphaBlend_, c.alpha);
        // A new movie unit was made with the value, set by name as "True" or "False".
        ASSERT_EQ(binks.size(), 1u);
        EXPECT_EQ(binks[0]->alpha, c.alpha);
    }
}

// The shown picture is the one the frame map gives the current frame, which
// need not be the picture listed at the frame's own number.
TEST_F(WarpUnitTest, SpritesLoadTheShownFrameOrAllFrames)
{
    AddPack("s.zsq", R"(<Item><ImageList faceindex="4"><Frame Path="f0.tga" nbframe="0"/>
                          <Frame Path="f1.tga" nbframe="1"/><Frame Path="f2.tga" nbframe="2"/></ImageList></Item>)",
            {{"f0.tga", Picture(0xFFFF0000)}, {"f1.tga", Picture(0xFF00FF00)}, {"f2.tga", Picture(0xFF0000FF)}});
    AddPack("r.zsq", R"(<Item><ImageList faceindex="4"><Frame Path="f2.tga" nbframe="2"/>
                          <Frame Path="f0.tga" nbframe="0"/></ImageList></Item>)",
            {{"f0.tga", Picture(0xFFFF0000)}, {"f2.tga", Picture(0xFF0000FF)}});
    const struct {
        const char* pack;
        const char* loadAll;
        std::vector<bool> loaded;
    } cases[] = {{"s.zsq", "false", {true, false, false}},
                 {"s.zsq", "true", {true, true, true}},
                 {"r.zsq", "false", {false, true}}};
    int made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pack) + " " + c.loadAll);
        VLUnit3D* unit = MakeWarp("WarpSprite", "Sprite" + std::to_string(made++));
        Set(unit, "LoadAllFrames", c.loadAll);
        Set(unit, PakAttribute("WarpSprite"), c.pack);
        ASSERT_EQ(Warp(unit)->Records().size(), 1u);
        std::vector<bool> loaded;
        for (IVLResourceTexture* texture : Warp(unit)->Records()[0].textures) loaded.push_back(texture != nullptr);
        EXPECT_EQ(loaded, c.loaded);
        EXPECT_TRUE(files.Balanced());
    }
}

TEST_F(WarpUnitTest, APictureTwoItemPacksHoldIsLoadedOnceFromTheFirst)
{
    AddPack("a.zbp", R"(<Item><Image faceindex="0" Path="shared.tga"/></Item>)", {{"shared.tga", Picture(0xFFFF0000, 4)}});
    AddPack("b.zbp", R"(<Item><Image faceindex="1" Path="shared.tga"/></Item>)", {{"shared.tga", Picture(0xFF0000FF, 8)}});
    IVLResourceTexture* first = Warp(MakeWarp("WarpBackground", "A", "a.zbp"))->Records().at(0).textures.at(0);
    IVLResourceTexture* second = Warp(MakeWarp("WarpBackground", "B", "b.zbp"))->Records().at(0).textures.at(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->GetDesc()->width, 4u);
    EXPECT_TRUE(files.Balanced());
}

// The cache tells the notifier of a picture's first load around every later
// load of it: once the warp unit that first read the picture has closed, the
// picture is still read again from the pack it came from.
TEST_F(WarpUnitTest, APictureOfAClosedWarpUnitIsReadAgainFromItsPack)
{
    AddPack("a.zbp", R"(<Item><Image faceindex="0" Path="shared.tga"/></Item>)", {{"shared.tga", Picture(0xFFFF0000, 4)}});
    AddPack("b.zbp", R"(<Item><Image faceindex="1" Path="shared.tga"/></Item>)", {{"shared.tga", Picture(0xFF0000FF, 8)}});
    AddPack("c.zsq", R"(<Item><ImageList faceindex="2"><Frame Path="shared.tga" nbframe="0"/></ImageList></Item>)",
            {{"shared.tga", Picture(0xFF00FF00, 16)}});
    VLUnit3D* first = MakeWarp("WarpBackground", "A", "a.zbp");
    IVLResourceTexture* shared = Warp(MakeWarp("WarpBackground", "B", "b.zbp"))->Records().at(0).textures.at(0);
    ASSERT_NE(shared, nullptr);
    factory->SetClosedByScript(first->GetIndex(), true);
    first->ReleaseTableReference();

    // The sprite needs the hit data the first load did not keep: the picture
    // is read again in place, inside the first pack's mount.
    files.log.clear();
    VLUnit3D* sprite = MakeWarp("WarpSprite", "C", "c.zsq");
    EXPECT_EQ(Warp(sprite)->Records().at(0).textures.at(0), shared);
    EXPECT_EQ(files.log, (std::vector<std::string>{"+c.zsq", "+a.zbp", "-a.zbp", "-c.zsq"}));
    EXPECT_EQ(shared->GetDesc()->width, 4u);
    // After a lost device the picture comes back at its next use, the same way.
    files.log.clear();
    resources.UnloadResourcesOfType(0);
    resources.UseResource(shared);
    EXPECT_EQ(files.log, (std::vector<std::string>{"+a.zbp", "-a.zbp"}));
    EXPECT_TRUE(files.Balanced());
}

TEST_F(WarpUnitTest, AnActiveShaderUnitOverridesTheStatesItHandsOn)
{
    AddPack("bg.zbp", R"(<Item><SimpleArea faceindex="4"/></Item>)");
    VLUnit3D* unit = MakeWarp("WarpBackground", "Background", "bg.zbp");
    auto* shader = Make3D<VLUnitShader>("Shader", "S");
    // Only the alpha blending is handed on.
    const int active = factory->FindAttributeByUid(shader->GetClassIndex(), VLUnitShader::kActiveUid);
    const u32 alphaBlendOnly = 1u << 11;
    factory->SetAttributeElement(shader->GetIndex(), active, 0, &alphaBlendOnly);
    Set(shader, "AlphaBlend", "false");
    Set(unit, "Shader", std::to_string(shader->GetIndex()));
    const struct {
        bool shaderEnabled;
        u8 alphaBlend;
    } cases[] = {{true, 0}, {false, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shaderEnabled);
        shader->SetEnabled(c.shaderEnabled);
        warpDevice.states.clear();
        Warp(unit)->Render();
        ASSERT_EQ(warpDevice.states.size(), 1u);
        EXPECT_EQ(warpDevice.states[0].alphaBlend, c.alphaBlend);
        // The fields the shader does not hand on are the warp's.
        EXPECT_EQ(warpDevice.states[0].alphaTest, 1);
        EXPECT_EQ(warpDevice.states[0].depthTest, 1);
        EXPECT_EQ(warpDevice.states[0].lighting, 0);
    }
}

TEST_F(WarpUnitTest, OutlinesFollowEveryQuadInTheEditorColour)
{
    files.files[Absolute("two.zwa")] = R"(<Areas>
        <SimpleArea faceindex="4"><Coord x="0" y="0" width="512" height="256"/></SimpleArea>
        <SimpleArea faceindex="0"/></Areas>)";
    VLUnit3D* unit = MakeWarp("WarpArea", "Areas", "two.zwa");
    warpDevice.calls3D.clear();
    EXPECT_EQ(Warp(unit)->DrawOverlay(), 0);
    // One world transform per quad, before its lines.
    EXPECT_EQ(warpDevice.calls3D, (std::vector<std::string>{"SetTransform 2", "SetTransform 2"}));
    // Each quad's corners in turn, back to the first, at z = 1 of face space; no depth test.
    const std::vector<std::vector<float>> expected = {
        {-1, 0.5f, 1, -1, 1, 1}, {-1, 1, 1, 0, 1, 1},   {0, 1, 1, 0, 0.5f, 1},   {0, 0.5f, 1, -1, 0.5f, 1},
        {-1, -1, 1, -1, 1, 1},   {-1, 1, 1, 1, 1, 1},   {1, 1, 1, 1, -1, 1},     {1, -1, 1, -1, -1, 1},
    };
    ASSERT_EQ(warpDevice.lines.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(warpDevice.lines[i].first[k], expected[i][k], 1e-6f);
        EXPECT_EQ(warpDevice.lines[i].second, *scene.GetEditorState());
        EXPECT_EQ(warpDevice.lineFlags[i], 1);
    }
}

} // namespace keldrintest
