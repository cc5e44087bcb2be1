// Writes the sample project (main.vlx and main.xvlx) into its folder through
// the engine's own saving: a core is started in a work folder of its own (so
// that no config.ini or log of the sample's is read or written) that sees the
// project's script/ folder, the project's properties are given their sample
// values, the scripted unit is made and the project is saved in both forms.
// Every value is fixed, the unit's UID included: each run writes the same bytes.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>
#include "core/HostCore.h"
#include "core/VLCore.h"
#include "units/VLUnit.h"
#include "units/VLUnitFactory.h"
#include "vlx/IVLProperties.h"
#include "vlx/VL2DTempl.h"
#include "units/SAttributeEntry.h"
#include "tools/sample/SampleKit.h"
#include "tools/sample/SampleParts.h"

namespace {

namespace fs = std::filesystem;
using namespace vlsample;

constexpr vlx::u64 kPulseUid = 0x002C0A5686840CC0ull;

// A unit whose script (script\pulse.lua beside the project) moves the bar
// the sample's drawing module shows, every frame.
bool AddPulseUnit()
{
    vlx::VLUnitFactory* factory = vlx::VLUnitFactory::Instance();
    vlx::VLUnit* unit = nullptr;
    if (!factory || factory->CreateUnitOfClass(factory->FindClassByName("Unit"), &unit, 0, 0, 0) != 0 || !unit)
        return false;
    factory->ChangeUnitUid(unit, kPulseUid);
    const std::string name = "Name";
    const std::string script = "Script";
    unit->SetAttributeByName(&name, "Pulse");
    unit->SetAttributeByName(&script, "script\\pulse.lua");
    return true;
}

// The sample's images, drawn here so that nothing binary is kept by hand:
// a ball with a soft edge, a star in three colours (three frames), a tile
// for the background and a two-frame button.
Pixels Ball(int size, double r, double g, double b)
{
    Pixels pixels(static_cast<std::size_t>(size * size));
    const double c = (size - 1) / 2.0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double d = std::hypot(x - c, y - c) / c;
            const double light = 1.0 - 0.5 * std::hypot(x - c * 0.6, y - c * 0.6) / size;
            pixels[static_cast<std::size_t>(y * size + x)] = Argb(std::fmin(1.0, (1.0 - d) * 8.0), r * light, g * light, b * light);
        }
    }
    return pixels;
}

Pixels Star(int size, double r, double g, double b)
{
    Pixels pixels(static_cast<std::size_t>(size * size));
    const double c = (size - 1) / 2.0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double angle = std::atan2(y - c, x - c);
            const double reach = c * (0.55 + 0.45 * std::cos(5.0 * angle));
            const double inside = std::hypot(x - c, y - c) <= reach ? 1.0 : 0.0;
            pixels[static_cast<std::size_t>(y * size + x)] = Argb(inside, r, g, b);
        }
    }
    return pixels;
}

Pixels Tile(int size)
{
    Pixels pixels(static_cast<std::size_t>(size * size));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const bool check = ((x / 8) + (y / 8)) % 2 == 0;
            pixels[static_cast<std::size_t>(y * size + x)] = Argb(1.0, 0.10, check ? 0.18 : 0.14, 0.30 + 0.2 * y / size);
        }
    }
    return pixels;
}

Pixels Button(int width, int height, bool pressed)
{
    Pixels pixels(static_cast<std::size_t>(width * height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool edge = x < 3 || y < 3 || x >= width - 3 || y >= height - 3;
            const double shade = edge ? 1.0 : 0.55 + 0.3 * y / height;
            pixels[static_cast<std::size_t>(y * width + x)] =
                pressed ? Argb(1.0, 0.2 * shade, 0.8 * shade, 0.3 * shade) : Argb(1.0, 0.85 * shade, 0.35 * shade, 0.2 * shade);
        }
    }
    return pixels;
}

// The Unicode text: UTF-16 little-endian behind its mark.
bool WriteGreeting(const fs::path& path)
{
    const std::u16string text = u"Bienvenue ! Grüße — Καλωσόρισμα — Добро пожаловать";
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return WriteBytes(path, bytes);
}

