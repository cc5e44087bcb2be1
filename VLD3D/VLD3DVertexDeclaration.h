#pragma once
#include <vector>
#include "VLD3DCounted.h"
#include "platform/d9/D9VertexDeclaration.h"
#include "vlx/IVLVertexDeclaration.h"
#include "vlx/VLVertexFormat.h"

namespace vlx {

// A vertex declaration: its own Direct3D declaration, or the standard one its format equals.
class VLD3DVertexDeclaration : public VLD3DCounted<IVLVertexDeclaration> {
public:
    VLD3DVertexDeclaration(const VLVertexFormat& format, d9::VertexDeclaration* own, int standard)
        : format_(format), own_(own), standard_(standard)
    {
    }

    const VLVertexFormat& Format() const { return format_; }
    d9::VertexDeclaration* Own() const { return own_; }
    int Standard() const { return standard_; } // -1 when the declaration is its own

    // The Direct3D elements of a format on a device with the given capability bits.
    static std::vector<d9::VertexElement> BuildElements(const VLVertexFormat& format, int caps);

private:
    ~VLD3DVertexDeclaration() override
    {
        if (own_) own_->Release();
    }
    VLVertexFormat format_;
    d9::VertexDeclaration* own_;
    int standard_;
};

} // namespace vlx
