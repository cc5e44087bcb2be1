#pragma once
// What every part of the sample project's generator shares: images written as
// TGA files, units made with fixed UIDs and attributes set from their text.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>
#include "units/VLUnit.h"
#include "vlx/IVLProperties.h"
#include "core/HostCore.h"
#include "core/VLCore.h"

namespace vlsample {

using Pixels = std::vector<vlx::u32>;

template <class T>
void SetProperty(vlx::u64 id, const T& value)
{
    vlx::IVLProperties* properties = vlx::HostQuery<vlx::IVLProperties>();
    vlx::VLPropertyRef ref;
    if (properties && properties->GetProperty(&id, &ref) == 0) *static_cast<T*>(ref.value) = value;
}

// One pixel from channels in [0, 1].
vlx::u32 Argb(double a, double r, double g, double b);

// 32-bit TGA, top row first, so that the alpha channel reaches the sprites.
std::string TgaBytes(int width, int height, const Pixels& pixels);
bool WriteImage(const std::filesystem::path& path, int width, int height, const Pixels& pixels);

// The whole file, false when it cannot be written completely.
bool WriteBytes(const std::filesystem::path& path, const std::string& bytes);
bool WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// A generator's run: the project folder from its one argument (it must hold
// script/), a fresh work folder in the temporary folder where script/ is seen
// and `prepare` adds what the core must find there, the generation run in it,
// the engine's log shown and the folder removed. The process's exit code.
using GeneratorPrepare = std::function<bool(const std::filesystem::path& project, const std::filesystem::path& work)>;
using GeneratorRun = std::function<int(const std::filesystem::path& project, const std::filesystem::path& work)>;
int RunGenerator(const char* tool, int argc, char** argv, const GeneratorPrepare& prepare,
                 const GeneratorRun& generate);

// The generators' core, through every stage of its start; null when it does not start.
vlx::VLCore* StartCore();

// main.vlx, then main.xvlx when that was saved; the first failing result.
int SaveProject(vlx::VLCore* core, const std::filesystem::path& project);

// Sets one element of an attribute from its text form.
void Set(vlx::VLUnit* unit, const std::string& attribute, int element, const std::string& text);

// An attribute's elements from their text forms, the first element first.
struct Setting {
    const char* attribute;
    std::vector<const char*> values;
};

void Apply(vlx::VLUnit* unit, const std::vector<Setting>& settings);

// A unit of the class, stored inactive under its fixed UID and name, so that
// nothing of it runs while the project is being written.
vlx::VLUnit* MakeStoredUnit(const char* className, const char* name, vlx::u64 uid);

vlx::VLUnit* Find(const char* name);

// Puts the module library of that file name, from modules/ beside the
// generator, into the work folder's modules/, where the generator's core
// loads it; false when it is not there.
bool LinkModule(const std::filesystem::path& work, const char* file);

// A bitmap-font page: 16 x 16 cells of 16 pixels, the character c in cell
// (c % 16, c / 16), white with the glyph's coverage as alpha, drawn from
// Debian's DejaVu Sans; false when the font cannot be read.
bool FontPage(Pixels* page);
// The same page as the 32-bit BMP the program's frame-rate caption draws with.
bool WriteCaptionFont(const std::filesystem::path& path, const Pixels& page);
// The page as a TGA for the project's fonts and as the caption's BMP.
bool WriteFontFiles(const std::filesystem::path& tga, const std::filesystem::path& bmp);

} // namespace vlsample
