#pragma once
// The parts of the sample project that live in files of their own, each called
// once from the generator after the 2D scene exists, with the project's folder.
#include <filesystem>

namespace vlsample {

// A fountain of sparks in the 3D scene, and its spark image in images/.
bool AddSampleParticles(const std::filesystem::path& project);

// A target painted on the 3D scene's floor by a Decal unit, an upright mirror
// reflecting its cubes, and a light fog; their images in images/. Runs after
// AddSample3D, whose cubes it marks as reflected.
bool AddSampleEffects(const std::filesystem::path& project);

// A camera and a light over a floor, the skinned cube bending and casting a
// stencil shadow, and a cube in a Shader unit's material; the mesh and
// animation files in meshes/.
bool AddSample3D(const std::filesystem::path& project);

// The cutscene at start: a comet along a path, a caption, the bending cube's
// animation, a script event. The
// Timeline needs the cutscene module, which LinkCutsceneModule puts in the
// generator's working folder before its core starts.
bool LinkCutsceneModule(const std::filesystem::path& work);
bool AddSampleCutscene();

// One short movie of our own (movies/), played by a "Video" unit, as a video
// sprite and as packed sprites (SprPaks/). The two movie classes need their
// modules, which LinkMovieModules puts in the generator's working folder.
bool LinkMovieModules(const std::filesystem::path& work);
bool AddSampleMovies(const std::filesystem::path& project);

} // namespace vlsample
