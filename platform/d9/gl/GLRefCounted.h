#pragma once
// Reference counting shared by the GL objects: each holds the context alive.
#include "GLContext.h"

namespace d9 {

template <class Interface>
class GLRefCounted : public Interface {
public:
    explicit GLRefCounted(GLContext* context) : context_(context) { context_->AddRef(); }

    unsigned AddRef() override { return ++refs_; }
    unsigned Release() override
    {
        const unsigned left = --refs_;
        if (left == 0) {
            GLContext* context = context_;
            delete this;
            context->Release();
        }
        return left;
    }
    GLContext* Context() const { return context_; }

protected:
    ~GLRefCounted() override = default;

private:
    GLContext* context_;
    unsigned refs_ = 1;
};

} // namespace d9