// The bitmap font, the frame-rate caption's font and the greeting text.
bool WriteFonts(const fs::path& images)
{
    std::error_code error;
    fs::create_directories(images.parent_path() / "text", error);
    return !error && WriteFontFiles(images / "font.tga", images.parent_path() / "StartupFont.bmp") &&
           WriteGreeting(images.parent_path() / "text" / "greeting.txt");
}

// The stars and the spinner's script are shipped in a pack: they go to
// packed/, which `make demo` turns into paks\sample.vlk.
bool WriteImages(const fs::path& images, const fs::path& packedImages)
{
    std::error_code error;
    fs::create_directories(images, error);
    if (!error) fs::create_directories(packedImages, error);
    return !error && WriteImage(images / "ball_red.tga", 48, 48, Ball(48, 1.0, 0.3, 0.25)) &&
           WriteImage(images / "ball_blue.tga", 48, 48, Ball(48, 0.3, 0.5, 1.0)) &&
           WriteImage(packedImages / "star_gold.tga", 64, 64, Star(64, 1.0, 0.85, 0.2)) &&
           WriteImage(packedImages / "star_green.tga", 64, 64, Star(64, 0.3, 1.0, 0.4)) &&
           WriteImage(packedImages / "star_white.tga", 64, 64, Star(64, 1.0, 1.0, 1.0)) &&
           WriteImage(images / "tile.tga", 64, 64, Tile(64)) &&
           WriteImage(images / "button_up.tga", 160, 48, Button(160, 48, false)) &&
           WriteImage(images / "button_down.tga", 160, 48, Button(160, 48, true)) && WriteFonts(images);
}

struct SpriteSpec {
    const char* name;
    vlx::u64 uid;
    const char* images;
    int x, y;
    const char* scale;
    const char* rotation;
    const char* color;
    const char* script;
};

// The sprite scene: a tiled background under the demo module's bar, balls that
// bounce, a turning star that changes colour, a half-transparent star and a
// button that answers clicks.
bool AddSprites()
{
    const SpriteSpec sprites[] = {
        {"Background", 0x002C0A5686840D01ull, "images\\tile.tga", 0, 0, "12.5", "0", "60FFFFFF", nullptr},
        {"BallRed1", 0x002C0A5686840D02ull, "images\\ball_red.tga", 100, 80, "1", "0", "FFFFFFFF", "script\\ball.lua"},
        {"BallBlue2", 0x002C0A5686840D03ull, "images\\ball_blue.tga", 500, 300, "1", "0", "FFFFFFFF", "script\\ball.lua"},
        {"BallRed3", 0x002C0A5686840D04ull, "images\\ball_red.tga", 300, 450, "1.5", "0", "C0FFFFFF", "script\\ball.lua"},
        {"Spinner", 0x002C0A5686840D05ull, "images\\star_gold.tga|images\\star_green.tga|images\\star_white.tga", 368, 240, "2", "0",
         "FFFFFFFF", "script\\spinner.lua"},
        {"Ghost", 0x002C0A5686840D06ull, "images\\star_white.tga", 620, 60, "1.5", "0.6", "80FFFFFF", nullptr},
        {"Button", 0x002C0A5686840D07ull, "images\\button_up.tga|images\\button_down.tga", 40, 520, "1", "0", "FFFFFFFF",
         "script\\button.lua"},
    };
    vlx::VLUnitFactory* factory = vlx::VLUnitFactory::Instance();
    const int spriteClass = factory->FindClassByName("Sprite");
    if (spriteClass < 0) return false;
    const std::string name = "Name";
    const std::string script = "Script";
    for (const SpriteSpec& spec : sprites) {
        vlx::VLUnit* unit = nullptr;
        if (factory->CreateUnitOfClass(spriteClass, &unit, 0, 0, 0) != 0 || !unit) return false;
        factory->ChangeUnitUid(unit, spec.uid);
        // Stored only: without a device here, an active sprite would try its images.
        unit->SetParentActive(false);
        unit->UpdateActive();
        unit->SetAttributeByName(&name, spec.name);
        Set(unit, "Image", 0, spec.images);
        Set(unit, "Position~X~Y", 0, std::to_string(spec.x));
        Set(unit, "Position~X~Y", 1, std::to_string(spec.y));
        Set(unit, "Scale~X~Y", 0, spec.scale);
        Set(unit, "Scale~X~Y", 1, spec.scale);
        Set(unit, "Rotation", 0, spec.rotation);
        Set(unit, "Color", 0, spec.color);
        if (spec.script) unit->SetAttributeByName(&script, spec.script);
    }
    return true;
}

