/*
 * Keeps sprite-pack names under their normalised form, each with the spelling first inserted and
 * at most one value per directory flag.
 */
#include "VLSpritePakDirectory.h"
#include "vlx/VLPackPaths.h"

namespace vlx {

void VLSpritePakDirectory::Insert(const std::string& name, const VLSpritePakValue& value)
{
    Node& node = names_[NormalisePackPath(name, std::string())];
    if (node.values.empty()) node.stored = name;
    for (const VLSpritePakValue& held : node.values)
        if (held.directory == value.directory) return;
    node.values.push_back(value);
}

const VLSpritePakValue* VLSpritePakDirectory::FindSprite(const std::string& lowerName) const
{
    const auto it = names_.find(lowerName);
    if (it == names_.end()) return nullptr;
    // The pointer returned lives in the node's vector, so a later Insert on that name or a Clear
    // can leave it dangling.
    for (const VLSpritePakValue& value : it->second.values)
        if (!value.directory) return &value;
    return nullptr;
}

} // namespace vlx
