#pragma once
#include "../D9VertexDeclaration.h"
#include "GLRefCounted.h"

namespace d9 {

// The element list; attribute pointers are set from it at draw time.
class GLVertexDeclaration : public GLRefCounted<VertexDeclaration> {
public:
    GLVertexDeclaration(GLContext* context, std::vector<VertexElement> elements)
        : GLRefCounted(context), elements_(std::move(elements))
    {
    }
    const std::vector<VertexElement>& Elements() const override { return elements_; }

private:
    ~GLVertexDeclaration() override { Context()->Bindings().ForgetVertexInput(this); }
    std::vector<VertexElement> elements_;
};

} // namespace d9
