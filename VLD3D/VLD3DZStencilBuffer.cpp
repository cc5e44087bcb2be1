/*
 * Reference-counted depth-stencil buffer holding one backend surface reference: the last Release
 * takes it out of the device's pool unless Detach ran first, and SetSurface releases the old
 * surface before storing the new.
 */
#include "VLD3DZStencilBuffer.h"
#include "VLD3D.h"

namespace vlx {

VLD3DZStencilBuffer::~VLD3DZStencilBuffer() { ReleaseSurface(); }

int VLD3DZStencilBuffer::QueryInterface(const u64*, void** out)
{
    if (out) *out = nullptr;
    return VL_NOINTERFACE;
}

int VLD3DZStencilBuffer::Release()
{
    const int left = --refs_;
    if (left == 0) {
        if (pooled_ && VLD3D::Instance()) VLD3D::Instance()->RemoveZStencilBuffer(this);
        delete this;
    }
    return left;
}

void VLD3DZStencilBuffer::ReleaseSurface()
{
    if (surface_) surface_->Release();
    surface_ = nullptr;
}

void VLD3DZStencilBuffer::SetSurface(d9::Surface* surface)
{
    ReleaseSurface();
    surface_ = surface;
}

} // namespace vlx
