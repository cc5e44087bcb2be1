// Searches: the matching paths of every pack in slot order, then the file
// system below. A file both in a pack and on disk is listed twice, a folder
// once per pack that holds entries below it.
#include <algorithm>
#include "VLPakInterface.h"

namespace vlx {

namespace {

// Folds only ASCII 'A' to 'Z'. The path is folded this way before MatchPattern; the pattern is
// not.
std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace

// Walks the slots from `slot` in mounting order and parks the search on the first payload node of
// the first trie that has one, with the payload index reset. search->path goes by pointer, so the
// walk can set the path text that NextPackMatch later tests. With no such slot the search is
// marked done, and later calls go to the file system below.
void VLPakInterface::PlaceSearch(VLPakSearch* search, u32 slot) const
{
    for (; slot != VLPakSearch::kPacksDone; slot = NextSlot(slot)) {
        const u32 node = slots_[slot].trie.FirstPayloadNode(&search->path);
        if (node == VLPakTrieNode::kNone) continue;
        search->slot = slot;
        search->node = node;
        search->payload = 0;
        return;
    }
    search->slot = VLPakSearch::kPacksDone;
}

// Each turn tests the payload under the cursor, then moves the cursor on before returning, so the
// next call starts after the reported entry. It moves to the node's next payload, else to the
// trie's next payload node, else to a later slot. Payloads that do not match just loop.
bool VLPakInterface::NextPackMatch(VLPakSearch* search, VLFindEntry* out)
{
    while (search->slot != VLPakSearch::kPacksDone) {
        const VLPakSlot& slot = slots_[search->slot];
        const VLPakTrieNode& node = slot.trie.Node(search->node);
        const VLPakPayload payload = node.payloads[search->payload];
        const std::string& path = search->path.text;
        const bool match = MatchPattern(search->pattern, Lower(path));
        if (match) {
            const std::size_t slash = path.rfind('\\');
            out->name = slash == std::string::npos ? path : path.substr(slash + 1);
            // Pack entries are reported read-only; a folder payload also carries the directory bit
            // and size 0.
            out->attributes = payload.kind == VL_PAK_FILE ? VL_FILE_READONLY : VL_FILE_READONLY | VL_FILE_DIRECTORY;
            out->size = payload.kind == VL_PAK_FILE ? slot.pack->Entries()[payload.record].dataSize : 0;
        }
        if (search->payload + 1 < node.payloadCount) {
            ++search->payload;
        } else {
            const u32 next = slot.trie.NextPayloadNode(search->node, &search->path);
            if (next != VLPakTrieNode::kNone) {
                search->node = next;
                search->payload = 0;
            } else {
                PlaceSearch(search, NextSlot(search->slot));
            }
        }
        if (match) return true;
    }
    return false;
}

// A trailing '.' is dropped and a final "*.*" becomes "*", so "maps\\*.*" searches as "maps\\*".
// The trimmed text goes below as it is; the normalised one is matched in packs.
VLSearchHandle VLPakInterface::FindFirst(const std::string& pattern, VLFindEntry* out)
{
    if (!out) return nullptr;
    std::string passed = pattern;
    if (!passed.empty() && passed.back() == '.') passed.pop_back();
    if (passed.size() >= 3 && passed.compare(passed.size() - 3, 3, "*.*") == 0) passed.resize(passed.size() - 2);
    auto* search = new VLPakSearch;
    search->passedPattern = passed;
    search->pattern = NormalisePath(passed, root_);
    // A separator of a path is matched by a separator or a '?' of the pattern.
    search->path.maxSeparators = static_cast<std::size_t>(
        std::count_if(search->pattern.begin(), search->pattern.end(), [](char c) { return c == '\\' || c == '?'; }));
    // Registered before the first step, so RemoveSlot can move the search if its slot goes. A
    // search with no first match is closed again and null is returned.
    searches_.push_back(search);
    PlaceSearch(search, order_.empty() ? VLPakSearch::kPacksDone : order_.front());
    if (FindNext(search, out) != VL_OK) {
        FindClose(search);
        return nullptr;
    }
    return search;
}

// Pack matches come first. After them, the first call below uses FindFirst, which fills `out`
// itself, and later calls use FindNext.
int VLPakInterface::FindNext(VLSearchHandle handle, VLFindEntry* out)
{
    auto* search = static_cast<VLPakSearch*>(handle);
    if (!search) return VL_NOTFOUND;
    if (!out) return VL_BADARGUMENT;
    if (NextPackMatch(search, out)) return VL_OK;
    if (!below_) return VL_FAILED;
    if (!search->belowStarted) {
        search->belowStarted = true;
        search->below = below_->FindFirst(search->passedPattern, out);
        return search->below ? VL_OK : VL_FAILED;
    }
    return search->below ? below_->FindNext(search->below, out) : VL_FAILED;
}

int VLPakInterface::FindClose(VLSearchHandle handle)
{
    auto* search = static_cast<VLPakSearch*>(handle);
    if (!search) return VL_BADARGUMENT;
    if (search->below && below_) below_->FindClose(search->below);
    // Removed before deletion, so RemoveSlot never moves a freed search.
    searches_.erase(std::remove(searches_.begin(), searches_.end(), search), searches_.end());
    delete search;
    return VL_OK;
}

} // namespace vlx
