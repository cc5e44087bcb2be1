#pragma once
// Vertex and index buffers: a processor copy that Lock hands out, and, outside
// system memory, a GL buffer that Unlock updates.
#include <cstring>
#include <vector>
#include "../D9IndexBuffer.h"
#include "../D9VertexBuffer.h"
#include "GLRefCounted.h"
#include "GLStreamRing.h"

namespace d9 {

template <class Interface>
class GLBuffer : public GLRefCounted<Interface> {
public:
    static HRESULT Create(GLContext* context, GLenum target, unsigned length, Pool pool, GLBuffer** out)
    {
        *out = nullptr;
        if (length == 0) return D3DERR_INVALIDCALL;
        const bool video = pool != POOL_SYSTEMMEM;
        if (video && !context->Reserve(length)) return D3DERR_OUTOFVIDEOMEMORY;
        GLBuffer* b = new GLBuffer(context);
        b->target_ = target;
        b->data_.assign(length, 0);
        if (video) {
            b->bytes_ = length;
            glGenBuffers(1, &b->name_);
            context->Bindings().BindBuffer(target, b->name_);
            glBufferData(target, GLsizeiptr(length), nullptr, GL_STATIC_DRAW);
        }
        *out = b;
        return D3D_OK;
    }

    HRESULT Lock(unsigned offset, unsigned size, void** out, DWORD flags) override
    {
        if (!out || locked_ || offset > data_.size()) return D3DERR_INVALIDCALL;
        if (size == 0) size = unsigned(data_.size()) - offset;
        if (size > data_.size() - offset) return D3DERR_INVALIDCALL;
        locked_ = true;
        discard_ = (flags & LOCK_DISCARD) != 0;
        noOverwrite_ = !discard_ && (flags & LOCK_NOOVERWRITE) != 0;
        lockOffset_ = offset;
        lockSize_ = size;
        *out = data_.data() + offset;
        return D3D_OK;
    }
    HRESULT Unlock() override
    {
        if (!locked_) return D3DERR_INVALIDCALL;
        locked_ = false;
        if (name_) {
            this->Context()->Bindings().BindBuffer(target_, name_);
            // A discarding lock gives the buffer new storage: draws of the old
            // contents still queued keep theirs, and the write waits for none of them.
            if (discard_) glBufferData(target_, GLsizeiptr(data_.size()), nullptr, GL_STREAM_DRAW);
            // A range that no queued draw reads is written without waiting for them.
            if (noOverwrite_)
                GLStreamRing::WriteUnsynchronised(target_, lockOffset_, data_.data() + lockOffset_, lockSize_);
            else
                glBufferSubData(target_, GLintptr(lockOffset_), GLsizeiptr(lockSize_), data_.data() + lockOffset_);
        }
        return D3D_OK;
    }

    GLuint Name() const { return name_; }
    const unsigned char* Data() const { return data_.data(); }
    std::size_t Size() const { return data_.size(); }

private:
    explicit GLBuffer(GLContext* context) : GLRefCounted<Interface>(context) {}
    ~GLBuffer() override
    {
        if (name_) this->Context()->Bindings().DeleteBuffer(name_);
        this->Context()->Free(bytes_);
    }

    GLenum target_ = GL_ARRAY_BUFFER;
    GLuint name_ = 0;
    std::vector<unsigned char> data_;
    bool locked_ = false;
    bool discard_ = false;
    bool noOverwrite_ = false;
    unsigned lockOffset_ = 0, lockSize_ = 0;
    std::uint64_t bytes_ = 0;
};

typedef GLBuffer<VertexBuffer> GLVertexBuffer;
typedef GLBuffer<IndexBuffer> GLIndexBuffer;

} // namespace d9
