/*
 * Caches the binding state of the one GL context, so that each Bind or Use call reaches GL only
 * when the name differs from the one last recorded. Every bind must go through these methods, or
 * the cache would skip a call GL still needs. The Delete methods delete the object and then clear
 * every cached slot that holds its name. GL reuses deleted names, so a stale slot would make a
 * later bind of the new object look done. Vertex input is kept as owner, buffer, offset and
 * stride, so a draw can skip setting the attribute pointers again.
 */
#include "GLBindings.h"
#include <initializer_list>

namespace d9 {

// Texture binds act on the active unit, so BindTexture calls this first; glActiveTexture is sent
// only when the unit changes.
void GLBindings::ActiveUnit(unsigned unit)
{
    if (unit == activeUnit_) return;
    glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    activeUnit_ = unit;
}

void GLBindings::BindTexture(unsigned unit, GLuint texture)
{
    // The check comes before ActiveUnit, so a texture already bound on its unit changes neither
    // the unit nor the active unit.
    if (textures_[unit] == texture) return;
    ActiveUnit(unit);
    glBindTexture(GL_TEXTURE_2D, texture);
    textures_[unit] = texture;
}

// The upload's texture is recorded as bound on the active unit, which replaces what that unit held
// for drawing; the cache knows this, so the next draw's BindTexture on that unit does rebind.
void GLBindings::BindTextureForUpdate(GLuint texture) { BindTexture(activeUnit_, texture); }

void GLBindings::BindSampler(unsigned unit, GLuint sampler)
{
    if (samplers_[unit] == sampler) return;
    // A sampler binds by unit number directly, so it needs no active unit.
    glBindSampler(unit, sampler);
    samplers_[unit] = sampler;
}

void GLBindings::UseProgram(GLuint program)
{
    if (program_ == program) return;
    glUseProgram(program);
    program_ = program;
}

void GLBindings::BindBuffer(GLenum target, GLuint buffer)
{
    // Targets other than these three get no slot, so they always reach GL and nothing is
    // remembered for them.
    GLuint* slot = target == GL_ARRAY_BUFFER           ? &arrayBuffer_
                   : target == GL_ELEMENT_ARRAY_BUFFER ? &elementBuffer_
                   : target == GL_UNIFORM_BUFFER       ? &uniformBuffer_
                                                       : nullptr;
    if (slot && *slot == buffer) return;
    glBindBuffer(target, buffer);
    if (slot) *slot = buffer;
}

void GLBindings::BindUniformBlock(unsigned binding, GLuint buffer)
{
    // Only bindings 0 and 1 are cached; any higher binding always reaches GL and leaves
    // uniformBlocks_ untouched.
    if (binding < 2 && uniformBlocks_[binding] == buffer) return;
    glBindBufferBase(GL_UNIFORM_BUFFER, binding, buffer);
    // Binding an indexed point binds the generic point too.
    uniformBuffer_ = buffer;
    if (binding < 2) uniformBlocks_[binding] = buffer;
}

void GLBindings::BindFramebuffer(GLenum target, GLuint framebuffer)
{
    // Only draw binds are skipped. GL_FRAMEBUFFER also changes the read binding, which is not
    // tracked, so it always reaches GL and is then recorded as the draw binding.
    if (target == GL_DRAW_FRAMEBUFFER && drawFramebuffer_ == framebuffer) return;
    glBindFramebuffer(target, framebuffer);
    if (target != GL_READ_FRAMEBUFFER) drawFramebuffer_ = framebuffer;
}

bool GLBindings::SameVertexInput(const void* owner, GLuint buffer, std::size_t offset, unsigned stride) const
{
    // A null owner never matches, so a cleared or forgotten input always sets its pointers again.
    return owner && inputOwner_ == owner && inputBuffer_ == buffer && inputOffset_ == offset && inputStride_ == stride;
}

void GLBindings::SetVertexInput(const void* owner, GLuint buffer, std::size_t offset, unsigned stride)
{
    // Callers record here only after setting the attribute pointers themselves.
    inputOwner_ = owner;
    inputBuffer_ = buffer;
    inputOffset_ = offset;
    inputStride_ = stride;
}

void GLBindings::DeleteBuffer(GLuint& buffer)
{
    // The name is forgotten before it is zeroed, because ForgetBuffer needs the old value to find
    // its slots.
    glDeleteBuffers(1, &buffer);
    ForgetBuffer(buffer);
    buffer = 0;
}

void GLBindings::DeleteTexture(GLuint& texture)
{
    glDeleteTextures(1, &texture);
    ForgetTexture(texture);
    texture = 0;
}

void GLBindings::DeleteSamplers(GLsizei count, GLuint* samplers)
{
    glDeleteSamplers(count, samplers);
    // Each sampler is forgotten with its own name before that name is set to 0.
    for (GLsizei i = 0; i < count; ++i) {
        ForgetSampler(samplers[i]);
        samplers[i] = 0;
    }
}

void GLBindings::DeleteFramebuffer(GLuint& framebuffer)
{
    glDeleteFramebuffers(1, &framebuffer);
    ForgetFramebuffer(framebuffer);
    framebuffer = 0;
}

void GLBindings::ForgetTexture(GLuint texture)
{
    for (GLuint& bound : textures_)
        if (bound == texture) bound = 0;
}

void GLBindings::ForgetSampler(GLuint sampler)
{
    for (GLuint& bound : samplers_)
        if (bound == sampler) bound = 0;
}

void GLBindings::ForgetProgram(GLuint program)
{
    // A program in use is only flagged by glDeleteProgram; leaving it frees it.
    if (program_ == program) {
        glUseProgram(0);
        program_ = 0;
    }
}

// A buffer may sit in several slots at once; for example BindUniformBlock sets both the generic
// slot and an indexed one.
void GLBindings::ForgetBuffer(GLuint buffer)
{
    for (GLuint* bound : {&arrayBuffer_, &elementBuffer_, &uniformBuffer_, &uniformBlocks_[0], &uniformBlocks_[1]})
        if (*bound == buffer) *bound = 0;
    // The vertex array lets go of a deleted buffer's attributes.
    if (inputBuffer_ == buffer) inputOwner_ = nullptr;
}

void GLBindings::ForgetFramebuffer(GLuint framebuffer)
{
    if (drawFramebuffer_ == framebuffer) drawFramebuffer_ = 0;
}

// Clears the record only when it came from this owner, so a later object at the same address
// cannot match a stale entry.
void GLBindings::ForgetVertexInput(const void* owner)
{
    if (inputOwner_ == owner) inputOwner_ = nullptr;
}

} // namespace d9
