// Feeds arbitrary bytes to the sprite-pack module as one pack file: the
// header check, the directory walk, then every packed sprite opened with each
// mask kind (pages read into textures, masks built) while the sprites opened
// before stay open, and a listing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include "VLSpritePak/VLSpritePakInterface.h"
#include "tests/support/MemoryFileSystem.h"
#include "tests/support/RecordingGraphicDevice.h"
#include "vlx/IVLDxtDecompressor.h"

namespace {

// A core that answers only the device and a decompressor whose pixels take the
// first byte as alpha.
class DecompressingCore : public vlx::IVLDxtDecompressor {
public:
    explicit DecompressingCore(vlx::IVLGraphicDevice2D* device) : device_(device) {}
    int QueryInterface(const vlx::u64* id, void** out) override
    {
        if (vlx::AnswerInterface<vlx::IVLDxtDecompressor>(id, out, this)) return 0;
        if (vlx::AnswerInterface<vlx::IVLGraphicDevice2D>(id, out, device_)) return 0;
        *out = nullptr;
        return 2;
    }
    int Decompress(const void* source, vlx::u32* dest, const vlx::s32* size, vlx::s32) override
    {
        const vlx::u32 alpha = *static_cast<const vlx::u8*>(source);
        for (vlx::s32 i = 0; i < size[0] * size[1]; ++i) dest[i] = alpha << 24 | static_cast<vlx::u32>(i);
        return 0;
    }

private:
    vlx::IVLGraphicDevice2D* device_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vlx;
    vlxtest::MemoryFileSystem files;
    files.files["p.sprvlk"] = std::string(reinterpret_cast<const char*>(data), size);
    vlxtest::RecordingGraphicDevice device;
    DecompressingCore core(&device);
    VLSpritePakInterface module(&core, nullptr);
    module.SetServices(&files, nullptr);
    module.AddPack("p.sprvlk");
    // Every sprite stays open while the next mask kind loads newer pages, as
    // sprites being drawn hold theirs; all close at the end.
    std::vector<VLReaderHandle> open;
    for (int kind : {0, 1, 2, 3}) {
        module.SetTarget(kind, 0x80);
        for (auto it = module.Directory().From(std::string()); it != module.Directory().End(); ++it) {
            VLReaderHandle handle = nullptr;
            if (module.Open(it->first, &handle) != 0) continue;
            open.push_back(handle);
        }
        for (VLReaderHandle handle : open) {
            IVLTexture* page = nullptr;
            VLRect rect;
            bool alpha = false;
            module.GetSpriteInfo(handle, &page, &rect, &alpha);
            if (page) page->GetSize();
            const u8* mask = nullptr;
            s32 pitch = 0;
            module.GetPixels(handle, &mask, &pitch);
            volatile u8 first = mask ? *mask : 0;
            (void)first;
        }
    }
    for (VLReaderHandle handle : open) module.Close(handle);
    VLFindEntry entry;
    VLSearchHandle search = module.FindFirst("*", &entry);
    if (search) {
        while (module.FindNext(search, &entry) == 0) {
        }
        module.FindClose(search);
    }
    return 0;
}
