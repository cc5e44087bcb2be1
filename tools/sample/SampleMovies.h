#pragma once
// The pieces of the sample's movies part that its tests make on their own.
#include <filesystem>
#include "units/VLUnit.h"

namespace vlsample {

// The sample's movie: 24 frames of 48 x 48 pixels at 12 frames a second; frame
// 0 holds four 12-pixel bars, red, green, blue and yellow from the left, and
// each frame shifts them two pixels to the left.
bool WriteSampleMovie(const std::filesystem::path& path);

// The "Video" unit "MovieVideo", stored inactive, playing movies\bars.avi in a loop.
vlx::VLUnit* AddMovieVideo();

} // namespace vlsample
