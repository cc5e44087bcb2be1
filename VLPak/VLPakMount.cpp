// Slots, mounting and the IVLPakFile face of the module object.
#include <cstring>
#include "VLPakInterface.h"
#include "VLPakReader.h"
#include "vlx/IVLSerialize.h"

namespace vlx {

// Returns the slot index, placed last in mounting order. Unused slots left by RemoveSlot are
// reused, lowest index first; when none is free, a slot is appended.
u32 VLPakInterface::AddSlot(bool caseSensitive, bool onRequest)
{
    // Every slot in use (the packs folder at start-up): no free one to look for.
    u32 index = order_.size() == slots_.size() ? static_cast<u32>(slots_.size()) : 0;
    while (index < slots_.size() && slots_[index].used) ++index;
    if (index == slots_.size()) slots_.emplace_back();
    VLPakSlot& slot = slots_[index];
    slot.used = true;
    slot.caseSensitive = caseSensitive;
    slot.mountedOnRequest = onRequest;
    // place is the slot's position in order_; RemoveSlot keeps the two in step.
    slot.place = order_.size();
    order_.push_back(index);
    return index;
}

// The next slot is taken before order_ changes, since NextSlot reads this slot's place. Later
// slots move one place forward: with order_ {2, 0, 1}, removing slot 0 leaves {2, 1}, and slot 1's
// place becomes 1. The slot itself stays in slots_, reset, so other indexes and Mount handles keep
// their meaning. Open handles keep the pack record alive through their own shared pointer.
void VLPakInterface::RemoveSlot(u32 index)
{
    // Searches standing in this slot go on with the next one.
    const u32 next = NextSlot(index);
    for (VLPakSearch* search : searches_)
        if (search->slot == index) PlaceSearch(search, next);
    const std::size_t place = slots_[index].place;
    order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(place));
    for (std::size_t i = place; i < order_.size(); ++i) slots_[order_[i]].place = i;
    slots_[index] = VLPakSlot();
}

// An unused or unknown slot has no successor, which also ends a search.
u32 VLPakInterface::NextSlot(u32 slot) const
{
    if (slot >= slots_.size() || !slots_[slot].used) return VLPakSearch::kPacksDone;
    const std::size_t next = slots_[slot].place + 1;
    return next < order_.size() ? order_[next] : VLPakSearch::kPacksDone;
}

// Reads the 16-byte header, then the directory straight after it from the same file position. The
// header is checked against the file size even when fewer bytes came back, and the directory must
// read in full before it is parsed.
bool VLPakInterface::ReadPackDirectory(VLFileHandle file, VLPakHeader* header, std::vector<VLPakEntry>* entries,
                                       std::string* why) const
{
    u32 fileSize = 0;
    u8 bytes[VLPakHeader::kSize];
    u32 got = 0;
    if (below_->GetSize(file, &fileSize) != VL_OK || below_->Read(file, bytes, sizeof bytes, &got) != VL_OK) {
        *why = "the file does not read";
        return false;
    }
    if (!VLPakReader::ReadHeader(bytes, got, fileSize, header, why)) return false;
    std::vector<u8> block(header->directorySize);
    if (below_->Read(file, block.data(), header->directorySize, &got) != VL_OK || got != header->directorySize) {
        *why = "the directory does not read";
        return false;
    }
    return VLPakReader::ReadDirectory(*header, block.data(), block.size(), fileSize, entries, why);
}

bool VLPakInterface::MountPack(u32 slotIndex, const std::string& path, std::string* why)
{
    VLFileHandle file = nullptr;
    if (!below_ || below_->Open(path, VL_FILE_READ, &file) != VL_OK || !file) {
        *why = "the file does not open";
        return false;
    }
    VLPakHeader header;
    std::vector<VLPakEntry> entries;
    const bool ok = ReadPackDirectory(file, &header, &entries, why);
    // Handles on the entries open the file again for themselves.
    below_->Close(file);
    if (!ok) return false;
    VLPakSlot& slot = slots_[slotIndex];
    // The record takes the entries. The trie maps each path to its index among them, which
    // FindFile and searches resolve through Entries().
    slot.pack = std::make_shared<VLPakRecord>(below_, path, header.Scrambled(), std::move(entries));
    const std::vector<VLPakEntry>& stored = slot.pack->Entries();
    for (u32 i = 0; i < stored.size(); ++i) slot.trie.InsertEntry(stored[i].path, i);
    return true;
}

