#include "VLPakTrie.h"
#include <string>

namespace vlx {

namespace {

constexpr u32 kNone = VLPakTrieNode::kNone;

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

} // namespace

VLPakTrie::VLPakTrie() : nodes_(1) {}

void VLPakTrie::Insert(std::string_view path, VLPakPayload payload)
{
    if (path.empty()) return;
    u32 parent = 0;
    for (char c : path) {
        u32 node = nodes_[parent].child;
        u32 last = kNone;
        while (node != kNone && nodes_[node].character != c) {
            last = node;
            node = nodes_[node].sibling;
        }
        if (node == kNone) {
            node = static_cast<u32>(nodes_.size());
            VLPakTrieNode added;
            added.character = c;
            added.parent = parent;
            nodes_.push_back(added);
            if (last == kNone)
                nodes_[parent].child = node;
            else
                nodes_[last].sibling = node;
        }
        parent = node;
    }
    VLPakTrieNode& target = nodes_[parent];
    for (u32 i = 0; i < target.payloadCount; ++i)
        if (target.payloads[i].kind == payload.kind) return;
    target.payloads[target.payloadCount++] = payload;
}

u32 VLPakTrie::MatchingSibling(u32 node, char wanted, bool caseSensitive) const
{
    for (; node != kNone; node = nodes_[node].sibling) {
        const char c = nodes_[node].character;
        if (caseSensitive ? c == wanted : Upper(c) == Upper(wanted)) return node;
    }
    return kNone;
}

u32 VLPakTrie::Find(std::string_view path, bool caseSensitive, u32 kind) const
{
    if (path.empty()) return kNone;
    // Depth-first without recursion: chosen[d] is the node tried for path[d].
    // Every node is tried at most once, so a lookup costs at most the trie.
    std::vector<u32> chosen(path.size(), kNone);
    std::size_t depth = 0;
    u32 candidate = MatchingSibling(nodes_[0].child, path[0], caseSensitive);
    for (;;) {
        if (candidate == kNone) {
            if (depth == 0) return kNone;
            --depth;
            candidate = MatchingSibling(nodes_[chosen[depth]].sibling, path[depth], caseSensitive);
            continue;
        }
        chosen[depth] = candidate;
        if (depth + 1 == path.size()) {
            const VLPakTrieNode& node = nodes_[candidate];
            for (u32 i = 0; i < node.payloadCount; ++i)
                if (node.payloads[i].kind == kind) return node.payloads[i].record;
            candidate = MatchingSibling(node.sibling, path[depth], caseSensitive);
            continue;
        }
        ++depth;
        candidate = MatchingSibling(nodes_[candidate].child, path[depth], caseSensitive);
    }
}

u32 VLPakTrie::NextInPreOrder(u32 node) const
{
    if (nodes_[node].child != kNone) return nodes_[node].child;
    while (node != 0 && node != kNone) {
        if (nodes_[node].sibling != kNone) return nodes_[node].sibling;
        node = nodes_[node].parent;
    }
    return kNone;
}

u32 VLPakTrie::FirstPayloadNode() const { return NextPayloadNode(0); }

u32 VLPakTrie::NextPayloadNode(u32 node) const
{
    for (node = NextInPreOrder(node); node != kNone; node = NextInPreOrder(node))
        if (nodes_[node].payloadCount > 0) return node;
    return kNone;
}

std::string VLPakTrie::FullPath(u32 node) const
{
    std::string path;
    for (; node != 0 && node != kNone; node = nodes_[node].parent) path += nodes_[node].character;
    return std::string(path.rbegin(), path.rend());
}

} // namespace vlx
