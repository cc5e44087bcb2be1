/*
 * Manages a streaming GL buffer. Write appends each block after the last one at the requested
 * alignment. A block that does not fit re-specifies the buffer's storage and restarts at offset 0
 * under the same buffer name.
 */
#include "GLStreamRing.h"
#include <cstring>
#include "GLBindings.h"

namespace d9 {

void GLStreamRing::Create(GLenum target, std::size_t capacity)
{
    target_ = target;
    // Capacity is kept at 1 or more so the doubling loop in Write can always reach any size.
    capacity_ = capacity > 0 ? capacity : 1;
    used_ = 0;
    allocated_ = false;
    glGenBuffers(1, &name_);
}

void GLStreamRing::Destroy(GLBindings* bindings)
{
    // Does nothing when Create was never called. Note that name_ is not reset here.
    if (!name_) return;
    bindings->DeleteBuffer(name_);
}

std::size_t GLStreamRing::Write(GLBindings* bindings, const void* data, std::size_t size, std::size_t align)
{
    if (size == 0) return 0;
    bindings->BindBuffer(target_, name_);
    // Rounds the end of the last write up to the alignment. For example, used_ 10 with align 4
    // gives offset 12. An align of 0 would divide by zero.
    std::size_t offset = (used_ + align - 1) / align * align;
    // The first write allocates storage. A write that does not fit doubles capacity until it holds
    // size (1024 needing 3000 becomes 4096) and then orphans the storage.
    if (!allocated_ || offset + size > capacity_) {
        // A larger write than ever grows the ring for good.
        while (capacity_ < size) capacity_ *= 2;
        glBufferData(target_, GLsizeiptr(capacity_), nullptr, GL_STREAM_DRAW);
        allocated_ = true;
        offset = 0;
    }
    WriteUnsynchronised(target_, offset, data, size);
    used_ = offset + size;
    return offset;
}

void GLStreamRing::WriteUnsynchronised(GLenum target, std::size_t offset, const void* data, std::size_t size)
{
    void* at = glMapBufferRange(target, GLintptr(offset), GLsizeiptr(size),
                                GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
    // If mapping fails, the bytes are still uploaded, through glBufferSubData.
    if (at) {
        std::memcpy(at, data, size);
        glUnmapBuffer(target);
    } else {
        glBufferSubData(target, GLintptr(offset), GLsizeiptr(size), data);
    }
}

} // namespace d9
