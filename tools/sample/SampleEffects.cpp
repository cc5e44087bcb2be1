// The sample's 3D effects over the floor of the 3D scene: a target painted
// on the floor by a Decal unit, an upright mirror at the back that reflects
// the two cubes through its tinted mask, and a light fog. The decal's and the
// mask's images are drawn here.
#include <cmath>
#include <string>
#include <vector>
#include "tools/sample/SampleKit.h"
#include "tools/sample/SampleParts.h"

namespace vlsample {

namespace {

// Red and white rings fading out at the rim.
Pixels Target(int size)
{
    Pixels pixels(std::size_t(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double dx = (x + 0.5) / size * 2 - 1, dy = (y + 0.5) / size * 2 - 1;
            const double d = std::sqrt(dx * dx + dy * dy);
            const bool red = int(d * 5) % 2 == 0;
            pixels[std::size_t(y) * size + x] = Argb(d >= 1 ? 0 : 0.85, red ? 0.85 : 1, red ? 0.1 : 1, red ? 0.1 : 1);
        }
    return pixels;
}

// An opaque frame around a faint blue glass: texels below full alpha let the
// reflection through.
Pixels Glass(int size)
{
    Pixels pixels(std::size_t(size) * size);
    const int frame = size / 16;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const bool edge = x < frame || y < frame || x >= size - frame || y >= size - frame;
            pixels[std::size_t(y) * size + x] = edge ? Argb(1, 0.55, 0.45, 0.3) : Argb(0.2, 0.6, 0.75, 0.9);
        }
    return pixels;
}

} // namespace

bool AddSampleEffects(const std::filesystem::path& project)
{
    if (!WriteImage(project / "images" / "target.tga", 64, 64, Target(64)) ||
        !WriteImage(project / "images" / "glass.tga", 32, 32, Glass(32)))
        return false;
    vlx::VLUnit* decal = MakeStoredUnit("Decal", "FloorTarget", 0x0031A9E1D0C70201ull);
    vlx::VLUnit* mirror = MakeStoredUnit("Mirror", "BackMirror", 0x0031A9E1D0C70202ull);
    vlx::VLUnit* fog = MakeStoredUnit("Fog", "Haze", 0x0031A9E1D0C70203ull);
    if (!decal || !mirror || !fog) return false;

    // Lying on the floor of the 3D scene (its top is at y = 0), in front of the cubes.
    Apply(decal, {{"Position~X~Y~Z", {"0", "0.01", "-1.6"}},
                  {"Scale~X~Y~Z", {"0.8", "1", "0.8"}},
                  {"Textures", {"images\\target.tga"}}});
    // Standing at the back edge of the floor, its face turned to the camera.
    Apply(mirror, {{"Position~X~Y~Z", {"0", "1.1", "3.4"}},
                   {"Rotation~X~Y~Z", {"-90", "0", "0"}},
                   {"Size~X~Y", {"6", "2.2"}},
                   {"Mask", {"images\\glass.tga"}}});
    Apply(fog, {{"FogColor", {"FF202838"}}, {"FogStart", {"9"}}, {"FogEnd", {"40"}}});
    // The cubes of the 3D scene show in the mirror.
    for (const char* name : {"Bender", "GlowCube"})
        if (vlx::VLUnit* mesh = Find(name)) Set(mesh, "MirrorReflectable", 0, "true");
    return true;
}

} // namespace vlsample
