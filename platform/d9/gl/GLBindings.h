#pragma once
// What is bound in the context, as far as the stand-in binds it: every bind
// of textures, samplers, programs, buffers and vertex attributes in the
// process goes through here, so that a draw sends GL only what changed.
// GL unbinds what it deletes: buffers, textures, samplers and framebuffers are
// deleted through here (Delete*), and a program deleted elsewhere must be
// reported (ForgetProgram).
#include <epoxy/gl.h>
#include <cstddef>

namespace d9 {

class GLBindings {
public:
    static constexpr unsigned kUnits = 8;

    void BindTexture(unsigned unit, GLuint texture);
    // Binds on whatever unit is active, for uploads; draws rebind as needed.
    void BindTextureForUpdate(GLuint texture);
    void BindSampler(unsigned unit, GLuint sampler);
    void UseProgram(GLuint program);
    // GL_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER (part of the one vertex array) or GL_UNIFORM_BUFFER.
    void BindBuffer(GLenum target, GLuint buffer);
    void BindUniformBlock(unsigned binding, GLuint buffer);
    // GL_FRAMEBUFFER, GL_DRAW_FRAMEBUFFER or GL_READ_FRAMEBUFFER; only the draw binding is remembered.
    void BindFramebuffer(GLenum target, GLuint framebuffer);

    // The attribute pointers last set: owner is the declaration they came from.
    bool SameVertexInput(const void* owner, GLuint buffer, std::size_t offset, unsigned stride) const;
    void SetVertexInput(const void* owner, GLuint buffer, std::size_t offset, unsigned stride);

    // Each deletes the objects, forgets them and sets their names to 0.
    void DeleteBuffer(GLuint& buffer);
    void DeleteTexture(GLuint& texture);
    void DeleteSamplers(GLsizei count, GLuint* samplers);
    void DeleteFramebuffer(GLuint& framebuffer);

    void ForgetProgram(GLuint program);
    void ForgetVertexInput(const void* owner);

private:
    void ForgetTexture(GLuint texture);
    void ForgetSampler(GLuint sampler);
    void ForgetBuffer(GLuint buffer);
    void ForgetFramebuffer(GLuint framebuffer);
    void ActiveUnit(unsigned unit);

    unsigned activeUnit_ = 0;
    GLuint textures_[kUnits] = {};
    GLuint samplers_[kUnits] = {};
    GLuint program_ = 0;
    GLuint arrayBuffer_ = 0;
    GLuint elementBuffer_ = 0;
    GLuint uniformBuffer_ = 0;
    GLuint uniformBlocks_[2] = {};
    GLuint drawFramebuffer_ = 0;
    const void* inputOwner_ = nullptr;
    GLuint inputBuffer_ = 0;
    std::size_t inputOffset_ = 0;
    unsigned inputStride_ = 0;
};

} // namespace d9