// A looping ambient sound that starts with the project, and a click the
// button plays.
bool AddSounds()
{
    vlx::VLUnitFactory* factory = vlx::VLUnitFactory::Instance();
    const int soundClass = factory->FindClassByName("Sound");
    if (soundClass < 0) return false;
    const struct {
        const char* name;
        vlx::u64 uid;
        const char* file;
        bool ambient;
    } sounds[] = {{"Ambient", 0x002C0A5686840D10ull, "sound\\ambient.ogg", true},
                  {"Click", 0x002C0A5686840D11ull, "sound\\click.wav", false}};
    const std::string name = "Name";
    for (const auto& spec : sounds) {
        vlx::VLUnit* unit = nullptr;
        if (factory->CreateUnitOfClass(soundClass, &unit, 0, 0, 0) != 0 || !unit) return false;
        factory->ChangeUnitUid(unit, spec.uid);
        unit->SetParentActive(false);
        unit->UpdateActive();
        unit->SetAttributeByName(&name, spec.name);
        Set(unit, "Sound", 0, spec.file);
        Set(unit, "Loop", 0, spec.ambient ? "true" : "false");
        Set(unit, "Autoplay", 0, spec.ambient ? "true" : "false");
        Set(unit, "Volume", 0, spec.ambient ? "0.5" : "1");
    }
    return true;
}

// The scene's other 2D units: a layer that draws the title fader above
// everything, the fader that fades the scene in, a timer, a clickable area and
// a collision group of the two red balls.
bool AddSceneUnits()
{
    const std::string script = "Script";
    vlx::VLUnit* layer = MakeStoredUnit("Layer", "Overlay", 0x002C0A5686840D20ull);
    vlx::VLUnit* fader = MakeStoredUnit("Fader", "FadeIn", 0x002C0A5686840D21ull);
    vlx::VLUnit* timer = MakeStoredUnit("Timer", "Blink", 0x002C0A5686840D22ull);
    vlx::VLUnit* area = MakeStoredUnit("Area", "Corner", 0x002C0A5686840D23ull);
    vlx::VLUnit* group = MakeStoredUnit("CollisionGroup", "RedBalls", 0x002C0A5686840D24ull);
    vlx::VLUnit* ball1 = Find("BallRed1");
    vlx::VLUnit* ball3 = Find("BallRed3");
    if (!layer || !fader || !timer || !area || !group || !ball1 || !ball3) return false;

    Set(fader, "Dimension~Width~Height", 0, "800");
    Set(fader, "Dimension~Width~Height", 1, "600");
    Set(fader, "Color", 0, "FF000000");
    Set(fader, "ColorEnd", 0, "00000000");
    Set(fader, "Period", 0, "2.5");
    Set(fader, "Autoplay", 0, "true");
    Set(fader, "Layer", 0, std::to_string(layer->GetIndex()));

    Set(timer, "Time", 0, "1");
    Set(timer, "Loop", 0, "true");
    Set(timer, "Autoplay", 0, "true");
    timer->SetAttributeByName(&script, "script\\timer.lua");

    Set(area, "Color", 0, "40FFFF00");
    vlx::VLUnitFactory* factory = vlx::VLUnitFactory::Instance();
    vlx::SAttributeEntry* entry =
        &factory->GetClass(area->GetClassIndex())->attributes[factory->FindAttribute(area->GetClassIndex(), "Outline")];
    void* value = nullptr;
    if (factory->GetValuePointer(entry, area, &value) != 0 || !value) return false;
    *static_cast<std::vector<vlx::VLPos2D>*>(value) = {{20, 20}, {20, 140}, {160, 20}};
    area->SetAttributeByName(&script, "script\\area.lua");

    Set(group, "Collisioners", 0, std::to_string(ball1->GetIndex()));
    Set(group, "Collisionables", 0, std::to_string(ball3->GetIndex()));
    group->SetAttributeByName(&script, "script\\collisions.lua");
    return true;
}

