#pragma once
// Turns the image a reader delivers into a texture resource: one producer per
// process, owned by the graphic manager, which sets what the next texture
// should be just before it asks the resource cache for a path.
#include <vector>
#include "vlx/IVLResourceProducer.h"
#include "vlx/IVLSpritePak.h"
#include "vlx/Singleton.h"
#include "vlx/VLTextureDesc.h"

namespace vlx {

class VLResourceTexture;

class VLResourceTextureProducer final : public IVLResourceProducer, public Singleton<VLResourceTextureProducer> {
public:
    // What the next new texture is made with. Width, height and format come
    // from the image.
    struct Settings {
        s32 alphaThreshold = 0;
        s32 hitDataMode = 0; // VLHitDataMode
        VLTextureDesc desc;
    };

    Settings& GetSettings() { return settings_; }

    // IVLResourceProducer
    // Textures are shared by path: a texture whose first user asked to keep
    // less of its pixels than the next one needs (a font scanning its glyphs,
    // a sprite saving its image) is read again, keeping the larger kind.
    bool NeedsReload(IVLResource* cached) override;
    // A texture loaded again in place keeps its own creation bytes, and its
    // hit-data request unless this load asks for a larger kind; one still on
    // the device takes only the new hit data, once the file is read whole.
    // Always managed; the size is that of the hit data.
    int Produce(const std::string& path, IVLResourceReader* reader, IVLResource** res, bool* managed,
                u32* size) override;

private:
    int ProduceSprite(const std::string& path, IVLSpritePak* pak, IVLResource** res, u32* size);
    void TakeHitDataRequest(VLResourceTexture* texture, bool isNew) const;
    int KeepMorePixels(VLResourceTexture* texture, const std::vector<u8>& pixels, u64 width, u64 height, u32 format,
                       u32* size) const;

    Settings settings_;
};

} // namespace vlx
