#pragma once
#include "IVLUnitSprite.h"
#include "VLIds.h"

namespace vlx {

class IVLResourceTexture;

// A sprite whose own texture may be put on other geometry: while anything
// uses it as a texture (an embedder) the sprite is not drawn by itself.
class IVLUnitEmbeddable : public virtual IVLUnitSprite {
public:
    static constexpr u64 IID = VLID_IVLUnitEmbeddable;

    virtual int AddEmbedder() = 0;
    virtual int RemoveEmbedder() = 0;
    // The sprite's external texture, the one embedders draw with; null without one.
    virtual IVLResourceTexture* GetTexture() = 0;

protected:
    ~IVLUnitEmbeddable() = default;
};

} // namespace vlx
