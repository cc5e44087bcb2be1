#pragma once
// What every part of the sample project's generator shares: images written as
// TGA files, units made with fixed UIDs and attributes set from their text.
#include <filesystem>
#include <string>
#include <vector>
#include "units/VLUnit.h"
#include "vlx/IVLProperties.h"
#include "core/HostCore.h"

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
bool WriteImage(const std::filesystem::path& path, int width, int height, const Pixels& pixels);

// Sets one element of an attribute from its text form.
void Set(vlx::VLUnit* unit, const std::string& attribute, int element, const std::string& text);

// A unit of the class, stored inactive under its fixed UID and name, so that
// nothing of it runs while the project is being written.
vlx::VLUnit* MakeStoredUnit(const char* className, const char* name, vlx::u64 uid);

vlx::VLUnit* Find(const char* name);

// Puts the module library of that file name, from modules/ beside the
// generator, into the work folder's modules/, where the generator's core
// loads it; false when it is not there.
bool LinkModule(const std::filesystem::path& work, const char* file);

} // namespace vlsample
