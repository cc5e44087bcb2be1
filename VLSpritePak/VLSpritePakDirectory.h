#pragma once
// The names of every listed sprite pack, kept in order of their lower-case
// form (which is how they are looked up and listed), each with the name as
// stored and its values.
#include <map>
#include <string>
#include <vector>
#include "VLSpritePakValue.h"

namespace vlx {

class VLSpritePakDirectory {
public:
    struct Node {
        std::string stored;
        std::vector<VLSpritePakValue> values;
    };
    typedef std::map<std::string, Node> Map;

    void Clear() { names_.clear(); }
    bool Empty() const { return names_.empty(); }
    // A value whose directory flag is already held under the name adds nothing.
    void Insert(const std::string& name, const VLSpritePakValue& value);
    // The sprite a sprite pack stores under a lower-case name, or null.
    const VLSpritePakValue* FindSprite(const std::string& lowerName) const;
    bool Holds(const std::string& lowerName) const { return names_.count(lowerName) != 0; }
    // The first name at or after `from`, in listing order.
    Map::const_iterator From(const std::string& from) const { return names_.lower_bound(from); }
    Map::const_iterator End() const { return names_.end(); }

private:
    Map names_;
};

} // namespace vlx
