#pragma once
// A vertex or pixel shader: one compiled GL shader stage of our container.
#include "../D9PixelShader.h"
#include "../D9VertexShader.h"
#include "GLRefCounted.h"

namespace d9 {

template <class Interface>
class GLShader : public GLRefCounted<Interface> {
public:
    GLShader(GLContext* context, GLuint name) : GLRefCounted<Interface>(context), name_(name) {}
    GLuint Name() const { return name_; }

private:
    ~GLShader() override { this->Context()->ForgetShader(name_); }
    GLuint name_;
};

typedef GLShader<VertexShader> GLVertexShader;
typedef GLShader<PixelShader> GLPixelShader;

} // namespace d9