// Text: a bitmap-font title, a line the button rewrites, and a Unicode
// greeting in DejaVu Sans.
bool AddTexts()
{
    vlx::VLUnit* font = MakeStoredUnit("GUIFont", "Font", 0x002C0A5686840D30ull);
    vlx::VLUnit* title = MakeStoredUnit("GUIText", "Title", 0x002C0A5686840D31ull);
    vlx::VLUnit* clicks = MakeStoredUnit("GUIText", "ClickCount", 0x002C0A5686840D32ull);
    vlx::VLUnit* greeting = MakeStoredUnit("GUIUnicodeText", "Greeting", 0x002C0A5686840D33ull);
    if (!font || !title || !clicks || !greeting) return false;
    Set(font, "Image", 0, "images\\font.tga");
    font->SetFlags(font->GetFlags() & ~vlx::UNIT_VISIBLE);
    const struct {
        vlx::VLUnit* unit;
        const char* text;
        int x, y;
        const char* scale;
    } texts[] = {{title, "Velmora sample: sprites, sounds and text", 220, 16, "1.5"},
                 {clicks, "Click the button (or press space)", 210, 534, "1"}};
    for (const auto& t : texts) {
        Set(t.unit, "Font", 0, std::to_string(font->GetIndex()));
        Set(t.unit, "Text", 0, t.text);
        Set(t.unit, "Position~X~Y", 0, std::to_string(t.x));
        Set(t.unit, "Position~X~Y", 1, std::to_string(t.y));
        Set(t.unit, "Scale~X~Y", 0, t.scale);
        Set(t.unit, "Scale~X~Y", 1, t.scale);
        Set(t.unit, "AutoDimension", 0, "true");
    }
    Set(greeting, "Font", 0, "C:\\usr\\share\\fonts\\truetype\\dejavu\\DejaVuSans.ttf");
    Set(greeting, "TextFile", 0, "text\\greeting.txt");
    Set(greeting, "CharSize~Width~Height", 0, "18");
    Set(greeting, "CharSize~Width~Height", 1, "18");
    Set(greeting, "Dimension~Width~Height", 0, "560");
    Set(greeting, "Dimension~Width~Height", 1, "40");
    Set(greeting, "Position~X~Y", 0, "120");
    Set(greeting, "Position~X~Y", 1, "60");
    return true;
}

int Generate(const fs::path& project)
{
    vlx::VLCore* core = StartCore();
    if (!core) return 1;
    SetProperty<std::string>(0x0066B9570C13C898ull, "Velmora sample project");
    SetProperty<std::string>(0x0043CB62282BC330ull, "Sample");
    SetProperty<bool>(0x001D90A67E3277C9ull, false);
    SetProperty<bool>(0x00087969992F0616ull, true);
    const int result = WriteImages(project / "images", project / "packed" / "images") && AddPulseUnit() && AddSprites() && AddSounds() && AddSceneUnits() && AddTexts() && AddSample3D(project) && AddSampleParticles(project) && AddSampleEffects(project) && AddSampleCutscene() && AddSampleMovies(project) ? SaveProject(core, project) : 1;
    vlx::DestroyCore();
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    return RunGenerator(
        "make_sample_project", argc, argv,
        [](const fs::path& project, const fs::path& work) {
            // The sprites load their images when they are made: they are seen through the work folder too.
            std::error_code error;
            fs::create_directories(project / "images", error);
            if (!error) fs::create_directory_symlink(project / "images", work / "images", error);
            return !error && LinkCutsceneModule(work) && LinkMovieModules(work);
        },
        [](const fs::path& project, const fs::path&) { return Generate(project); });
}