void VLPakInterface::MountAllPacks()
{
    // Earlier mounts are dropped first, so a second call mounts the folder afresh.
    UnmountAll();
    if (!below_) return;
    std::string folder;
    if (serialize_) serialize_->GetMainDirectory(&folder);
    folder += "paks\\";
    VLFindEntry found;
    // Lists "*.vlk" in the main directory's paks folder through the file system below. These slots
    // are case-insensitive and cannot be unmounted by handle.
    VLSearchHandle search = below_->FindFirst(folder + "*.vlk", &found);
    if (!search) return;
    do {
        // A pack that does not mount keeps its empty slot, which finds nothing.
        const std::string path = folder + found.name;
        std::string why;
        if (!MountPack(AddSlot(false, false), path, &why)) Log("Unable to mount " + path + ": " + why);
        // Thousands of packs take a while: a program asked to quit stops mounting.
    } while ((!quit_ || !quit_->IsQuitPending()) && below_->FindNext(search, &found) == VL_OK);
    below_->FindClose(search);
}

void VLPakInterface::UnmountAll()
{
    while (!order_.empty()) RemoveSlot(order_.back());
    slots_.clear();
}

// The first slot in mounting order whose trie holds the normalised path as a file wins, so the
// packs folder shadows packs mounted later on request. Folder payloads never match. The returned
// pointers point into slots_ and the record's entries, so they hold only until the slots change.
VLPakInterface::Found VLPakInterface::FindFile(const std::string& path) const
{
    Found found;
    if (order_.empty()) return found;
    const std::string wanted = NormalisePath(path, root_);
    for (u32 index : order_) {
        const VLPakSlot& slot = slots_[index];
        if (!slot.pack) continue;
        const u32 record = slot.trie.Find(wanted, slot.caseSensitive, VL_PAK_FILE);
        if (record == VLPakTrieNode::kNone) continue;
        found.slot = &slot;
        found.entry = &slot.pack->Entries()[record];
        return found;
    }
    return found;
}

// ---------------------------------------------------------------- IVLPakFile

bool VLPakInterface::PackHolds(const std::string& path) { return FindFile(path).entry != nullptr; }

int VLPakInterface::GetEntryOffset(const std::string& path, u32* out)
{
    if (!out) return VL_BADARGUMENT;
    const Found found = FindFile(path);
    if (!found.entry) {
        *out = 0xFFFFFFFFu;
        return VL_NOTFOUND;
    }
    if (!PackStillMounted(found, path)) {
        *out = 0xFFFFFFFFu;
        return VL_E_OPENREAD;
    }
    *out = found.entry->dataOffset;
    return VL_OK;
}

int VLPakInterface::GetPackPath(const std::string& path, std::string* out)
{
    if (!out) return VL_BADARGUMENT;
    const Found found = FindFile(path);
    if (!found.entry) return VL_NOTFOUND;
    *out = found.slot->pack->Path();
    return VL_OK;
}

int VLPakInterface::GetEntryInfo(const std::string& path, VLPakEntryInfo* out)
{
    if (!out) return VL_BADARGUMENT;
    const Found found = FindFile(path);
    if (!found.entry) return VL_NOTFOUND;
    if (!PackStillMounted(found, path)) return VL_E_OPENREAD;
    out->packPath = found.slot->pack->Path();
    out->offset = found.entry->dataOffset;
    out->size = found.entry->dataSize;
    out->scrambled = found.slot->pack->Scrambled();
    // The key copied is the one SetScrambleKey last set, and all seven bytes are copied even when
    // the pack is not scrambled.
    std::memcpy(out->key, key_, sizeof out->key);
    return VL_OK;
}

int VLPakInterface::SetScrambleKey(const char key[7])
{
    if (!key) return VL_BADARGUMENT;
    // Exactly seven bytes are copied; no terminator is looked for.
    std::memcpy(key_, key, sizeof key_);
    return VL_OK;
}

int VLPakInterface::Mount(const std::string& packPath)
{
    // Request mounts are case-sensitive and go last in search order. The handle is the slot index
    // plus one, so 0 means failure, and the failed slot is removed again.
    const u32 slot = AddSlot(true, true);
    // Item packs are mounted around every load of their pictures: a refusal
    // here would be told again and again, and an absent pack is no fault.
    std::string why;
    if (MountPack(slot, packPath, &why)) return static_cast<int>(slot) + 1;
    RemoveSlot(slot);
    return 0;
}

int VLPakInterface::Unmount(int handle)
{
    // Only what Mount handed out: the packs folder's slots belong to the project.
    if (handle < 1 || static_cast<u32>(handle) > slots_.size()) return VL_NOTFOUND;
    const u32 index = static_cast<u32>(handle) - 1;
    if (!slots_[index].used || !slots_[index].mountedOnRequest) return VL_NOTFOUND;
    RemoveSlot(index);
    return VL_OK;
}

} // namespace vlx
