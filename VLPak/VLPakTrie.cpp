/*
 * Builds and searches the trie of one pack's paths, kept in a vector and linked as first child and
 * next sibling, with '\\' as the separator. InsertEntry adds a path and marks its directories.
 * Find searches with backtracking, so case-blind lookups can try every sibling that matches.
 * FirstPayloadNode and NextPayloadNode walk the trie in pre-order. They keep a VLPakTriePath's
 * text and separator count in step with the node, and stay out of subtrees beyond its separator
 * limit.
 */
#include "VLPakTrie.h"
#include <string>

namespace vlx {

namespace {

constexpr u32 kNone = VLPakTrieNode::kNone;

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

void Enter(char c, VLPakTriePath* path)
{
    path->text += c;
    if (c == '\\') ++path->separators;
}

void Leave(VLPakTriePath* path)
{
    // Called before the character goes, so the count drops with the separator that leaves.
    if (path->text.back() == '\\') --path->separators;
    path->text.pop_back();
}

} // namespace

VLPakTrie::VLPakTrie() : nodes_(1) {}

u32 VLPakTrie::Child(u32 parent, char c)
{
    u32 node = nodes_[parent].child;
    u32 last = kNone;
    // New children are appended after the last sibling, so siblings keep the order in which they
    // were first met.
    while (node != kNone && nodes_[node].character != c) {
        last = node;
        node = nodes_[node].sibling;
    }
    if (node != kNone) return node;
    // Links are indexes rather than references, because push_back may reallocate the vector.
    node = static_cast<u32>(nodes_.size());
    VLPakTrieNode added;
    added.character = c;
    added.parent = parent;
    nodes_.push_back(added);
    if (last == kNone)
        nodes_[parent].child = node;
    else
        nodes_[last].sibling = node;
    return node;
}

void VLPakTrie::AddPayload(u32 node, VLPakPayload payload)
{
    VLPakTrieNode& target = nodes_[node];
    for (u32 i = 0; i < target.payloadCount; ++i)
        if (target.payloads[i].kind == payload.kind) return;
    target.payloads[target.payloadCount++] = payload;
}

void VLPakTrie::InsertEntry(std::string_view path, u32 record)
{
    u32 node = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
        node = Child(node, path[i]);
        // For "a\\b\\c", the nodes ending at 'a' and 'b' become directories and the node ending at
        // 'c' becomes the file.
        if (i + 1 < path.size() && path[i + 1] == '\\') AddPayload(node, {record, VL_PAK_DIRECTORY});
    }
    // An empty path adds nothing to the root.
    if (node != 0) AddPayload(node, {record, VL_PAK_FILE});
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
            // Back up a level and try the next matching sibling. Given "tex\\a" and "TEX\\b", the
            // lookup "Tex\\B" finds no 'B' under "tex\\", so it returns to 't' and takes 'T'.
            candidate = MatchingSibling(nodes_[chosen[depth]].sibling, path[depth], caseSensitive);
            continue;
        }
        chosen[depth] = candidate;
        if (depth + 1 == path.size()) {
            const VLPakTrieNode& node = nodes_[candidate];
            for (u32 i = 0; i < node.payloadCount; ++i)
                if (node.payloads[i].kind == kind) return node.payloads[i].record;
            // The whole path matched but without a payload of this kind, so the next matching
            // sibling is tried.
            candidate = MatchingSibling(node.sibling, path[depth], caseSensitive);
            continue;
        }
        ++depth;
        candidate = MatchingSibling(nodes_[candidate].child, path[depth], caseSensitive);
    }
}

u32 VLPakTrie::NextInPreOrder(u32 node, VLPakTriePath* path) const
{
    const u32 child = nodes_[node].child;
    // Descending is allowed only while the path is within the limit. A '\\' child may push it one
    // over; NextPayloadNode skips that node, and nothing below it is entered.
    if (child != kNone && path->separators <= path->maxSeparators) {
        Enter(nodes_[child].character, path);
        return child;
    }
    // The climb stops at the root, which holds no character to leave.
    for (; node != 0; node = nodes_[node].parent) {
        Leave(path);
        const u32 sibling = nodes_[node].sibling;
        if (sibling != kNone) {
            Enter(nodes_[sibling].character, path);
            return sibling;
        }
    }
    return kNone;
}

u32 VLPakTrie::FirstPayloadNode(VLPakTriePath* path) const
{
    // Only the text and the count are reset; maxSeparators is kept.
    path->text.clear();
    path->separators = 0;
    return NextPayloadNode(0, path);
}

u32 VLPakTrie::NextPayloadNode(u32 node, VLPakTriePath* path) const
{
    for (node = NextInPreOrder(node, path); node != kNone; node = NextInPreOrder(node, path))
        if (nodes_[node].payloadCount > 0 && path->separators <= path->maxSeparators) return node;
    return kNone;
}

} // namespace vlx
