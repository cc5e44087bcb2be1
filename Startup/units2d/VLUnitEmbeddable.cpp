/*
 * Builds the "Embeddable" unit on Sprite: it counts its embedders, and while any are counted it
 * submits nothing for rendering itself.
 */
#include "VLUnitEmbeddable.h"
#include "units/VLUnitFactory.h"
#include "vlx/SUnitClassInfos.h"

namespace vlx {

VLUnit* VLUnitEmbeddable::Create() { return new VLUnitEmbeddable(); }

int VLUnitEmbeddable::DeclareClass(VLUnitFactory* factory)
{
    SUnitClassInfos infos;
    infos.name = "Embeddable";
    infos.description = "Embeddable sprite class";
    infos.uid = kClassUid;
    infos.createUnit = &VLUnitEmbeddable::Create;
    infos.parentIndex = factory->FindClassByName("Sprite");
    int classIndex = -1;
    if (infos.parentIndex < 0 || factory->RegisterClass(&infos, &classIndex) != 0) return -1;
    return classIndex;
}

int VLUnitEmbeddable::QueryInterface(const u64* id, void** out)
{
    if (*id == IVLUnitEmbeddable::IID && !IsClosed()) {
        *out = static_cast<IVLUnitEmbeddable*>(this);
        return 0;
    }
    return VLUnitSprite::QueryInterface(id, out);
}

int VLUnitEmbeddable::AddEmbedder()
{
    // Each AddEmbedder needs one RemoveEmbedder before the sprite renders on its own again.
    ++embedders_;
    return 0;
}

int VLUnitEmbeddable::RemoveEmbedder()
{
    // An unmatched remove at zero is ignored, so the count never goes negative.
    if (embedders_ > 0) --embedders_;
    return 0;
}

int VLUnitEmbeddable::Init()
{
    const int result = VLUnitSprite::Init();
    // Each Init starts with no embedders.
    embedders_ = 0;
    return result;
}

int VLUnitEmbeddable::SubmitForRender(bool* keepGoing, int layerIndex)
{
    // While embedded, returns 0 without touching keepGoing.
    if (embedders_ != 0) return 0;
    return VLUnitSprite::SubmitForRender(keepGoing, layerIndex);
}

} // namespace vlx
