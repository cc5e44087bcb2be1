/*
 * Implements an event query as a single GL fence sync. Issue places a fresh fence after the
 * commands queued so far, and GetData polls it without blocking.
 */
#pragma once
#include "../D9Query.h"
#include "GLRefCounted.h"

namespace d9 {

// An event query on a GL fence.
class GLQuery : public GLRefCounted<Query> {
public:
    explicit GLQuery(GLContext* context) : GLRefCounted(context) {}

    HRESULT Issue(DWORD) override
    {
        // A repeated Issue deletes the earlier fence, so only the latest one is ever tracked.
        if (fence_) glDeleteSync(fence_);
        fence_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        return D3D_OK;
    }
    HRESULT GetData(void*, unsigned, DWORD flags) override
    {
        // A query that was never issued reports completion at once.
        if (!fence_) return D3D_OK;
        // Uses a zero timeout, so this only polls. The flush bit is set only when the caller
        // passes GETDATA_FLUSH, which lets a polling loop make progress.
        const GLenum r = glClientWaitSync(fence_, (flags & GETDATA_FLUSH) ? GL_SYNC_FLUSH_COMMANDS_BIT : 0, 0);
        return (r == GL_ALREADY_SIGNALED || r == GL_CONDITION_SATISFIED) ? D3D_OK : S_FALSE;
    }

private:
    ~GLQuery() override
    {
        if (fence_) glDeleteSync(fence_);
    }
    GLsync fence_ = nullptr;
};

} // namespace d9
