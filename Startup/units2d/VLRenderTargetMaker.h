#pragma once
// What a drawn unit needs of the render-target unit its RenderTarget
// attribute names: that it makes itself the graphic manager's current target.

namespace vlx {

class IVLUnitRef;

class VLRenderTargetMaker {
public:
    virtual int MakeCurrentTarget() = 0;

    // The drawing target of a unit about to draw: the render-target unit its
    // RenderTarget reference names, else the back buffer.
    static void ChooseTarget(IVLUnitRef* renderTarget);

protected:
    ~VLRenderTargetMaker() = default;
};

} // namespace vlx
