// Video-card identification and video memory.
#include <cstdio>
#include "VLD3D.h"
#include "VLD3DDeviceLock.h"
#include "platform/os/OsRegistry.h"

namespace vlx {

namespace {

// One table row: a device id and the level it maps to.
struct Model {
    u16 device;
    u8 level;
};

const Model kAtiModels[] = {
    {0x5144, 1},  {0x5157, 0},  {0x5159, 2},  {0x5144, 3},  {0x5157, 4},  {0x514C, 5},  {0x4242, 5},  {0x4966, 6},
    {0x496E, 6},  {0x5960, 7},  {0x5961, 7},  {0x5940, 7},  {0x5941, 7},  {0x4144, 8},  {0x4164, 8},  {0x4E45, 9},
    {0x4E65, 9},  {0x4153, 10}, {0x4173, 10}, {0x4150, 11}, {0x4152, 11}, {0x4170, 11}, {0x4172, 11}, {0x4E64, 12},
    {0x4E44, 12}, {0x4E48, 13}, {0x4148, 13}, {0x4E49, 13}, {0x4168, 13}, {0x4E68, 13}, {0x4E69, 13}, {0x4E4A, 14},
    {0x4E6A, 14}, {0x5B62, 15}, {0x5B72, 15}, {0x4A54, 16}, {0x4A74, 16}, {0x4A4A, 17}, {0x4A4B, 17}, {0x4A50, 17},
    {0x4A70, 17}, {0x4A6A, 17}, {0x4A6B, 17}, {0x554E, 18}, {0x556E, 18}, {0x554D, 19}, {0x556D, 19}, {0x5D4D, 20},
    {0x5D52, 20}, {0x4B49, 20}, {0x4B4B, 20}, {0x4B4C, 20}, {0x5D6D, 20}, {0x5D72, 20}, {0x4B69, 20}, {0x4B6B, 20},
    {0x4B6C, 20}, {0x7146, 21}, {0x7142, 21}, {0x7162, 21}, {0x7166, 21}, {0x7109, 22}, {0x7129, 22}};

const Model kNvidiaModels[] = {
    {0x0110, 23},  {0x0111, 24},  {0x0113, 25},  {0x01A0, 26},  {0x0170, 27},  {0x0171, 28},  {0x0172, 29},
    {0x0173, 30},  {0x0178, 31},  {0x017A, 32},  {0x0181, 33},  {0x0182, 34},  {0x0185, 35},  {0x0188, 36},
    {0x018A, 37},  {0x018B, 38},  {0x01F0, 39},  {0x0200, 40},  {0x0201, 41},  {0x0202, 42},  {0x0203, 43},
    {0x0250, 44},  {0x0251, 45},  {0x0253, 46},  {0x0258, 47},  {0x0259, 48},  {0x025B, 49},  {0x0280, 50},
    {0x0281, 51},  {0x0282, 52},  {0x0288, 53},  {0x0289, 54},  {0x0301, 55},  {0x0302, 56},  {0x0308, 57},
    {0x0309, 58},  {0x0311, 59},  {0x0312, 60},  {0x0314, 61},  {0x0321, 62},  {0x0322, 63},  {0x0323, 64},
    {0x0326, 65},  {0x0327, 66},  {0x032A, 67},  {0x032B, 68},  {0x0330, 69},  {0x0331, 70},  {0x0332, 71},
    {0x0333, 72},  {0x0334, 73},  {0x0338, 74},  {0x033F, 75},  {0x0341, 76},  {0x0342, 77},  {0x0343, 78},
    {0x0344, 79},  {0x034E, 80},  {0x0040, 81},  {0x0041, 82},  {0x0042, 83},  {0x0043, 84},  {0x0045, 85},
    {0x0047, 86},  {0x0048, 87},  {0x004E, 88},  {0x00C0, 86},  {0x00C1, 82},  {0x00C2, 83},  {0x00C3, 87},
    {0x00CD, 89},  {0x00CE, 90},  {0x0140, 91},  {0x0141, 92},  {0x0142, 93},  {0x0143, 94},  {0x0145, 95},
    {0x0147, 96},  {0x014A, 97},  {0x014D, 98},  {0x014E, 99},  {0x014F, 100}, {0x0160, 101}, {0x0161, 102},
    {0x0162, 103}, {0x0163, 104}, {0x0165, 105}, {0x0221, 100}, {0x0090, 106}, {0x0091, 106}, {0x0092, 107},
    {0x009D, 108}, {0x0290, 109}, {0x0291, 110}, {0x029D, 111}, {0x029E, 112}, {0x01D1, 113}, {0x01DE, 114},
    {0x01DF, 115}, {0x0391, 116}, {0x0392, 117}, {0x0211, 82},  {0x0212, 83},  {0x0215, 85},  {0x0218, 87},
    {0x0240, 118}, {0x0241, 119}, {0x0242, 120}, {0x00F1, 91},  {0x00F2, 92},  {0x00F3, 100}, {0x00F4, 93},
    {0x00F5, 121}, {0x00F6, 86},  {0x00F8, 122}, {0x00F9, 123}, {0x00FA, 124}, {0x00FB, 125}, {0x00FC, 126},
    {0x00FD, 127}, {0x00FE, 128}};

// Scans in order, so the first row with the device id wins; an id not listed gets 129, the level
// IdentifyVideoCard gives every other vendor.
template <std::size_t N>
s32 LookUp(const Model (&table)[N], u32 device)
{
    for (const Model& m : table)
        if (m.device == device) return m.level;
    return 129;
}

// Registry key under which the card's identity and memory size are kept between runs.
const char* const kCacheKey = "SOFTWARE\\Velmora\\";

} // namespace

int VLD3D::IdentifyVideoCard(int adapter, VLVideoCardInfo* record)
{
    d9::AdapterIdentifier id;
    d3d_->GetAdapterIdentifier(unsigned(adapter), &id);
    record->family = VL_CARD_OTHER;
    record->level = 129;
    record->description = id.description;
    // Only the two vendors with model tables get a level from them; the others get a family and
    // keep level 129.
    switch (id.vendorId) {
    case 0x1002:
        record->family = VL_CARD_ATI;
        record->level = LookUp(kAtiModels, id.deviceId);
        break;
    case 0x10DE:
        record->family = VL_CARD_NVIDIA;
        record->level = LookUp(kNvidiaModels, id.deviceId);
        break;
    case 0x8086: record->family = VL_CARD_INTEL; break;
    case 0x1039: record->family = VL_CARD_SIS; break;
    case 0x102B: record->family = VL_CARD_MATROX; break;
    case 0x5333: record->family = VL_CARD_S3; break;
    default: break;
    }
    // The cache counts only when all four stored values match this adapter; the loop stops at the
    // first mismatch or missing value.
    const u32 identity[4] = {id.vendorId, id.deviceId, id.subSysId, id.revision};
    const char* const names[4] = {"Vendor", "Device", "SubSystem", "Revision"};
    bool cached = true;
    for (int i = 0; i < 4 && cached; ++i) {
        u32 value = 0;
        cached = vlos::RegQueryDword(kCacheKey, names[i], &value) && value == identity[i];
    }
    u32 memory = 0;
    // A cached memory size of 0 is treated as absent and read again.
    if (cached && vlos::RegQueryDword(kCacheKey, "MemorySize", &memory) && memory != 0) {
        record->memorySize = s32(memory);
        return 0;
    }
    std::string text;
    int megabytes = 0;
    // The memory text's leading integer is taken as megabytes, so "256 MB" gives 256; a failed
    // query or text with no leading number gives 0.
    if (!d9::Failed(d3d_->GetDisplayMemoryText(unsigned(adapter), &text)) && std::sscanf(text.c_str(), "%d", &megabytes) != 1)
        megabytes = 0;
    record->memorySize = megabytes;
    // Identity and size are written even when the size is 0, which the next run then reads again.
    for (int i = 0; i < 4; ++i) vlos::RegSetDword(kCacheKey, names[i], identity[i]);
    vlos::RegSetDword(kCacheKey, "MemorySize", u32(megabytes));
    return 0;
}

int VLD3D::GetVideoMemory(VLVideoMemory* out)
{
    if (!out || !device_) return 1;
    VLD3DDeviceLock guard(lock_);
    d9::AdapterMemory memory;
    d3d_->GetAdapterMemory(directDrawAdapter_, &memory);
    out->localTotal = memory.localTotal;
    out->localFree = memory.localFree;
    out->nonLocalTotal = memory.nonLocalTotal;
    out->nonLocalFree = memory.nonLocalFree;
    // Above OS major version 5 the free figures come from the device's available texture memory
    // instead. With a non-local total of 256 and 768 available, local free becomes 512; available
    // below the non-local total sets local free to 0 and non-local free to the available amount.
    if (osMajor_ > 5) {
        const u32 available = device_->GetAvailableTextureMem();
        if (available < out->nonLocalTotal) {
            out->localFree = 0;
            out->nonLocalFree = available;
        } else {
            out->localFree = available - out->nonLocalTotal;
        }
    }
    return 0;
}

int VLD3D::EnsureVideoMemory(u32 bytes)
{
    // Bounded by the number of resources the host can free; a guard against a
    // resource manager that keeps reporting success.
    for (int round = 0; round < 100000; ++round) {
        VLVideoMemory memory;
        if (GetVideoMemory(&memory) != 0) return 0;
        // Returns 1 only when the request is at least the whole of local memory; every other exit
        // returns 0, including when memory can't be read or nothing is left to free.
        if (bytes >= memory.localTotal) return 1;
        // With no limit, room is the free local memory; otherwise it is the limit in megabytes
        // less what is in use. For a limit of 128, a total of 256 MiB and 200 MiB free, 56 MiB are
        // used and room is 72 MiB.
        const s64 room = settings_.memoryLimit == 0
                             ? s64(memory.localFree)
                             : s64(settings_.memoryLimit) * 1048576 - (s64(memory.localTotal) - s64(memory.localFree));
        // The request must fit with 8 MiB to spare, under 64 MiB in the example above; otherwise
        // the least recently used texture is freed and the check repeats.
        if (s64(bytes) + 8388608 < room) return 0;
        if (!host_->FreeLeastRecentlyUsedTexture()) return 0;
    }
    return 0;
}

} // namespace vlx
