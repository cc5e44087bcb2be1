#pragma once
// The paths of one mounted pack, one node per character, siblings in the order
// they were first met. Node 0 is the root and holds no character.
#include <string>
#include <string_view>
#include <vector>
#include "VLPakTrieNode.h"
#include "VLPakTriePath.h"

namespace vlx {

class VLPakTrie {
public:
    VLPakTrie();

    // Enters an entry's path as a file and every prefix of it that ends before
    // a separator as a directory, all carrying `record`, in one walk down the
    // path. A node keeps the first payload of each kind.
    void InsertEntry(std::string_view path, u32 record);
    // The record of the first node spelling `path` that holds a payload of
    // `kind`, or kNone. Case-blind lookups compare letters in upper case and
    // try every matching sibling, in order.
    u32 Find(std::string_view path, bool caseSensitive, u32 kind) const;

    // The first node holding a payload, in pre-order, with its path; kNone
    // when there is none. The path's separator limit is kept.
    u32 FirstPayloadNode(VLPakTriePath* path) const;
    // The next node holding a payload after `node`, in pre-order, with `path`
    // (that of `node` on entry) moved along. Nodes and subtrees beyond the
    // path's separator limit are passed over.
    u32 NextPayloadNode(u32 node, VLPakTriePath* path) const;

    const VLPakTrieNode& Node(u32 index) const { return nodes_[index]; }
    std::size_t NodeCount() const { return nodes_.size(); }

private:
    u32 NextInPreOrder(u32 node, VLPakTriePath* path) const;
    // Adds a payload to a node unless it holds one of that kind.
    void AddPayload(u32 node, VLPakPayload payload);
    // The child of `parent` that holds `c`, made when there is none.
    u32 Child(u32 parent, char c);
    u32 MatchingSibling(u32 node, char wanted, bool caseSensitive) const;

    std::vector<VLPakTrieNode> nodes_;
};

} // namespace vlx
