#pragma once
// The pack file format on its own, apart from any file system: the header
// check, the directory walk and the unscrambling of entry bytes. A refusal
// comes with a text that says what is wrong with the pack.
#include <climits>
#include <string>
#include <vector>
#include "VLPakEntry.h"
#include "VLPakHeader.h"

namespace vlx {

class VLPakReader {
public:
    // Smallest directory record: the six fields and an empty path's terminator.
    static constexpr u32 kMinRecordSize = 25;
    // The longest path the platform opens (its limit less the terminating
    // zero). An entry's path is relative to the project, so a longer one names
    // nothing the engine could ask for.
    static constexpr std::size_t kMaxPathLength = PATH_MAX - 1;

    // Checks the header against the size of the whole pack file.
    static bool ReadHeader(const u8* bytes, std::size_t size, u64 fileSize, VLPakHeader* out, std::string* error);
    // Walks the directory block; every record, path and data range must lie
    // inside the block and the file.
    static bool ReadDirectory(const VLPakHeader& header, const u8* block, std::size_t size, u64 fileSize,
                              std::vector<VLPakEntry>* out, std::string* error);
    // XORs bytes that start at `position` of an entry with the key; the key
    // follows the position within the entry, not within one read.
    static void Unscramble(u8* bytes, std::size_t count, u64 position, const u8 key[7]);
};

} // namespace vlx
