#pragma once
// The parts of the sample project that live in files of their own, each called
// once from the generator after the 2D scene exists, with the project's folder.
#include <filesystem>

namespace vlsample {

} // namespace vlsample
