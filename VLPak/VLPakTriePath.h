#pragma once
#include <cstddef>
#include <string>

namespace vlx {

// The characters from a trie's root down to the node a walk stands on, kept
// in step as the walk moves, and how many separators they hold. The walk does
// not enter the subtree of a node whose path holds more separators than
// `maxSeparators`: no path below it can match a pattern that allows no more.
struct VLPakTriePath {
    std::string text;
    std::size_t separators = 0;
    std::size_t maxSeparators = static_cast<std::size_t>(-1);
};

} // namespace vlx
