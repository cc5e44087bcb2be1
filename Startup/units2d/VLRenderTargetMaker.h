#pragma once
// What a drawn 2D unit needs of the render-target unit its RenderTarget
// attribute names: that it makes itself the graphic manager's current target.

namespace vlx {

class VLRenderTargetMaker {
public:
    virtual int MakeCurrentTarget() = 0;

protected:
    ~VLRenderTargetMaker() = default;
};

} // namespace vlx
