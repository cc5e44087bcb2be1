// Writes the game module's sample project (samples/keldrin): a warp cube
// around the camera with a background on its six faces, a sprite whose frame
// the player changes, a movie and clickable areas. The item packs (.zbp,
// .zsq, .zvp) are written with our pack writer, their pictures drawn here and
// their movie made with our movie writer; the areas' description (.zwa) is
// the XML alone. A bitmap-font line says what can be clicked; its page is
// also the frame-rate caption's font. The project itself is saved through the engine, from a core
// that loads the game module from modules/ beside this program, in a work
// folder of its own. Every value is fixed: each run writes the same bytes.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include "MovieWriter.h"
#include "PakWriter.h"
#include "core/HostCore.h"
#include "core/VLCore.h"
#include "tools/sample/SampleKit.h"
#include "units/VLUnit.h"

namespace {

namespace fs = std::filesystem;
using namespace vlsample;

// A face of the room: a wall of the face's own hue with a lighter frame and
// a band that shows which way is up.
Pixels Wall(int size, double r, double g, double b)
{
    Pixels pixels(static_cast<std::size_t>(size * size));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const bool frame = x < 3 || y < 3 || x >= size - 3 || y >= size - 3;
            const bool band = y >= size / 8 && y < size / 8 + 4;
            const double shade = frame ? 1.0 : band ? 0.8 : 0.45 + 0.2 * ((x / 8 + y / 8) % 2);
            pixels[static_cast<std::size_t>(y * size + x)] = Argb(1.0, r * shade, g * shade, b * shade);
        }
    }
    return pixels;
}

// A lamp: a glowing disc, clear around it (the sprite's hit mask), in three brightnesses.
Pixels Lamp(int size, double light)
{
    Pixels pixels(static_cast<std::size_t>(size * size));
    const double c = (size - 1) / 2.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double d = std::hypot(x - c, y - c) / c;
            pixels[static_cast<std::size_t>(y * size + x)] =
                d > 1.0 ? 0u : Argb(1.0, light, light * 0.85, light * 0.3 + 0.1 * (1.0 - d));
        }
    return pixels;
}

// The room: one picture per face, the cube twice the unit size.
bool WriteRoom(const fs::path& path)
{
    const double hues[6][3] = {{0.8, 0.3, 0.3}, {0.3, 0.8, 0.3}, {0.5, 0.5, 0.9},
                               {0.6, 0.5, 0.3}, {0.3, 0.6, 0.8}, {0.8, 0.7, 0.3}};
    vlxtools::PakWriter pack;
    std::string info = "<Item>\n  <Global SizeFactor=\"2\" layer=\"0\"/>\n";
    for (int face = 0; face < 6; ++face) {
        const std::string name = "room\\face" + std::to_string(face) + ".tga";
        pack.Add(name, TgaBytes(64, 64, Wall(64, hues[face][0], hues[face][1], hues[face][2])));
        info += "  <Image faceindex=\"" + std::to_string(face) + "\" Path=\"" + name + "\"/>\n";
    }
    pack.Add("info.xml", info + "</Item>\n");
    return pack.WriteTo(path.string());
}

// The lamp: three frames on the front face, frame 1 left out (nothing shown).
bool WriteLamp(const fs::path& path)
{
    vlxtools::PakWriter pack;
    pack.Add("lamp\\dim.tga", TgaBytes(32, 32, Lamp(32, 0.4)));
    pack.Add("lamp\\bright.tga", TgaBytes(32, 32, Lamp(32, 1.0)));
    pack.Add("info.xml", "<Item>\n  <Global SizeFactor=\"1.5\" layer=\"1\"/>\n"
                         "  <ImageList faceindex=\"4\">\n"
                         "    <Coord x=\"224\" y=\"352\" width=\"192\" height=\"192\"/>\n"
                         "    <Frame Path=\"lamp\\dim.tga\" nbframe=\"0\"/>\n"
                         "    <Frame Path=\"lamp\\bright.tga\" nbframe=\"2\"/>\n"
                         "    <Desc name=\"lamp\" type=\"light\"/>\n"
                         "  </ImageList>\n</Item>\n");
    return pack.WriteTo(path.string());
}

// The screen: a short movie of moving colour bars on the front face.
bool WriteScreen(const fs::path& path, const fs::path& scratch)
{
    vlxtools::MovieWriter::Spec spec;
    // AVI writes the same bytes on every run (Matroska would add random ids).
    spec.container = "avi";
    spec.videoCodec = "mpeg4";
    spec.keyFrameInterval = 10;
    spec.width = 64;
    spec.height = 48;
    spec.frames = 30;
    spec.framesPerSecond = 10;
    spec.pixel = [](int x, int y, int k) {
        const int bar = ((x + 2 * k) / 8) % 4;
        const std::uint32_t colours[4] = {0xFFE04030u, 0xFF30C050u, 0xFF3060E0u, 0xFFF0E060u};
        return y < 4 || y >= 44 ? 0xFF202020u : colours[bar];
    };
    const fs::path movie = scratch / "screen.avi";
    if (!vlxtools::MovieWriter::Write(spec, movie.string()).empty()) return false;
    std::FILE* file = std::fopen(movie.c_str(), "rb");
    if (!file) return false;
    std::string bytes;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, n);
    std::fclose(file);
    vlxtools::PakWriter pack;
    pack.Add("screen\\bars.avi", bytes);
    pack.Add("info.xml", "<Item>\n  <Global SizeFactor=\"1.2\" layer=\"2\"/>\n"
                         "  <Bink faceindex=\"4\" Path=\"screen\\bars.avi\">\n"
                         "    <Coord x=\"576\" y=\"320\" width=\"256\" height=\"192\"/>\n"
                         "    <Desc name=\"screen\" type=\"movie\"/>\n"
                         "  </Bink>\n</Item>\n");
    return pack.WriteTo(path.string());
}

