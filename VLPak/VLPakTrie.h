#pragma once
// The paths of one mounted pack, one node per character, siblings in the order
// they were first met. Node 0 is the root and holds no character.
#include <string>
#include <string_view>
#include <vector>
#include "VLPakTrieNode.h"

namespace vlx {

class VLPakTrie {
public:
    VLPakTrie();

    // Adds a payload to the node of `path`; the first payload of a kind stays.
    void Insert(std::string_view path, VLPakPayload payload);
    // The record of the first node spelling `path` that holds a payload of
    // `kind`, or kNone. Case-blind lookups compare letters in upper case and
    // try every matching sibling, in order.
    u32 Find(std::string_view path, bool caseSensitive, u32 kind) const;

    // The first node holding a payload, in pre-order; kNone when there is none.
    u32 FirstPayloadNode() const;
    // The next node holding a payload after `node`, in pre-order.
    u32 NextPayloadNode(u32 node) const;
    // The characters from the root down to `node`.
    std::string FullPath(u32 node) const;

    const VLPakTrieNode& Node(u32 index) const { return nodes_[index]; }
    std::size_t NodeCount() const { return nodes_.size(); }

private:
    u32 NextInPreOrder(u32 node) const;
    u32 MatchingSibling(u32 node, char wanted, bool caseSensitive) const;

    std::vector<VLPakTrieNode> nodes_;
};

} // namespace vlx
