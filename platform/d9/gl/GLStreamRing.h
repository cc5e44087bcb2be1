#pragma once
// A GL buffer that draws from processor memory stream through: each write
// goes after the last one, unsynchronised, and a write that does not fit
// orphans the storage (the driver keeps the old one for the draws that read
// it) and starts again at the front. The buffer name never changes, so
// attribute pointers set on it stay valid.
#include <epoxy/gl.h>
#include <cstddef>

namespace d9 {

class GLBindings;

class GLStreamRing {
public:
    // target: GL_ARRAY_BUFFER or GL_ELEMENT_ARRAY_BUFFER.
    void Create(GLenum target, std::size_t capacity);
    void Destroy(GLBindings* bindings);

    // Copies size bytes in at a multiple of align; returns that offset.
    std::size_t Write(GLBindings* bindings, const void* data, std::size_t size, std::size_t align);
    GLuint Name() const { return name_; }
    std::size_t Capacity() const { return capacity_; }
    // Copies size bytes to offset of the buffer bound to target without
    // waiting for the draws queued on it: none of them may read that range.
    static void WriteUnsynchronised(GLenum target, std::size_t offset, const void* data, std::size_t size);

private:
    GLenum target_ = GL_ARRAY_BUFFER;
    GLuint name_ = 0;
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;
    bool allocated_ = false;
};

} // namespace d9