// The clickable areas: over the lamp and over the screen. Seen from the middle
// of the cube a quad covers the same part of the view at any SizeFactor, so the
// areas lie on their pictures.
bool WriteAreas(const fs::path& path)
{
    return WriteBytes(path, "<Areas>\n"
                           "  <SimpleArea faceindex=\"4\">\n"
                           "    <Coord x=\"224\" y=\"352\" width=\"192\" height=\"192\"/>\n"
                           "    <Desc name=\"lamp\" type=\"light\"/>\n"
                           "  </SimpleArea>\n"
                           "  <SimpleArea faceindex=\"4\">\n"
                           "    <Coord x=\"576\" y=\"320\" width=\"256\" height=\"192\"/>\n"
                           "    <Desc name=\"screen\" type=\"movie\"/>\n"
                           "  </SimpleArea>\n"
                           "</Areas>\n");
}

// The bitmap font of the line that says what can be clicked, and the same
// page for the program's frame-rate caption.
bool WriteFonts(const fs::path& project)
{
    std::error_code error;
    fs::create_directories(project / "images", error);
    return !error && WriteFontFiles(project / "images" / "font.tga", project / "StartupFont.bmp");
}

// A line at the bottom of the screen that says what can be clicked.
bool AddHint()
{
    vlx::VLUnit* font = MakeStoredUnit("GUIFont", "Font", 0x004B454C44520007ull);
    vlx::VLUnit* hint = MakeStoredUnit("GUIText", "Hint", 0x004B454C44520008ull);
    if (!font || !hint) return false;
    Set(font, "Image", 0, "images\\font.tga");
    font->SetFlags(font->GetFlags() & ~vlx::UNIT_VISIBLE);
    Set(hint, "Font", 0, std::to_string(font->GetIndex()));
    Set(hint, "Text", 0, "Click the lamp to switch its light, the screen to pause or play its movie");
    Set(hint, "Position~X~Y", 0, "70");
    Set(hint, "Position~X~Y", 1, "560");
    Set(hint, "AutoDimension", 0, "true");
    return true;
}

// The units: the camera in the middle of the cube looking at the front face,
// the four warp units and a timer that makes the lamp flicker.
bool AddUnits()
{
    vlx::VLUnit* camera = MakeStoredUnit("Camera", "Eye", 0x004B454C44520001ull);
    vlx::VLUnit* room = MakeStoredUnit("WarpBackground", "Room", 0x004B454C44520002ull);
    vlx::VLUnit* lamp = MakeStoredUnit("WarpSprite", "Lamp", 0x004B454C44520003ull);
    vlx::VLUnit* screen = MakeStoredUnit("WarpBink", "Screen", 0x004B454C44520004ull);
    vlx::VLUnit* areas = MakeStoredUnit("WarpArea", "Hotspots", 0x004B454C44520005ull);
    vlx::VLUnit* flicker = MakeStoredUnit("Timer", "Flicker", 0x004B454C44520006ull);
    if (!camera || !room || !lamp || !screen || !areas || !flicker) return false;
    Set(camera, "Target~X~Y~Z", 2, "1");
    // A wide view: the whole front face and the edges of its neighbours.
    Set(camera, "FOV", 0, "1.5708");
    Set(camera, "Active", 0, "true");
    Set(room, "Pak@ZBP files|*.zbp", 0, "items\\room.zbp");
    Set(lamp, "Pak@ZSQ files|*.zsq", 0, "items\\lamp.zsq");
    Set(screen, "Pak@ZVP files|*.zvp", 0, "items\\screen.zvp");
    Set(screen, "Loop", 0, "true");
    Set(areas, "Pak@ZWA files|*.zwa", 0, "items\\hotspots.zwa");
    Set(flicker, "Time", 0, "0.4");
    Set(flicker, "Loop", 0, "true");
    Set(flicker, "Autoplay", 0, "true");
    const std::string script = "Script";
    areas->SetAttributeByName(&script, "script\\hotspots.lua");
    flicker->SetAttributeByName(&script, "script\\flicker.lua");
    return true;
}

int Generate(const fs::path& project, const fs::path& scratch)
{
    vlx::VLCore* core = StartCore();
    if (!core) return 1;
    SetProperty<std::string>(0x0066B9570C13C898ull, "Keldrin sample: a warp room");
    SetProperty<std::string>(0x0043CB62282BC330ull, "Keldrin");
    std::error_code error;
    fs::create_directories(project / "items", error);
    const fs::path items = project / "items";
    const int result = !error && WriteRoom(items / "room.zbp") && WriteLamp(items / "lamp.zsq") &&
                               WriteScreen(items / "screen.zvp", scratch) && WriteAreas(items / "hotspots.zwa") &&
                               WriteFonts(project) && AddUnits() && AddHint()
                           ? SaveProject(core, project)
                           : 1;
    vlx::DestroyCore();
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    // Only the game module is loaded: its classes are all the project needs.
    return RunGenerator(
        "make_keldrin_project", argc, argv,
        [](const fs::path&, const fs::path& work) { return LinkModule(work, "Keldrin.so"); }, Generate);
}
