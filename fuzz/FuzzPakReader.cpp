// Feeds arbitrary bytes to the pack reader as a whole pack file: the header
// check, the directory walk, reads of every entry through the scramble key,
// and the path trie built from the directory with lookups of every path.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include "VLPak/VLPakInterface.h"
#include "VLPak/VLPakReader.h"
#include "VLPak/VLPakTrie.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vlx;
    VLPakHeader header;
    if (!VLPakReader::ReadHeader(data, size, size, &header, nullptr)) return 0;
    std::vector<VLPakEntry> entries;
    const u8* block = data + VLPakHeader::kSize;
    if (!VLPakReader::ReadDirectory(header, block, header.directorySize, size, &entries, nullptr)) return 0;

    const u8 key[7] = {1, 2, 3, 4, 5, 6, 7};
    VLPakTrie trie;
    for (u32 i = 0; i < entries.size(); ++i) {
        const VLPakEntry& entry = entries[i];
        std::vector<u8> bytes(data + entry.dataOffset, data + entry.dataOffset + entry.dataSize);
        VLPakReader::Unscramble(bytes.data(), bytes.size(), 0, key);
        trie.InsertEntry(entry.path, i);
    }
    for (const VLPakEntry& entry : entries) {
        const std::string lower = VLPakInterface::NormalisePath(entry.path, "");
        trie.Find(lower, false, VL_PAK_FILE);
        trie.Find(entry.path, true, VL_PAK_FILE);
        VLPakInterface::MatchPattern(lower, lower);
    }
    VLPakTriePath path;
    path.maxSeparators = 2;
    for (u32 node = trie.FirstPayloadNode(&path); node != VLPakTrieNode::kNone; node = trie.NextPayloadNode(node, &path))
        VLPakInterface::MatchPattern("*\\*.?", path.text);
    return 0;
}
