/*
 * Interface of a vertex buffer: a byte range is locked for writing, then unlocked.
 */
#pragma once
#include "D9Unknown.h"

namespace d9 {

class VertexBuffer : public Unknown {
public:
    virtual HRESULT Lock(unsigned offset, unsigned size, void** out, DWORD flags) = 0;
    virtual HRESULT Unlock() = 0;
};

} // namespace d9
