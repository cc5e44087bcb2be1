// How paths and patterns are compared with the paths stored in packs.
#include "VLPakInterface.h"
#include "vlx/VLPackPaths.h"

namespace vlx {

std::string VLPakInterface::NormalisePath(const std::string& path, const std::string& root)
{
    return NormalisePackPath(path, root);
}

bool VLPakInterface::MatchPattern(const std::string& pattern, const std::string& name)
{
    return MatchPackPattern(pattern, name);
}

} // namespace vlx
