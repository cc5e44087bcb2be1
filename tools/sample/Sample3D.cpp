// The sample's 3D scene: a camera over a floor, a light, the generated
// skinned cube bending in a loop and casting a stencil shadow on the floor,
// and a second cube dressed by a Shader unit's material. The mesh and
// animation files are written here by our generator's writers.
#include <string>
#include <vector>
#include "VLGenAnimation.h"
#include "VLGenMeshWriter.h"
#include "VLGenSamples.h"
#include "tools/sample/SampleKit.h"
#include "tools/sample/SampleParts.h"

namespace vlsample {

namespace {

// A light checker that dresses the cubes, so that their faces show how they turn.
Pixels Checker(int size)
{
    Pixels pixels(std::size_t(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const bool light = ((x * 4 / size) + (y * 4 / size)) % 2 == 0;
            pixels[std::size_t(y) * size + x] = light ? Argb(1, 0.95, 0.92, 0.85) : Argb(1, 0.75, 0.55, 0.35);
        }
    return pixels;
}

// The generator's bend, without its track for a blendshape the sample's cube
// does not carry: the joints alone bend it.
vlgen::VLGenAnimation Bend()
{
    vlgen::VLGenAnimation bend = vlgen::VLGenSamples::BendAnimation();
    bend.blendTracks.clear();
    return bend;
}

} // namespace

bool AddSample3D(const std::filesystem::path& project)
{
    std::error_code error;
    std::filesystem::create_directories(project / "meshes", error);
    if (error ||
        !WriteBytes(project / "meshes" / "cube.vlmesh",
                    vlgen::VLGenMeshWriter::WriteFlat(vlgen::VLGenSamples::SkinnedCube())) ||
        !WriteBytes(project / "meshes" / "shadowed.vlmesh",
                    vlgen::VLGenMeshWriter::WriteFlat(vlgen::VLGenSamples::ShadowedCube())) ||
        !WriteBytes(project / "meshes" / "bend.vlanim",
                    vlgen::VLGenAnimationWriter::Write(Bend(), 0x20000)) ||
        !WriteImage(project / "meshes" / "checker.tga", 32, 32, Checker(32)))
        return false;

    vlx::VLUnit* camera = MakeStoredUnit("Camera", "Eye", 0x0031A9E1D0C70101ull);
    vlx::VLUnit* light = MakeStoredUnit("Light", "Sun", 0x0031A9E1D0C70102ull);
    vlx::VLUnit* shadow = MakeStoredUnit("Shadow", "ShadowColour", 0x0031A9E1D0C70103ull);
    vlx::VLUnit* floor = MakeStoredUnit("Mesh", "Floor", 0x0031A9E1D0C70104ull);
    vlx::VLUnit* bender = MakeStoredUnit("Mesh", "Bender", 0x0031A9E1D0C70105ull);
    vlx::VLUnit* material = MakeStoredUnit("Shader", "Glow", 0x0031A9E1D0C70106ull);
    vlx::VLUnit* glowing = MakeStoredUnit("Mesh", "GlowCube", 0x0031A9E1D0C70107ull);
    vlx::VLUnit* receiver = MakeStoredUnit("Shader", "FloorReceiver", 0x0031A9E1D0C70108ull);
    if (!camera || !light || !shadow || !floor || !bender || !material || !glowing || !receiver) return false;

    Apply(camera, {{"Position~X~Y~Z", {"0", "3.5", "-7"}},
                   {"Target~X~Y~Z", {"0", "0.6", "0"}},
                   {"Active", {"true"}}});
    // Left of the bending cube and a little in front: its shadow falls on the
    // floor between the two cubes, where the camera sees it.
    Apply(light, {{"Position~X~Y~Z", {"-5", "5", "-1"}},
                  {"Color", {"FFFFF4E0"}},
                  {"Ambient", {"FF303040"}},
                  {"Range", {"100"}},
                  {"ShadowCaster", {"true"}}});
    Apply(shadow, {{"Color", {"90000000"}}});
    // Shadow volumes darken only what a receiving material marked in the stencil.
    Apply(receiver, {{"ShadowReceiver", {"true"}}});
    // A thin slab of the cube under everything. Each mesh's animated transform
    // is stored as the engine computes it for a mesh at rest (its own
    // transform), so that a load and a save in either form give the same values.
    Apply(floor, {{"Mesh", {"meshes\\cube.vlmesh"}},
                  {"Shader", {std::to_string(receiver->GetIndex()).c_str()}},
                  {"Textures", {"meshes\\checker.tga"}},
                  {"Position~X~Y~Z", {"0", "-0.1", "0"}},
                  {"Scale~X~Y~Z", {"9", "0.1", "7"}},
                  {"AnimatedPosition~X~Y~Z", {"0", "-0.1", "0"}},
                  {"AnimatedScale~X~Y~Z", {"9", "0.1", "7"}},
                  {"AutoAnimation", {"false"}}});
    Apply(bender, {{"Mesh", {"meshes\\shadowed.vlmesh"}},
                   {"Textures", {"meshes\\checker.tga"}},
                   {"Animations", {"meshes\\bend.vlanim"}},
                   {"Position~X~Y~Z", {"-1.8", "0", "0.5"}},
                   {"Scale~X~Y~Z", {"1.2", "1.6", "1.2"}},
                   {"AnimatedPosition~X~Y~Z", {"-1.8", "0", "0.5"}},
                   {"AnimatedScale~X~Y~Z", {"1.2", "1.6", "1.2"}},
                   {"ShadowType~None~Spot~Volumetric~Auto", {"2"}}});
    // The unit's "Specular" is the device's emissive colour and its "Emissive"
    // the device's specular: a blue glow with white highlights.
    Apply(material, {{"Ambient", {"FF2040A0"}},
                     {"Emissive", {"FFFFFFFF"}},
                     {"Specular", {"FF102868"}},
                     {"Shininess", {"12"}}});
    Apply(glowing, {{"Mesh", {"meshes\\cube.vlmesh"}},
                    {"Textures", {"meshes\\checker.tga"}},
                    {"Position~X~Y~Z", {"1.9", "0", "0.8"}},
                    {"Rotation~X~Y~Z", {"0", "35", "0"}},
                    {"AnimatedPosition~X~Y~Z", {"1.9", "0", "0.8"}},
                    {"AnimatedRotation~X~Y~Z", {"0", "0.61086524", "0"}},
                    {"Shader", {std::to_string(material->GetIndex()).c_str()}},
                    {"AutoAnimation", {"false"}}});
    return true;
}

} // namespace vlsample
